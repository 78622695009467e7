/*
 * Checks the rules that decide whether a held observation may still be used, and the arithmetic
 * below them: distance on a sphere, the range of coordinates, and adding seconds to a time without
 * overflow. Limits are tested on both sides, one tick or a small fraction of a mile apart.
 */
#include "Weather/WeatherObservation.h"
#include "support/WeatherReplies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pole::weather {
namespace {

using test::kHour;
using test::kMinute;
using test::ticksAt;

// The latitude as far north of the position along its meridian as the miles.
double latitudeMilesNorth(Position from, double miles) {
    // Miles over the earth's radius give an angle in radians, and the second division turns it
    // into degrees. Ten miles are about 0.1447 degrees of latitude.
    return from.latitude + miles / 3958.76 / 0.017453292519943295;
}

TEST(WeatherObservation, UsableObservationTable) {
    const Ticks now = ticksAt(2024, 3, 1, 12);
    WeatherObservation base;
    base.requestLatitude = 38.95;
    base.requestLongitude = -95.25;
    base.observedAt = now;
    base.temperatureF = 41.0;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An observation may be up to two hours old, five minutes ahead and about ten miles away, and
    // must hold something observed. A null change leaves the base with its temperature alone. The
    // smallest tick value is there because subtracting it from now would overflow.
    const struct {
        const char* name;
        Ticks observedAt;
        Position at;
        void (*change)(WeatherObservation&);
        bool usable;
    } cases[] = {
        {"now, here", now, test::kHere, nullptr, true},
        {"2 hours old", now - 2 * kHour, test::kHere, nullptr, true},
        {"2 hours and one tick old", now - 2 * kHour - 1, test::kHere, nullptr, false},
        {"5 minutes ahead", now + 5 * kMinute, test::kHere, nullptr, true},
        {"5 minutes and one tick ahead", now + 5 * kMinute + 1, test::kHere, nullptr, false},
        {"no time stamp", 0, test::kHere, nullptr, false},
        {"extreme time stamp", std::numeric_limits<Ticks>::min(), test::kHere, nullptr, false},
        {"9.99 miles away", now, {latitudeMilesNorth(test::kHere, 9.99), -95.25}, nullptr, true},
        {"10.01 miles away", now, {latitudeMilesNorth(test::kHere, 10.01), -95.25}, nullptr, false},
        {"invalid position", now, {91.0, -95.25}, nullptr, false},
        {"NaN position", now, {nan, -95.25}, nullptr, false},
        {"wind speed only", now, test::kHere,
         [](WeatherObservation& o) {
             // With the temperature gone, a calm wind of 0.0 is the one thing observed. It must
             // count, so a test for a nonzero speed would be wrong here.
             o.temperatureF.reset();
             o.windSpeedMph = 0.0;
         },
         true},
        {"wind text only", now, test::kHere,
         [](WeatherObservation& o) {
             o.temperatureF.reset();
             o.windText = "VRB";
         },
         true},
        {"condition only", now, test::kHere,
         [](WeatherObservation& o) {
             o.temperatureF.reset();
             o.condition = "Fog";
         },
         true},
        {"description only", now, test::kHere,
         [](WeatherObservation& o) {
             // A description by itself is not enough, while a condition by itself is.
             o.temperatureF.reset();
             o.description = "Fog";
         },
         false},
        {"requested at an invalid place", now, test::kHere,
         [](WeatherObservation& o) { o.requestLatitude = std::nan(""); }, false},
    };
    for (const auto& c : cases) {
        // Each case changes its own copy, so a removed temperature does not carry over to the next
        // one.
        WeatherObservation o = base;
        o.observedAt = c.observedAt;
        if (c.change != nullptr) c.change(o);
        EXPECT_EQ(isUsableCachedObservation(o, c.at, now), c.usable) << c.name;
    }
}

TEST(WeatherObservation, DistancesAndCoordinates) {
    // Along a meridian the haversine distance is the angle times the earth's radius.
    EXPECT_NEAR(greatCircleDistance({0.0, 0.0}, {1.0, 0.0}), 3958.76 * 0.017453292519943295, 1e-9);
    // Opposite points of the equator are half the circumference apart, about 12436.8 miles. The
    // haversine term reaches 1 there, the edge of what asin accepts.
    EXPECT_NEAR(greatCircleDistance({0.0, 0.0}, {0.0, 180.0}), 7917.52 * std::asin(1.0), 1e-9);
    EXPECT_EQ(greatCircleDistance(test::kHere, test::kHere), 0.0);

    // The poles and both ends of the longitude range belong to the valid range.
    EXPECT_TRUE(isValidCoordinate({90.0, -180.0}));
    EXPECT_TRUE(isValidCoordinate({-90.0, 180.0}));
    EXPECT_FALSE(isValidCoordinate({90.000001, 0.0}));
    EXPECT_FALSE(isValidCoordinate({0.0, -180.000001}));
    EXPECT_FALSE(isValidCoordinate({0.0, std::numeric_limits<double>::infinity()}));
}

TEST(WeatherObservation, SecondsAddWithoutOverflow) {
    constexpr Ticks kLatest = std::numeric_limits<Ticks>::max();
    const Ticks now = ticksAt(2024, 3, 1, 12);
    EXPECT_EQ(addSecondsSaturated(now, 300), now + 300 * kTicksPerSecond);
    EXPECT_EQ(addSecondsSaturated(now, 0), now);
    EXPECT_EQ(addSecondsSaturated(now, std::numeric_limits<std::uint64_t>::max()), kLatest);
    // This many seconds still fit into Ticks when converted; adding them to now is what goes past
    // the end. The case before it is already too large for the conversion.
    EXPECT_EQ(addSecondsSaturated(now, static_cast<std::uint64_t>(kLatest / kTicksPerSecond)), kLatest);
    // Five ticks remain, fewer than one second needs, so the sum stops at the end of the range.
    EXPECT_EQ(addSecondsSaturated(kLatest - 5, 1), kLatest);
}

}  // namespace
}  // namespace pole::weather
