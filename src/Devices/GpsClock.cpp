#include "Devices/GpsClock.h"

#include "Core/Clock.h"

#include <fmt/format.h>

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

std::string clockDifferenceSentence(std::int64_t seconds) {
    // In unsigned arithmetic: the difference of a clock at its limit has no
    // negative in int64.
    std::uint64_t rest = seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    const std::uint64_t days = rest / 86400;
    const std::uint64_t hours = rest / 3600 % 24;
    const std::uint64_t minutes = rest / 60 % 60;
    rest %= 60;
    std::string text = "Computer clock differs from GPS time by ";
    if (days > 0) text += fmt::format("{} {} ", days, days == 1 ? "day" : "days");
    if (days > 0 || hours > 0) text += fmt::format("{} h ", hours);
    if (days > 0 || hours > 0 || minutes > 0) text += fmt::format("{} min ", minutes);
    return text + fmt::format("{} s", rest);
}

}  // namespace pole
