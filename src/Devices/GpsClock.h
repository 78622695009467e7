#pragma once

#include <cstdint>
#include <functional>

namespace pole {

// Where the GPS code takes the time: the system clock in whole Unix seconds
// for NMEA time stamps and fix ages, the steady clock in nanoseconds for time
// limits and the age of received data. Tests put their own clock in place.
struct GpsClock {
    std::function<std::int64_t()> unixSeconds;
    std::function<std::int64_t()> steadyNanoseconds;
};

// The computer's own clocks.
GpsClock systemGpsClock();

}  // namespace pole
