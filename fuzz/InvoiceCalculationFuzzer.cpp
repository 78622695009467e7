// The invoice calculation language: a checked tree or std::invalid_argument.
#include "FuzzSupport.h"
#include "Timesheets/InvoiceCalculation.h"
#include "Timesheets/InvoiceValidation.h"

#include <stdexcept>

namespace {

std::size_t countNodes(const pole::CalculationNode& node) {
    std::size_t count = 1;
    for (const auto& child : node.children) count += countNodes(child);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string text = fuzz::inputText(data, size);
    try {
        const CalculationCheck check = checkCalculationText(text);
        FUZZ_CHECK(countNodes(check.root) <= 256);
    } catch (const std::invalid_argument& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    for (const bool directFields : {false, true}) {
        try {
            validateInvoiceAggregates(text, {"rate", "base"}, directFields);
        } catch (const std::invalid_argument& e) {
            FUZZ_CHECK(*e.what() != '\0');
        }
    }
    return 0;
}
