#pragma once

#include "Calculators/DecayInput.h"

#include <string>

namespace pole::decay {

// The text a record keeps in "calculator_input": "ZUNO1", the original
// circumference, the Table-1 flag (0 or 1) and the number of areas, then per
// area its kind, first, second, coverage and side, all separated by one blank:
// "ZUNO1 40 0 1 0 25 0 2 N".
std::string serializeDecayPlan(const Input& input);

// Reads that text back. An empty text gives an input with original 0 and no
// areas. Throws std::runtime_error "Unsupported or damaged calculator data."
// for a bad word, original (14 to 120), flag or count (0 to 32), "Invalid
// calculator area." for an area that cannot be read or whose kind is not one
// of the four, and "Unexpected calculator data." for anything after the last
// area. The areas' dimensions are taken as read; validateDecayInput judges them.
Input decodeCalculatorInput(const std::string& text);

}  // namespace pole::decay
