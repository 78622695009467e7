#pragma once

#include "Core/Inspection.h"

#include <string>

namespace pole {

// The record's "original", "effective" and "disposition" fields joined by "|",
// each as stored ("" when absent): "40|26|REJECT". The calculator stores it in
// "calculator_signature" when its result is accepted.
std::string dispositionSignature(const Inspection& record);

// True while the calculator's accepted result still stands: the basis is
// "calculator-deduction" or "disposition-assigned" and the stored signature
// still matches the record. Never fails.
bool isCalculatorResultCurrent(const Inspection& record);

}  // namespace pole
