#include "Configuration/InspectionTimeZone.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace pole;
using namespace std::chrono;

namespace {

sys_time<milliseconds> at(year_month_day day, hours hour, minutes minute = minutes(0)) {
    return sys_days(day) + hour + minute;
}

TEST(ToInspectionTimeZone, OffsetsInMinutesAtTheInstant) {
    const struct {
        const char* zone;
        sys_time<milliseconds> instant;
        std::int32_t minutes;
    } cases[] = {
        {"Eastern Standard Time", at(2024y / January / 15, hours(12)), -300},
        {"Eastern Standard Time", at(2024y / July / 15, hours(12)), -240},
        {"Hawaiian Standard Time", at(2024y / January / 15, hours(12)), -600},
        {"Hawaiian Standard Time", at(2024y / July / 15, hours(12)), -600},
        {"US Mountain Standard Time", at(2024y / July / 15, hours(12)), -420},
        {"Alaskan Standard Time", at(2024y / July / 15, hours(12)), -480},
        // The spring change in the east happens at 07:00 UTC on 10 March 2024.
        {"Eastern Standard Time", at(2024y / March / 10, hours(6), minutes(59)), -300},
        {"Eastern Standard Time", at(2024y / March / 10, hours(7)), -240},
    };
    for (const auto& c : cases) EXPECT_EQ(toInspectionTimeZone(c.zone, c.instant), c.minutes) << c.zone;
}

TEST(ToInspectionTimeZone, RefusesAnythingButTheEightIdentifiers) {
    for (const char* zone : {"eastern standard time", "Eastern", "UTC", "America/New_York", ""}) {
        EXPECT_THAT([&] { toInspectionTimeZone(zone, at(2024y / January / 15, hours(12))); },
                    test::ThrowsWithText("Select a supported US time zone."))
            << zone;
    }
}

}  // namespace
