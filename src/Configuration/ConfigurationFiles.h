#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace pole {

// A configuration set in memory: file name (UTF-8) to the file's bytes,
// ordered by byte-wise comparison of the names.
using FileMap = std::map<std::string, std::string>;

// The nine documents every configuration set holds, in the order in which
// they are validated and captured.
inline constexpr std::array<std::string_view, 9> kConfigurationFiles = {
    "Customers.xml",       "SpeciesBrands.xml", "TreatBrands.xml",       "comment-abbrv.xml",      "Weather.xml",
    "CompanyBranding.xml", "settings.xml",      "ExcelExportFields.xml", "AccessExportFields.xml",
};

// Most bytes one configuration file or one archive entry may have (12 MiB).
inline constexpr std::size_t kConfigurationEntryLimit = 12'582'912;

// True for exactly the fifteen names a configuration set or archive may hold
// (case matters; no folders).
bool isConfigurationFileName(std::string_view name) noexcept;

}  // namespace pole
