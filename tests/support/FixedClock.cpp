/*
 * Puts a settable time in place of the program's clock for the object's lifetime: the constructor
 * installs it and the destructor puts back the one before, so nested clocks must end in reverse
 * order.
 */
#include "support/FixedClock.h"

namespace pole::test {

// ticks_ is declared before previous_, so the time is set before setCurrentClock can expose this
// object.
FixedClock::FixedClock(std::chrono::system_clock::time_point at)
    : ticks_(at.time_since_epoch().count()), previous_(setCurrentClock(this)) {}

FixedClock::~FixedClock() { setCurrentClock(previous_); }

std::chrono::system_clock::time_point FixedClock::now() const noexcept {
    return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(ticks_.load()));
}

void FixedClock::set(std::chrono::system_clock::time_point at) noexcept { ticks_ = at.time_since_epoch().count(); }

void FixedClock::advance(std::chrono::system_clock::duration by) noexcept { ticks_ += by.count(); }

std::chrono::system_clock::time_point utc(std::chrono::year_month_day day, std::chrono::system_clock::duration time) {
    return std::chrono::sys_days(day) + time;
}

}  // namespace pole::test
