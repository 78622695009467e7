/*
 * Supplies the time and distance arithmetic for weather observations and the test that decides
 * whether a stored one may still be used. isUsableCachedObservation joins the parts: it checks the
 * position, takes the age with an overflow check and then compares the great-circle distance.
 * Nothing here keeps state.
 */
#include "Weather/WeatherObservation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace pole::weather {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// The diameter, not the radius, because the haversine formula multiplies the arcsine by twice the
// radius. One degree of latitude comes to about 69.1 miles.
constexpr double kEarthDiameterMiles = 7917.52;
constexpr Ticks kMaximumAhead = 300 * kTicksPerSecond;
constexpr Ticks kMaximumAge = 7200 * kTicksPerSecond;
constexpr double kNearbyMiles = 10.0;

// a - b, or none when the difference does not fit.
std::optional<Ticks> difference(Ticks a, Ticks b) noexcept {
    Ticks result = 0;
    if (__builtin_sub_overflow(a, b, &result)) return std::nullopt;
    return result;
}

}  // namespace

Ticks ticksOf(std::chrono::system_clock::time_point time) noexcept {
    using namespace std::chrono;
    return duration_cast<duration<Ticks, std::ratio<1, kTicksPerSecond>>>(time.time_since_epoch()).count();
}

Ticks addSecondsSaturated(Ticks now, std::uint64_t seconds) noexcept {
    constexpr Ticks kLatest = std::numeric_limits<Ticks>::max();
    // 922,337,203,685 whole seconds; a larger count would overflow when multiplied into ticks. The
    // sum with now can still overflow and is checked separately.
    const std::uint64_t limit = static_cast<std::uint64_t>(kLatest / kTicksPerSecond);
    if (seconds > limit) return kLatest;
    Ticks result = 0;
    if (__builtin_add_overflow(now, static_cast<Ticks>(seconds) * kTicksPerSecond, &result)) return kLatest;
    return result;
}

bool isValidCoordinate(Position position) noexcept {
    return std::isfinite(position.latitude) && std::isfinite(position.longitude) &&
           std::fabs(position.latitude) <= 90.0 && std::fabs(position.longitude) <= 180.0;
}

double greatCircleDistance(Position a, Position b) noexcept {
    const double phi1 = a.latitude * kRadiansPerDegree;
    const double phi2 = b.latitude * kRadiansPerDegree;
    const double halfPhi = std::sin((phi2 - phi1) / 2.0);
    const double halfLambda = std::sin((b.longitude - a.longitude) * kRadiansPerDegree / 2.0);
    // Rounding can push the value just above 1 for points on opposite sides of the globe, and asin
    // would then return NaN.
    const double h =
        std::clamp(halfPhi * halfPhi + std::cos(phi1) * std::cos(phi2) * halfLambda * halfLambda, 0.0, 1.0);
    return std::asin(std::sqrt(h)) * kEarthDiameterMiles;
}

bool isUsableCachedObservation(const WeatherObservation& observation, Position position, Ticks now) noexcept {
    if (!isValidCoordinate(position)) return false;
    const std::optional<Ticks> age = difference(now, observation.observedAt);
    // The age is negative for an observation ahead of now: 4 minutes ahead gives -240 s and
    // passes, 6 minutes ahead gives -360 s and fails.
    if (!age || *age < -kMaximumAhead || *age > kMaximumAge) return false;
    const Position requested{observation.requestLatitude, observation.requestLongitude};
    // A NaN distance (an invalid requested position) fails this test too.
    if (!(greatCircleDistance(position, requested) < kNearbyMiles)) return false;
    return observation.temperatureF || observation.windSpeedMph || !observation.windText.empty() ||
           !observation.condition.empty();
}

}  // namespace pole::weather
