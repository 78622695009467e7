#include "Devices/PortProbeRoute.h"

#include "Devices/PortProbe.h"
#include "Platform/CommandLine.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pole {
namespace {

constexpr int kNothingFound = 1;

}  // namespace

int runPortProbeRoute(int argc, char** argv, const GpsClock& clock) {
    const auto probe = portProbeArguments(std::vector<std::string>(argv, argv + argc));
    if (!probe) {
        return kNothingFound;
    }
    const int found = probeGpsPort(probe->port, probe->baudRate, clock);
    if (found == kNothingFound) return kNothingFound;
    // The scan reads this line once the child has ended.
    if (std::printf("%d\n", found) < 0 || std::fflush(stdout) != 0) return kNothingFound;
    return 0;
}

}  // namespace pole
