// CompanyBranding.xml: branding that keeps its rules, or a std::runtime_error.
#include "Configuration/CompanyBranding.h"
#include "FuzzSupport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "CompanyBranding.xml");
    try {
        const CompanyInfo info = readCompanyBranding(path);
        FUZZ_CHECK(info.logo.empty() || info.logo == "company-logo.png" || info.logo == "company-logo.jpg");
        FUZZ_CHECK(!info.enabled || info.name.find_first_not_of(' ') != std::string::npos);
        for (const std::string* text : {&info.name, &info.address1, &info.address2, &info.city, &info.state,
                                        &info.postalCode, &info.phone, &info.email, &info.website})
            FUZZ_CHECK(text->size() <= 256 && text->find_first_of("\r\n\t") == std::string::npos);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
