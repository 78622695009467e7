// The company logo of a configuration set: accepted, or refused with a
// std::runtime_error; nothing larger than the limit is decoded.
#include "Configuration/LogoCheck.h"
#include "FuzzSupport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "company-logo.png");
    try {
        checkCompanyLogo(path);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
