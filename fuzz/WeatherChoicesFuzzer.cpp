// Weather.xml: unique, nonblank choices of up to 64 bytes, or a std::runtime_error.
#include "Configuration/WeatherChoices.h"
#include "FuzzSupport.h"

#include <set>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "Weather.xml");
    try {
        const std::vector<std::string> choices = readWeatherChoices(path);
        FUZZ_CHECK(!choices.empty());
        std::set<std::string> seen;
        for (const std::string& choice : choices) {
            FUZZ_CHECK(!choice.empty() && choice.size() <= 64);
            FUZZ_CHECK(choice.find_first_not_of(' ') != std::string::npos);
            FUZZ_CHECK(seen.insert(choice).second);
        }
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
