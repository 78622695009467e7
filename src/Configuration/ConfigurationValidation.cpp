#include "Configuration/ConfigurationValidation.h"

#include "Configuration/BrandCatalogs.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/ConfigXml.h"
#include "Configuration/ConfigurationFiles.h"
#include "Configuration/CustomFieldLayout.h"
#include "Configuration/Customers.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/ExportDefinitions.h"
#include "Configuration/LogoCheck.h"
#include "Configuration/SyncIni.h"
#include "Configuration/WeatherChoices.h"
#include "Core/Files.h"

#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {

// The status of a file of the set; an error other than its absence is the
// file-system error of the named step.
fs::file_status statusOf(const fs::path& path, const char* step) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error(step, path, ec);
    return status;
}

void requireUniqueCommentCodes(const fs::path& file) {
    const ConfigXmlDocument document = readConfigXml(file);
    std::set<std::string> ids;
    for (const ConfigXmlNode& child : document.children) {
        const auto id = child.attributes.find("id");
        if (id == child.attributes.end() || !ids.insert(id->second).second) {
            throw std::runtime_error("Comment abbreviation codes must be unique.");
        }
    }
}

void requireSyncPolicy(const fs::path& file) {
    if (!fs::exists(statusOf(file, "exists"))) return;
    std::string bytes;
    try {
        bytes = readFileBounded(file);
    } catch (const std::exception&) {
        throw std::runtime_error("Invalid sync policy.");
    }
    if (bytes != "1\n") throw std::runtime_error("Invalid sync policy.");
}

}  // namespace

void validateConfigurationDirectory(const fs::path& folder) {
    for (const std::string_view name : kConfigurationFiles) {
        if (!fs::is_regular_file(statusOf(folder / name, "status"))) {
            throw std::runtime_error("Missing configuration file: " + std::string(name));
        }
    }
    readCustomers(folder / "Customers.xml");
    loadBrandCatalog(folder / "SpeciesBrands.xml", "species");
    loadBrandCatalog(folder / "TreatBrands.xml", "preservative");
    loadInspectionCodes(folder / "comment-abbrv.xml");
    requireUniqueCommentCodes(folder / "comment-abbrv.xml");
    readWeatherChoices(folder / "Weather.xml");
    loadSettings(folder / "settings.xml", nullptr);

    const fs::path layout = folder / "extension-fields.tsv";
    if (fs::exists(statusOf(layout, "exists"))) parseCustomFieldLayout(readFileBounded(layout));

    loadExportDefinition(folder / "ExcelExportFields.xml", kExcelExport);
    loadExportDefinition(folder / "AccessExportFields.xml", kAccessExport);

    const CompanyInfo company = readCompanyBranding(folder / "CompanyBranding.xml");
    if (!company.logo.empty()) checkCompanyLogo(folder / company.logo);

    requireSyncPolicy(folder / "sync-disabled.txt");

    const fs::path sync = folder / "sync.ini";
    if (fs::exists(statusOf(sync, "exists"))) {
        parseSyncIni(readFileBounded(sync));
        loadSyncSettings(sync);
    }
}

}  // namespace pole
