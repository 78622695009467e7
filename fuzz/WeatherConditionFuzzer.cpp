// The weather text of a stored record (records can come from someone else's
// backup): never fails; the condition is a nonempty start of the text.
#include "Core/WeatherCondition.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string text = fuzz::inputText(data, size);
    const std::string condition = weatherCondition(text);
    FUZZ_CHECK(text.starts_with(condition));
    FUZZ_CHECK(condition.empty() == text.empty());
    return 0;
}
