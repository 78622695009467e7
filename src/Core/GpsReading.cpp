#include "Core/GpsReading.h"

#include <array>

namespace pole {

bool isComPortName(std::string_view text) noexcept {
    if (text.size() < 4 || text.size() > 8 || text.substr(0, 3) != "COM") return false;
    if (text[3] == '0') return false;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

bool isSupportedBaud(std::int32_t baud) noexcept {
    static constexpr std::array<std::int32_t, 11> kRates{1200,  2400,   4800,   9600,   19200, 38400,
                                                         57600, 115200, 230400, 460800, 921600};
    for (const auto rate : kRates) {
        if (rate == baud) return true;
    }
    return false;
}

}  // namespace pole
