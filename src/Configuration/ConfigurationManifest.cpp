#include "Configuration/ConfigurationArchive.h"

#include <set>
#include <stdexcept>

namespace pole {

void verifyManifest(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files,
                    const std::map<std::string, std::string>& digests) {
    if (version != "1" || files.size() != digests.size()) {
        throw std::runtime_error("Unsupported configuration manifest.");
    }
    std::set<std::string> seen;
    for (const auto& [name, sha256] : files) {
        const auto digest = digests.find(name);
        // The digest is compared as the exact lower-case text: an upper-case
        // manifest is not one this format produces.
        if (digest == digests.end() || !seen.insert(name).second || digest->second != sha256) {
            throw std::runtime_error("Configuration manifest verification failed.");
        }
    }
    for (const std::string_view required : kConfigurationFiles) {
        if (digests.count(std::string(required)) == 0) {
            throw std::runtime_error("Missing configuration file: " + std::string(required));
        }
    }
}

}  // namespace pole
