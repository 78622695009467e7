#include "Devices/GpsClockRefusal.h"

#include <limits>

namespace pole {
namespace {

constexpr std::int64_t kMillisecondsPerSecond = 1000;

// a - b in whole seconds, rounded down, held at the ends of int64.
std::int64_t secondsBetween(std::int64_t aMs, std::int64_t bMs) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(aMs, bMs, &difference)) {
        return aMs < bMs ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    const std::int64_t seconds = difference / kMillisecondsPerSecond;
    return difference % kMillisecondsPerSecond < 0 ? seconds - 1 : seconds;
}

}  // namespace

std::optional<std::int64_t> refusingClockDifference(const GpsMonitorStatus& status, std::int64_t nowMs,
                                                    std::int64_t steadyNow) {
    if (!receivesRecentGpsData(status, steadyNow)) return std::nullopt;
    if (!status.fix) return status.clockDifferenceSeconds;
    // The same test that decides whether the fix may be taken, at the same
    // time, so that the two never disagree.
    const GpsReading& fix = *status.fix;
    if (fix.isCurrent(nowMs) || !fix.hasValidCoordinates()) return std::nullopt;
    const std::optional<std::int64_t> fixMs = gpsUtcMilliseconds(fix.utcTime);
    if (!fixMs) return std::nullopt;
    return secondsBetween(nowMs, *fixMs);
}

}  // namespace pole
