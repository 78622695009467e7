#pragma once

#include "Calculators/DecayInput.h"
#include "Calculators/DecayPoint.h"
#include "Core/Inspection.h"

namespace pole::decay {

// One closed outline per area that passes validateDecayInput, in the input's
// order, in pole radii: a shell rot has 362 points (its surface arc and its
// tapered inner contour back), an exterior pocket 242 (the surface across its
// opening and a half-ellipse bottom back), an enclosed pocket or a heart rot
// a circle of 180. No point lies farther than 1 from the centre. An input
// without a valid original circumference has no outlines.
CalculatorLayer decayAreaOutline(const Input& input);

}  // namespace pole::decay

namespace pole {

// The calculator's outlines stored with a record: those of its
// "calculator_input" when "calculator_layer" is exactly "1", none otherwise.
// A damaged stored input throws the std::runtime_error of decodeCalculatorInput.
CalculatorLayer readCalculatorLayer(const Inspection& record);

}  // namespace pole
