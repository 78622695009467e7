#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// What the GPS displays say while fixes are refused because the computer's
// clock and GPS time differ by these seconds (either way), e.g. "Computer
// clock differs from GPS time by 6 min 40 s".
std::string clockDifferenceSentence(std::int64_t seconds);

}  // namespace pole
