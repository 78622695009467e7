#include "Devices/GpsClock.h"

#include "Core/Clock.h"

#include <chrono>

namespace pole {

GpsClock systemGpsClock() {
    return GpsClock{
        [] { return std::chrono::floor<std::chrono::seconds>(currentTime()).time_since_epoch().count(); },
        [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        },
    };
}

}  // namespace pole
