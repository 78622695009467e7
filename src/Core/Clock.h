#pragma once

#include <chrono>

namespace pole {

// Where the program reads the time of day. Every reading goes through the
// process's current clock, which is the system clock unless a test has put
// another in its place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const noexcept = 0;
};

// The system's own clock.
const Clock& systemClock() noexcept;

// The time of day from the current clock.
std::chrono::system_clock::time_point currentTime() noexcept;

// Puts the clock in place for the whole process (nullptr: the system clock
// again) and returns the one it replaces. The clock must outlive its use.
const Clock* setCurrentClock(const Clock* clock) noexcept;

}  // namespace pole
