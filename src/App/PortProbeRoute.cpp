#include "App/PortProbeRoute.h"

#include "Platform/CommandLine.h"

#include <string>
#include <vector>

namespace pole {
namespace {

constexpr int kNothingFound = 1;

}  // namespace

int runPortProbeRoute(int argc, char** argv) {
    if (!portProbeArguments(std::vector<std::string>(argv, argv + argc))) {
        return kNothingFound;
    }
    // The serial probe itself comes with the GPS receiver code; until then no
    // port answers.
    return kNothingFound;
}

}  // namespace pole
