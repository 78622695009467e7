#pragma once

#include "Core/Clock.h"

#include <atomic>
#include <chrono>

namespace pole::test {

// A clock that stands where the test puts it. For its scope the program
// reads the time from it instead of the system clock.
class FixedClock final : public Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point at);
    ~FixedClock() override;
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    std::chrono::system_clock::time_point now() const noexcept override;
    void set(std::chrono::system_clock::time_point at) noexcept;
    void advance(std::chrono::system_clock::duration by) noexcept;

private:
    std::atomic<std::chrono::system_clock::rep> ticks_;
    const Clock* previous_;
};

// An instant in UTC: utc(2024y / March / 10, 7h) is 07:00 UTC that day.
std::chrono::system_clock::time_point utc(std::chrono::year_month_day day,
                                          std::chrono::system_clock::duration time = {});

}  // namespace pole::test
