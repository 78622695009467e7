/*
 * Words the line shown after a save, preferring a current calculator result over a plain
 * subtraction. Lengths are held in hundredths until they are formatted.
 */
#include "Inspection/SaveStatus.h"

#include "Core/CalculatorSignature.h"
#include "Core/Text.h"

#include <fmt/format.h>

namespace pole {

std::string formatHundredthsForStatus(std::int64_t hundredths) {
    if (hundredths % 100 == 0) return std::to_string(hundredths / 100);
    return fmt::format("{:.2f}", static_cast<double>(hundredths) / 100.0);
}

std::string saveStatusText(const Inspection& record) {
    if (isCalculatorResultCurrent(record)) {
        return "Saved locally. Effective circumference basis: " + inspectionFieldValue(record, "effective_basis");
    }
    const auto original = parseDecimal(inspectionFieldValue(record, "original"));
    // A decay that cannot be read counts as 0, but without an original there is nothing to
    // subtract from.
    if (!original) return "Saved locally.";
    const auto decay = [&](const char* key) -> std::int64_t {
        return parseDecimal(inspectionFieldValue(record, key)).value_or(0);
    };
    // 3800 less 100 and 50 gives 3650, shown as "36.50".
    const std::int64_t expected = std::int64_t{*original} - decay("decay_last") - decay("decay_this");
    return "Saved locally. Expected effective circumference: " + formatHundredthsForStatus(expected) + " inches.";
}

}  // namespace pole
