#include "Configuration/CompanyBranding.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/ConfigXml.h"
#include "Platform/AppFolders.h"

#include <array>
#include <set>
#include <stdexcept>
#include <utility>

namespace pole {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

}  // namespace

CompanyInfo readCompanyBranding(const std::filesystem::path& path) {
    const ConfigXmlDocument document = readConfigXml(path);
    const auto version = document.root.attributes.find("version");
    if (document.root.name != "CompanyBranding" || version == document.root.attributes.end() ||
        version->second != "1") {
        fail("Unsupported CompanyBranding.xml.");
    }

    CompanyInfo info;
    const std::array<std::pair<const char*, std::string*>, 10> fields{{
        {"Name", &info.name},
        {"Address1", &info.address1},
        {"Address2", &info.address2},
        {"City", &info.city},
        {"State", &info.state},
        {"PostalCode", &info.postalCode},
        {"Phone", &info.phone},
        {"Email", &info.email},
        {"Website", &info.website},
        {"Logo", &info.logo},
    }};
    std::set<std::string> seen;
    for (const ConfigXmlNode& child : document.children) {
        if (!seen.insert(child.name).second) fail("Invalid company information.");
        if (!child.attributes.empty() || child.text.size() > 256 ||
            child.text.find_first_of("\r\n\t") != std::string::npos) {
            fail("Invalid company information.");
        }
        if (child.name == "Enabled") {
            if (child.text != "true" && child.text != "false") fail("Invalid branding switch.");
            info.enabled = child.text == "true";
            continue;
        }
        bool known = false;
        for (const auto& [name, field] : fields) {
            if (child.name == name) {
                *field = child.text;
                known = true;
                break;
            }
        }
        if (!known) fail("Unknown company field.");
    }
    if (info.enabled && info.name.find_first_not_of(' ') == std::string::npos) fail("Enter a company name.");
    if (!info.logo.empty() && info.logo != "company-logo.png" && info.logo != "company-logo.jpg") {
        fail("Invalid company logo filename.");
    }
    return info;
}

std::filesystem::path loadReportBranding() {
    const std::filesystem::path assets = cachedAssetsDirectory();
    if (assets.empty()) return {};
    return resolveConfigurationFile(assets / "CompanyBranding.xml");
}

}  // namespace pole
