#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole::decay {

// The four kinds of decay area, stored as their integer values.
enum class Kind : std::int32_t {
    ShellRot = 0,
    ExteriorPocket = 1,
    EnclosedPocket = 2,
    HeartRot = 3,
};

// One decay area; dimensions in tenths of an inch. What first and second mean
// depends on the kind (depth, width and depth, diameter and shell, shell).
struct Area {
    Kind kind = Kind::ShellRot;
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t coverage = 4;  // quarters of the circumference: 4, 2 or 1
    char side = 'N';

    bool operator==(const Area&) const = default;
};

// The circumference calculator's input: the pole's original circumference in
// whole inches (14 to 120), which Table-1 variant applies ("T1E" when true,
// "T1D" otherwise; only a stored text sets it) and at most 32 areas in the
// order they were accepted.
inline constexpr std::size_t kMaximumDecayAreas = 32;

struct Input {
    std::int32_t original = 0;
    bool tableOneE = false;
    std::vector<Area> areas;

    bool operator==(const Input&) const = default;
};

// Empty when the area fits the cross-section of a pole of this original
// circumference (whole inches), otherwise the sentence to show.
std::string validateDecayInput(int original, const Area& area);
// The same check without making a text: nullptr when the area fits.
const char* decayInputProblem(int original, const Area& area);

// A decimal with at most one decimal digit and a whole part of 0 to 1200, as
// tenths ("12.5" gives 125, ".5" gives 5); no value for anything else.
std::optional<int> parseTenths(std::string_view text);

// The shortest decimal text of a count of tenths: 125 gives "12.5", 120 "12".
std::string formatTenths(int tenths);

}  // namespace pole::decay
