#include "Devices/PortProbeRoute.h"

#include "Devices/PortProbe.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pole {
namespace {

constexpr int kNothingFound = 1;

bool isUnsignedDecimal(std::string_view text) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= 0xFFFFFFFFu;
}

bool isSevenBit(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

int runPortProbeRoute(int argc, char** argv, const GpsClock& clock) {
    if (argc < 4) {
        return kNothingFound;
    }
    const std::string_view port = argv[2];
    const std::string_view baud = argv[3];
    if (port.empty() || !isUnsignedDecimal(baud) || !isSevenBit(port)) {
        return kNothingFound;
    }
    const int found = probeGpsPort(std::string(port), static_cast<unsigned>(std::stoul(std::string(baud))), clock);
    if (found == kNothingFound) return kNothingFound;
    // The scan reads this line once the child has ended.
    if (std::printf("%d\n", found) < 0 || std::fflush(stdout) != 0) return kNothingFound;
    return 0;
}

}  // namespace pole
