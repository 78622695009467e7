// Hours texts in both directions and the totals of a week.
#include "Timesheets/QuarterHours.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pole::timesheet {
namespace {

// A quarter count splits into whole hours and a remainder of 0 to 3, and a fraction of 2 gives
// ".5" without a trailing zero. For example, 33 is 8 * 4 + 1 and reads "8.25". The last case, 672,
// is seven days of 96 quarters, so formatting has to work past the one-day limit that parsing
// applies.
TEST(QuarterHours, FormatsWholeHoursAndTheQuarterFraction) {
    const struct {
        std::int32_t quarters;
        const char* text;
    } cases[] = {{0, "0"},     {1, "0.25"}, {2, "0.5"},   {3, "0.75"}, {4, "1"},    {32, "8"},
                 {33, "8.25"}, {34, "8.5"}, {35, "8.75"}, {96, "24"},  {672, "168"}};
    for (const auto& c : cases) EXPECT_EQ(formatQuarterHours(c.quarters), c.text) << c.quarters;
}

// The whole part may be missing or carry a leading zero, and the fraction may have one or two
// digits, so "8.5" and "8.50" both give 34.
TEST(QuarterHours, ParsesWholeHoursWithAnOptionalQuarterFraction) {
    const struct {
        const char* text;
        std::int32_t quarters;
    } cases[] = {{"0", 0},   {"8", 32},     {"8.5", 34},  {"8.50", 34}, {".75", 3},
                 {".0", 0},  {"8.25", 33},  {"8.75", 35}, {"8.0", 32},  {"8.00", 32},
                 {"24", 96}, {"24.00", 96}, {"24.0", 96}, {"08", 32},   {"0.25", 1}};
    for (const auto& c : cases) EXPECT_EQ(parseQuarterHours(c.text), std::optional<std::int32_t>(c.quarters)) << c.text;
}

// The upper limit is 24 hours exactly: "24.25" would be 97 quarters. "96" is refused because the
// text counts hours, and "8.250" because of its third digit, although its value would fit.
TEST(QuarterHours, RefusesTextsThatAreNotQuarterHoursOfOneDay) {
    for (const char* text : {"",   ".",  "8.", "8.3", "8.125", "8.250", "8.05", "24.25", "24.5", "25",         "96",
                             "-1", "+8", " 8", "8 ",  "8,5",   "8.5.",  "8..5", "x",     "1e1",  "99999999999"}) {
        EXPECT_EQ(parseQuarterHours(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(QuarterHours, EveryDayValueReadsBackFromItsOwnText) {
    for (std::int32_t quarters = 0; quarters <= kQuartersPerDay; ++quarters) {
        EXPECT_EQ(parseQuarterHours(formatQuarterHours(quarters)), std::optional<std::int32_t>(quarters));
    }
}

// An empty day and a day of 0 both add nothing, so the sum here is 0 + 34 + 4 = 38 quarters, or
// 9.5 hours.
TEST(QuarterHours, TotalCountsOnlyTheDaysWithAValue) {
    EXPECT_EQ(totalQuarters(WeekQuarters{}), 0);
    WeekQuarters week;
    week[0] = 0;
    week[2] = 34;
    week[6] = 4;
    EXPECT_EQ(totalQuarters(week), 38);
    EXPECT_EQ(formatQuarterHours(totalQuarters(week)), "9.5");
}

}  // namespace
}  // namespace pole::timesheet
