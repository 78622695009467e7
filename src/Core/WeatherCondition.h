#pragma once

#include <string>

namespace pole {

// The condition words of a weather text: a trailing wind ("12mph", "12mph-NW",
// a compass direction, "CALM" or "VRB") with an optional temperature ("41F"),
// or a trailing temperature alone, is cut off ("Light Rain 12mph-NW 41F" gives
// "Light Rain"). A text without such a tail, or one that would leave no
// condition, comes back unchanged. Never fails.
std::string weatherCondition(const std::string& text);

}  // namespace pole
