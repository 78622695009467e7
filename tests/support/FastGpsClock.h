#pragma once

#include "Core/Clock.h"
#include "Devices/GpsClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace pole::test {

// The computer's clocks with the steady one running factor times fast, so
// that the GPS code's time limits pass sooner; NMEA times stay real.
inline GpsClock fastGpsClock(std::int64_t factor) {
    GpsClock clock = systemGpsClock();
    clock.steadyNanoseconds = [real = clock.steadyNanoseconds, factor] { return real() * factor; };
    return clock;
}

// The computer's clocks both read from the program's clock (pole::Clock), so
// that a test's FixedClock moves the GPS code's time of day and its time
// limits together: a minute of silence is one step, and no limit runs out
// while the clock stands.
inline GpsClock programGpsClock() {
    GpsClock clock = systemGpsClock();
    clock.steadyNanoseconds = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(currentTime().time_since_epoch()).count();
    };
    return clock;
}

// The computer's clocks on a machine so busy that every look at the steady
// clock finds it an hour on: any time limit is over at the next look.
inline GpsClock stalledGpsClock() {
    GpsClock clock = systemGpsClock();
    clock.steadyNanoseconds = [looks = std::make_shared<std::atomic<std::int64_t>>(0)] {
        return ++*looks * std::int64_t{3'600'000'000'000};
    };
    return clock;
}

}  // namespace pole::test
