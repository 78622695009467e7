#pragma once

#include "Core/Inspection.h"

#include <cstdint>
#include <string>

namespace pole {

// Hundredths as the save line shows them: a whole number when the value is a
// multiple of 100 ("38", "-1"), else two decimals ("37.50").
std::string formatHundredthsForStatus(std::int64_t hundredths);

// The status line after a successful save: the basis of a still current
// calculator result, else the effective circumference the original and both
// decays give, else just that the record was saved.
std::string saveStatusText(const Inspection& record);

}  // namespace pole
