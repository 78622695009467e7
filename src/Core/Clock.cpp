/*
 * Holds one process-wide pointer to the clock in use, read and swapped atomically, so that a
 * thread that sees a new clock also sees it fully built.
 */
#include "Core/Clock.h"

#include <atomic>

namespace pole {

namespace {

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const noexcept override { return std::chrono::system_clock::now(); }
};

const SystemClock kSystemClock;

// Read from any thread (the diagnostic log writes from workers).
std::atomic<const Clock*> current{&kSystemClock};

}  // namespace

const Clock& systemClock() noexcept { return kSystemClock; }

std::chrono::system_clock::time_point currentTime() noexcept { return current.load(std::memory_order_acquire)->now(); }

// Null is never stored, so currentTime() dereferences without a check.
const Clock* setCurrentClock(const Clock* clock) noexcept {
    return current.exchange(clock != nullptr ? clock : &kSystemClock, std::memory_order_acq_rel);
}

}  // namespace pole
