/*
 * Ties an accepted calculator result to the fields it rests on by comparing a stored signature
 * with a freshly built one.
 */
#include "Core/CalculatorSignature.h"

namespace pole {

std::string dispositionSignature(const Inspection& record) {
    return inspectionFieldValue(record, "original") + "|" + inspectionFieldValue(record, "effective") + "|" +
           inspectionFieldValue(record, "disposition");
}

bool isCalculatorResultCurrent(const Inspection& record) {
    const std::string& basis = inspectionFieldValue(record, "effective_basis");
    // With another basis the result is not current, even if the signatures match.
    if (basis != "calculator-deduction" && basis != "disposition-assigned") return false;
    return inspectionFieldValue(record, "calculator_signature") == dispositionSignature(record);
}

}  // namespace pole
