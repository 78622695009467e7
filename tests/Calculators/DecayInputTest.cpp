/*
 * Tests the checks on a decay area before it is evaluated and the conversion between decimal text
 * and whole tenths. The validator answers with a message, where an empty string means the area is
 * accepted. Parsing and validation are separate steps: "0" parses to 0, which the validator then
 * refuses as a dimension.
 */
#include "Calculators/DecayInput.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace pole::decay {
namespace {

TEST(DecayAreaCheck, FitsTheAreaToTheCrossSection) {
    struct Case {
        int original;
        Area area;
        std::string message;
    };
    const std::string fitPocket = "Pocket dimensions cannot fit this cross-section.";
    const std::string fitEnclosed = "Pocket diameter and sound shell cannot fit this cross-section.";
    // The limits sit on either side of the radius. At 6.366 inches, a heart rot shell of 6.3
    // passes and 6.4 does not; an enclosed pocket of radius 3.0 passes with a shell of 3.3 (6.3)
    // and fails with 3.4 (6.4). For an exterior pocket 6.0 wide the circle offers about 6.37 +
    // 5.62 = 11.98 of depth, so 11.9 fits and 12.0 does not.
    const std::vector<Case> cases{
        {13, {Kind::ShellRot, 10, 0, 4, 'N'}, "Enter original circumference from 14 to 120 whole inches."},
        {121, {Kind::ShellRot, 10, 0, 4, 'N'}, "Enter original circumference from 14 to 120 whole inches."},
        {40, {Kind::ShellRot, 0, 0, 4, 'N'}, "Enter positive dimensions, in tenths of an inch."},
        {40, {Kind::ExteriorPocket, 10, 1201, 4, 'N'}, "Enter positive dimensions, in tenths of an inch."},
        {40, {Kind::EnclosedPocket, 10, -1, 4, 'N'}, "Enter positive dimensions, in tenths of an inch."},
        {40, {Kind::HeartRot, 20, 0, 4, 'n'}, "Select N, S, E or W."},
        {40, {Kind::ShellRot, 20, 0, 3, 'N'}, "Select Full, Half or Quarter."},
        // A 14-inch pole has a radius of about 2.228 inches.
        {14, {Kind::ShellRot, 22, 0, 2, 'S'}, ""},
        {14, {Kind::ShellRot, 23, 0, 2, 'S'}, "Shell loss reaches the pole center; use manual review."},
        // A 40-inch pole has a radius of about 6.366 inches.
        {40, {Kind::ExteriorPocket, 60, 119, 4, 'E'}, ""},
        {40, {Kind::ExteriorPocket, 60, 120, 4, 'E'}, fitPocket},
        {40, {Kind::ExteriorPocket, 60, 0, 4, 'E'}, fitPocket},
        {40, {Kind::EnclosedPocket, 60, 33, 4, 'W'}, ""},
        {40, {Kind::EnclosedPocket, 60, 34, 4, 'W'}, fitEnclosed},
        {40, {Kind::EnclosedPocket, 60, 0, 4, 'W'}, fitEnclosed},
        {40, {Kind::HeartRot, 63, 0, 4, 'N'}, ""},
        {40, {Kind::HeartRot, 64, 0, 4, 'N'}, "Sound shell must be less than the pole radius."},
        {40, {static_cast<Kind>(4), 20, 10, 4, 'N'}, "Unknown decay type"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validateDecayInput(c.original, c.area), c.message)
            << c.original << " kind " << static_cast<int>(c.area.kind) << " " << c.area.first << "x" << c.area.second;
    }
}

// The whole part may go up to 1200 and may have leading zeros or be left out, but a point needs
// exactly one digit after it. Signs and blanks are refused, and a number too long for an int gives
// no value instead of overflowing.
TEST(DecayTenths, ParsesOneDecimalDigitAtMost) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases{
        {"12", 120},
        {"12.5", 125},
        {".5", 5},
        {"1200.9", 12009},
        {"0", 0},
        {"0.0", 0},
        {"012", 120},
        {"", std::nullopt},
        {"12.", std::nullopt},
        {"12.50", std::nullopt},
        {"1201", std::nullopt},
        {"1a", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {".", std::nullopt},
        {"1.x", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseTenths(text), expected) << text;
}

TEST(DecayTenths, FormatsTheShortestDecimal) {
    // The sign needs its own handling, because -5 / 10 is 0 and would lose it. The smallest int is
    // listed because its negation does not fit in an int.
    const std::vector<std::pair<int, std::string>> cases{
        {0, "0"},     {5, "0.5"},    {10, "1"},
        {120, "12"},  {125, "12.5"}, {12009, "1200.9"},
        {-5, "-0.5"}, {-120, "-12"}, {std::numeric_limits<int>::min(), "-214748364.8"},
    };
    for (const auto& [tenths, text] : cases) EXPECT_EQ(formatTenths(tenths), text) << tenths;
    // Every text parseTenths reads comes back from the value it gives.
    for (const std::string text : {"0", "0.5", "12", "12.5", "1200.9"})
        EXPECT_EQ(formatTenths(*parseTenths(text)), text);
}

}  // namespace
}  // namespace pole::decay
