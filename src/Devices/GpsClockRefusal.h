#pragma once

#include "Devices/GpsMonitor.h"

#include <cstdint>
#include <optional>

namespace pole {

// The one rule by which the GPS displays name the computer's clock: the
// difference between the clock and GPS time (clock minus GPS, in seconds)
// when the fix shown is refused for its time at nowMs (the system time in
// milliseconds the fix is judged at), and none when the fix may be taken for
// its time. Without a fix shown, the difference the receiver's latest
// position sentences showed when their time alone made them no fix. Only
// data that are recent at steadyNow (steady clock, nanoseconds), by the test
// that decides whether a fix may be taken, tell anything about the clock: a
// receiver that has fallen silent leaves a fix that grows older with every
// second, and its age is no difference of the clock.
std::optional<std::int64_t> refusingClockDifference(const GpsMonitorStatus& status, std::int64_t nowMs,
                                                    std::int64_t steadyNow);

}  // namespace pole
