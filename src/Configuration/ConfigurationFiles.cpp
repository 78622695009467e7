#include "Configuration/ConfigurationFiles.h"

#include <algorithm>

namespace pole {

bool isConfigurationFileName(std::string_view name) noexcept {
    static constexpr std::string_view kOptional[] = {
        "sync.ini", "sync-disabled.txt", "company-logo.png", "company-logo.jpg", "manifest.xml", "extension-fields.tsv",
    };
    return std::find(kConfigurationFiles.begin(), kConfigurationFiles.end(), name) != kConfigurationFiles.end() ||
           std::find(std::begin(kOptional), std::end(kOptional), name) != std::end(kOptional);
}

}  // namespace pole
