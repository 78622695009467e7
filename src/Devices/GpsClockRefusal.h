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
// position sentences showed when their time alone made them no fix.
std::optional<std::int64_t> refusingClockDifference(const GpsMonitorStatus& status, std::int64_t nowMs);

}  // namespace pole
