#pragma once

#include <filesystem>
#include <string>

namespace pole {

// Company branding for document headers; shown only when enabled.
struct CompanyInfo {
    std::string name;
    std::string address1;
    std::string address2;
    std::string city;
    std::string state;
    std::string postalCode;
    std::string phone;
    std::string email;
    std::string website;
    std::string logo;  // file name beside CompanyBranding.xml, or empty
    bool enabled = false;
};

// Reads a CompanyBranding.xml; failures are std::runtime_error with the
// sentence for the user.
CompanyInfo readCompanyBranding(const std::filesystem::path& path);

// The CompanyBranding.xml in force: the assets folder's, or the active
// configuration set's copy; empty while the assets folder is not yet known.
std::filesystem::path loadReportBranding();

}  // namespace pole
