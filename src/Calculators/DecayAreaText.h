#pragma once

#include "Calculators/DecayInput.h"

#include <string>
#include <vector>

namespace pole::decay {

// The area as the calculator's messages name it: "Shell rot: 2.5 deep, Half N",
// "Exterior pocket: 3 wide x 2 deep E", "Heart rot: 2 shell". Throws
// std::invalid_argument "Unknown decay type" for a kind outside the four.
std::string describeDecayArea(const Area& area);

// The short code that goes into the record's Comments: "SR 2.5 in",
// "DP 3 in X 2 in", "EP 2 in VOID 1 in SHELL", "HR 2 in SHELL". Throws
// std::invalid_argument "Unknown decay type" for a kind outside the four.
std::string decayAreaCode(const Area& area);

// The codes of all areas in order, joined by "; "; "" for no areas.
std::string joinDecayAreaCodes(const std::vector<Area>& areas);

}  // namespace pole::decay
