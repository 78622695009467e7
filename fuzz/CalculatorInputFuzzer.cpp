// The stored "calculator_input" of a record: read back, drawn as outlines and
// written again. A text that reads throws nothing else; the outlines stay
// within the pole; what is written reads back to the same input.
#include "Calculators/DecayOutline.h"
#include "Calculators/DecayPlanText.h"
#include "FuzzSupport.h"

#include <cmath>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole::decay;
    const std::string text = pole::fuzz::inputText(data, size);
    Input input;
    try {
        input = decodeCalculatorInput(text);
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(*error.what() != '\0');
        return 0;
    }
    FUZZ_CHECK(input.areas.size() <= 32);
    const pole::CalculatorLayer layer = decayAreaOutline(input);
    FUZZ_CHECK(layer.size() <= input.areas.size());
    for (const auto& outline : layer) {
        FUZZ_CHECK(!outline.empty());
        for (const Point& point : outline) {
            FUZZ_CHECK(std::isfinite(point.x) && std::isfinite(point.y));
            FUZZ_CHECK(std::hypot(point.x, point.y) <= 1.0 + 1e-9);
        }
    }
    if (input.original == 0) return 0;  // the empty text
    const std::string written = serializeDecayPlan(input);
    const Input again = decodeCalculatorInput(written);
    FUZZ_CHECK(serializeDecayPlan(again) == written);
    return 0;
}
