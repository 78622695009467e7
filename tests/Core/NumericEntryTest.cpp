/*
 * Checks how typed numbers are parsed into hundredths, which limit belongs to which key, and when
 * a typed value counts as over its limit. The last step is tested on raw text, including text that
 * is unfinished or is no number, so it has to cope with more than the parser accepts.
 */
#include "Core/NumericEntry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace pole;

namespace {

// Results are whole hundredths, so "12.5" gives 1250. The largest accepted value is 1000000
// exactly; leading zeros do not count towards it, and a third decimal is refused, not rounded.
TEST(ParseHundredths, FollowsThePriceGrammar) {
    const struct {
        const char* text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"12", 1200},
        {"12.5", 1250},
        {".75", 75},
        {"12.", 1200},
        {"0", 0},
        {"1000000", 100000000},
        {"0001000000", 100000000},
        {"999999.99", 99999999},
        {"12.345", {}},
        {"1.2.3", {}},
        {".", {}},
        {"1000000.01", {}},
        {"1000001", {}},
        {"", {}},
        {"-1", {}},
        {"1,5", {}},
        {" 1", {}},
        {"99999999999999999999", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseHundredths(c.text), c.expected) << '"' << c.text << '"';
}

// Limits do not share one unit: 9900 for "clearance" stands for 99.00, while 40 for "effective"
// means 40 whole units. An original value lowers the limit of "effective" but never lifts it above
// 120, so 130 still gives 120.
TEST(NumericEntryLimit, ByKeyInOrder) {
    const struct {
        const char* key;
        std::optional<std::int32_t> original;
        std::int32_t limit;
    } cases[] = {
        {"invoice_price", {}, 100000000},
        {"timesheet_hours", {}, 2400},
        {"clearance", {}, 9900},
        {"reading1", {}, 15999},
        {"reading", {}, 15999},
        {"readin", {}, 120},
        {"Reading1", {}, 120},
        {"effective", 40, 40},
        {"effective", 130, 120},
        {"effective", 120, 120},
        {"effective", {}, 120},
        {"original", 40, 120},
        {"height", {}, 120},
        {"", {}, 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numericEntryLimit({c.key, "", c.original}), c.limit) << c.key;
    }
}

// Equal to the limit is still accepted. Text that is no number gives no warning, and neither does
// "999999.999", although parseHundredths refuses three decimals. For "vintage", "187" passes while
// "1879" and next year are over.
TEST(NumericEntryExceedsLimit, WarnsOnlyAboveTheLimit) {
    // The calendar date can only be built from whole days, hence the floor; the year is that of
    // UTC.
    const int year = static_cast<int>(
        std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())).year());
    const std::string thisYear = std::to_string(year);
    const struct {
        const char* key;
        std::string value;
        std::optional<std::int32_t> original;
        bool exceeds;
    } cases[] = {
        {"clearance", "99", {}, false},
        {"clearance", "99.01", {}, true},
        {"reading1", "159.99", {}, false},
        {"reading1", "160", {}, true},
        {"effective", "41", 40, true},
        {"effective", "40", 40, false},
        {"effective", "121", {}, true},
        {"vintage", "187", {}, false},
        {"vintage", "1879", {}, true},
        {"vintage", thisYear, {}, false},
        {"vintage", std::to_string(year + 1), {}, true},
        {"invoice_price", "1000000", {}, false},
        {"invoice_price", "1000000.01", {}, true},
        {"invoice_price", "1000001", {}, true},
        {"invoice_price", "999999.999", {}, false},
        {"invoice_price", "12345678901234567890", {}, true},
        {"height", "", {}, false},
        {"height", "abc", {}, false},
        {"height", "121", {}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numericEntryExceedsLimit({c.key, c.value, c.original}), c.exceeds) << c.key << " " << c.value;
    }
}

}  // namespace
