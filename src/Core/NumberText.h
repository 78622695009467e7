#pragma once

#include <string>

namespace pole {

// The shortest decimal text that reads back to the same double, in plain or
// exponent notation, whichever is shorter (plain on a tie): 2.5, 100, 1e+05.
std::string shortestDecimalText(double value);

}  // namespace pole
