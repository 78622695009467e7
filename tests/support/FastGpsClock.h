#pragma once

#include "Devices/GpsClock.h"

#include <cstdint>

namespace pole::test {

// The computer's clocks with the steady one running factor times fast, so
// that the GPS code's time limits pass sooner; NMEA times stay real.
inline GpsClock fastGpsClock(std::int64_t factor) {
    GpsClock clock = systemGpsClock();
    clock.steadyNanoseconds = [real = clock.steadyNanoseconds, factor] { return real() * factor; };
    return clock;
}

}  // namespace pole::test
