// The week that holds a day, the 14-day window and today's day in the inspection time zone.
#include "Timesheets/WeekChoice.h"

#include "Timesheets/WeekEnding.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace pole::timesheet {
namespace {

using namespace std::chrono;

TEST(WeekChoice, TheWeekEndsOnTheSaturdayOfTheWeekThatHoldsTheDay) {
    const struct {
        const char* day;
        const char* weekEnding;
        std::int32_t weekday;
    } cases[] = {
        {"2026-06-06", "2026-06-06", 6},                                   // a Saturday ends its own week
        {"2026-06-07", "2026-06-13", 0},                                   // a Sunday begins the next one
        {"2026-06-10", "2026-06-13", 3}, {"1970-01-01", "1970-01-03", 4},  // day 0 was a Thursday
        {"1969-12-31", "1970-01-03", 3},                                   // days before 1970 count backwards
        {"1969-12-27", "1969-12-27", 6}, {"2024-12-29", "2025-01-04", 0},  // across the year's end
    };
    for (const auto& c : cases) {
        const std::int32_t day = parseWeekEnding(c.day);
        EXPECT_EQ(weekdayOf(day), c.weekday) << c.day;
        EXPECT_EQ(formatIsoDate(weekEndingOf(day)), c.weekEnding) << c.day;
    }
}

TEST(WeekChoice, FourteenDaysEitherSideOfTodayAreChoosable) {
    const std::int32_t today = parseWeekEnding("2026-06-10");
    const struct {
        std::int32_t offset;
        bool choosable;
    } cases[] = {{-15, false}, {-14, true}, {0, true}, {14, true}, {15, false}, {-400, false}, {400, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isWithinFortnight(today + c.offset, today), c.choosable) << c.offset;
        EXPECT_EQ(test::messageOf([&] { requireWithinFortnight(today + c.offset, today); }),
                  c.choosable ? "(no exception)" : "Choose a date within 14 days of today.")
            << c.offset;
    }
    EXPECT_THROW(requireWithinFortnight(today + 15, today), std::invalid_argument);
}

TEST(WeekChoice, TodayIsTheCalendarDayOfTheInspectionTimeZone) {
    // 2026-06-07 03:30 UTC is still Saturday evening in the United States.
    const system_clock::time_point lateSaturday = sys_days{2026y / June / 7} + 3h + 30min;
    const struct {
        const char* zone;
        const char* today;
    } cases[] = {{"Eastern Standard Time", "2026-06-06"},    // UTC-4 in summer
                 {"Pacific Standard Time", "2026-06-06"},    // UTC-7
                 {"Hawaiian Standard Time", "2026-06-06"}};  // UTC-10
    for (const auto& c : cases) {
        EXPECT_EQ(formatIsoDate(todayInTimeZone(c.zone, lateSaturday)), c.today) << c.zone;
    }
    // Four minutes past midnight in New York is the new day there.
    const system_clock::time_point newYorkMidnight = sys_days{2026y / January / 10} + 5h + 4min;
    EXPECT_EQ(formatIsoDate(todayInTimeZone("Eastern Standard Time", newYorkMidnight)), "2026-01-10");
    EXPECT_EQ(formatIsoDate(todayInTimeZone("Central Standard Time", newYorkMidnight)), "2026-01-09");
    EXPECT_EQ(test::messageOf([&] { todayInTimeZone("Romance Standard Time", newYorkMidnight); }),
              "Select a supported US time zone.");
}

}  // namespace
}  // namespace pole::timesheet
