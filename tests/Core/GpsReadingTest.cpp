#include "Core/GpsReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pole {
namespace {

GpsReading at(double latitude, double longitude, const char* utc = "2024-05-14T12:00:00Z") {
    GpsReading r;
    r.latitude = latitude;
    r.longitude = longitude;
    r.utcTime = utc;
    return r;
}

TEST(GpsReading, ValidCoordinates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double latitude, longitude;
        bool valid;
    } cases[] = {
        {90.0, -180.0, true},    {-90.0, 180.0, true},      {0.0, 0.0, true},
        {90.000001, 0.0, false}, {0.0, -180.000001, false}, {nan, 0.0, false},
        {0.0, nan, false},       {inf, 0.0, false},         {0.0, -inf, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(at(c.latitude, c.longitude).hasValidCoordinates(), c.valid) << c.latitude << " " << c.longitude;
    }
}

TEST(GpsReading, CurrentWithinTwoSecondsAheadAndTenBehind) {
    // 2024-05-14T12:00:00Z in milliseconds.
    constexpr std::int64_t kNoonMs = 1715688000000;
    const struct {
        const char* what;
        const char* utc;
        std::int64_t nowMs;
        bool current;
    } cases[] = {
        {"the current second", "2024-05-14T12:00:00Z", kNoonMs, true},
        {"within the second", "2024-05-14T12:00:00Z", kNoonMs + 999, true},
        {"2 s ahead", "2024-05-14T12:00:02Z", kNoonMs, true},
        {"3 s ahead", "2024-05-14T12:00:03Z", kNoonMs, false},
        {"10 s behind", "2024-05-14T11:59:50Z", kNoonMs, true},
        {"11 s behind", "2024-05-14T11:59:49Z", kNoonMs, false},
        {"across midnight", "2024-05-13T23:59:55Z", 1715644800000 + 3000, true},
        {"29 February of a leap year", "2024-02-29T00:00:00Z", 1709164800000, true},
        {"29 February of another year", "2023-02-29T00:00:00Z", 1677628800000, false},
        {"31 April", "2024-04-31T00:00:00Z", 1714521600000, false},
        {"hour 24", "2024-05-14T24:00:00Z", kNoonMs + 43200000, false},
        {"second 60", "2024-05-14T11:59:60Z", kNoonMs, false},
        {"month 13", "2024-13-01T00:00:00Z", kNoonMs, false},
        {"19 characters", "2024-05-14T12:00:00", kNoonMs, false},
        {"21 characters", "2024-05-14T12:00:00ZZ", kNoonMs, false},
        {"lower-case z", "2024-05-14T12:00:00z", kNoonMs, false},
        {"a space for T", "2024-05-14 12:00:00Z", kNoonMs, false},
        {"a sign in a field", "2024-05-14T12:-0:00Z", kNoonMs, false},
        {"empty", "", kNoonMs, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(at(48.0, 11.0, c.utc).isCurrent(c.nowMs), c.current) << c.what;
    }
    // Invalid coordinates are never current, whatever the time.
    EXPECT_FALSE(at(91.0, 11.0).isCurrent(kNoonMs));
    EXPECT_FALSE(at(std::nan(""), 11.0).isCurrent(kNoonMs));
}

}  // namespace
}  // namespace pole
