/*
 * Checks that ISO date texts and day numbers counted from 1970-01-01 convert both ways, and how an
 * employee name becomes a key. The tables of valid and refused texts go through tryParse, which
 * turns a refusal into an empty result; the round trip calls the parser directly.
 */
#include "Timesheets/EmployeeName.h"
#include "Timesheets/WeekEnding.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace pole;

namespace {

// A refusal becomes nullopt so that tables can compare results as values, and its message is
// checked on the way. An exception of an unrelated type is not caught here and fails the calling
// test.
std::optional<std::int32_t> tryParse(const std::string& text) {
    try {
        return parseWeekEnding(text);
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid week ending date.");
        return std::nullopt;
    }
}

// Neighbouring rows pin the leap-year rule: 2000-02-29 is 11016 and 2000-03-01 is 11017, but
// 1900-02-28 (-25509) is followed directly by 1900-03-01 (-25508).
TEST(WeekEnding, ParsesValidDatesToDayNumbers) {
    const struct {
        const char* text;
        std::int32_t day;
    } cases[] = {
        {"1970-01-01", 0},       {"1970-01-02", 1},       {"1969-12-31", -1},
        {"2024-02-29", 19782},   {"2000-02-29", 11016},   {"2000-03-01", 11017},
        {"1900-02-28", -25509},  {"1900-03-01", -25508},  {"2023-03-04", 19420},  // a Saturday
        {"2023-03-01", 19417},   {"9999-12-31", 2932896}, {"0000-01-01", -719528},
        {"0001-01-01", -719162}, {"-001-12-31", -719529},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tryParse(c.text), std::optional<std::int32_t>(c.day)) << c.text;
    }
}

// Many of these have ten characters with both dashes in place, so length and dashes are not
// enough: a sign or space where a digit belongs is refused too.
TEST(WeekEnding, RefusesTextsThatNameNoDate) {
    const char* cases[] = {
        "2023-02-29", "1900-02-29",  "2100-02-29", "2024-02-30", "2024-04-31", "2024-13-01",  "2024-00-10",
        "2024-01-00", "2024-01-32",  "2024-1-05",  "2024-01-5",  "2024/01/05", "2024-01-05 ", " 2024-01-05",
        "2024-+1-05", "2024-01-+5",  "+024-01-05", "2024- 1-05", "2024-01- 5", "202a-01-05",  "2024-01-0x",
        "",           "2024-01-050", "20240105--", "2024--1-05", "2024-01--5", "----------",  "2024-01-05\n",
    };
    for (const char* text : cases) {
        EXPECT_EQ(tryParse(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(WeekEnding, FormatsDayNumbersBack) {
    EXPECT_EQ(formatIsoDate(0), "1970-01-01");
    EXPECT_EQ(formatIsoDate(-1), "1969-12-31");
    EXPECT_EQ(formatIsoDate(19782), "2024-02-29");
    EXPECT_EQ(formatIsoDate(-719528), "0000-01-01");
    EXPECT_EQ(formatIsoDate(-719529), "-0001-12-31");               // differs from its parsed text -001-12-31
    for (std::int32_t day = -719528; day <= 2932896; day += 997) {  // 0000-01-01 to 9999-12-31
        EXPECT_EQ(parseWeekEnding(formatIsoDate(day)), day) << day;
    }
}

// Tabs stay in the key, and the two UTF-8 bytes of an accented capital E pass through unchanged.
TEST(EmployeeNameKey, TrimsSpacesOnlyAndLowersAsciiLetters) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"  Jane Doe  ", "jane doe"},
        {"JANE DOE", "jane doe"},
        {"", ""},
        {"    ", ""},
        {"\tJane\t", "\tjane\t"},
        {"Z a", "z a"},
        {"\xC3\x89MILE", "\xC3\x89mile"},
        {"Mc Donald", "mc donald"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(employeeNameKey(c.name), c.key) << '"' << c.name << '"';
    }
}

}  // namespace
