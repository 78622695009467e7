#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace pole::weather {

// Times in the weather code: 100-nanosecond ticks since 1970-01-01 00:00:00 UTC.
using Ticks = std::int64_t;
inline constexpr Ticks kTicksPerSecond = 10'000'000;

// A time in ticks; the weather code reads the time as ticksOf(currentTime()),
// so that a test's clock (Core/Clock.h) governs it.
Ticks ticksOf(std::chrono::system_clock::time_point time) noexcept;

// now + seconds in ticks, held at the largest time instead of overflowing.
Ticks addSecondsSaturated(Ticks now, std::uint64_t seconds) noexcept;

// A place in decimal degrees.
struct Position {
    double latitude = 0.0;
    double longitude = 0.0;
};

// The latest observation of one station, as the header's weather text uses it.
struct WeatherObservation {
    std::string stationId;
    std::string description;  // the service's own summary, as received
    std::string condition;    // a word of the program's weather vocabulary, or empty
    std::string windText;     // "CALM", "VRB", a compass point, or empty
    double stationLatitude = 0.0;
    double stationLongitude = 0.0;
    double requestLatitude = 0.0;
    double requestLongitude = 0.0;
    Ticks observedAt = 0;  // 0 when the time stamp could not be read
    Ticks fetchedAt = 0;
    std::optional<double> temperatureF;  // within -200 to 200
    std::optional<double> windSpeedMph;  // within 0 to 400

    bool operator==(const WeatherObservation&) const = default;
};

// Both values finite, |latitude| <= 90 and |longitude| <= 180.
bool isValidCoordinate(Position position) noexcept;

// Haversine distance in statute miles.
double greatCircleDistance(Position a, Position b) noexcept;

// Whether the observation may stand for the weather at the position now: the
// position is valid, the observation is at most 5 minutes ahead of now and at
// most 2 hours old, it was asked for less than 10 miles away, and it holds a
// temperature, a wind speed, a wind text or a condition.
bool isUsableCachedObservation(const WeatherObservation& observation, Position position, Ticks now) noexcept;

}  // namespace pole::weather
