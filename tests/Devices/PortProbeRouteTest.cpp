#include "Devices/PortProbeRoute.h"

#include <gtest/gtest.h>

#include <vector>

namespace pole {
namespace {

TEST(PortProbeRoute, ChecksItsArguments) {
    struct Case {
        std::vector<const char*> arguments;
    };
    const Case cases[] = {
        {{"orlantic", "--gps-scan-probe"}},
        {{"orlantic", "--gps-scan-probe", "COM5"}},
        {{"orlantic", "--gps-scan-probe", "COM5", "fast"}},
        {{"orlantic", "--gps-scan-probe", "COM5", "-4800"}},
        {{"orlantic", "--gps-scan-probe", "COM5", "99999999999"}},
        {{"orlantic", "--gps-scan-probe", "C\xC3\x96M5", "4800"}},
        // Well-formed: the probe itself is not there yet, so no port is found.
        {{"orlantic", "--gps-scan-probe", "COM5", "4800"}},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* argument : c.arguments) {
            argv.push_back(const_cast<char*>(argument));
        }
        argv.push_back(nullptr);
        EXPECT_EQ(runPortProbeRoute(static_cast<int>(c.arguments.size()), argv.data()), 1);
    }
}

}  // namespace
}  // namespace pole
