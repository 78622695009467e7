#include "Devices/PortProbeRoute.h"

#include "support/FastGpsClock.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pole {
namespace {

TEST(PortProbeRoute, ChecksItsArgumentsAndPrintsTheRateFound) {
    // A receiver on COM5, which every refused call would otherwise find.
    test::SerialDeviceFolder devices;
    test::FakeGpsReceiver receiver(4800, test::FakeGpsReceiver::fixBurst);
    devices.link("ttyS4", receiver.terminal().slavePath());

    struct Case {
        std::vector<const char*> arguments;
        int status;
        std::string printed;
    };
    const Case cases[] = {
        {{"orlantic", "--gps-scan-probe"}, 1, ""},
        {{"orlantic", "--gps-scan-probe", "COM5"}, 1, ""},
        {{"orlantic", "--gps-scan-probe", "COM5", "fast"}, 1, ""},
        {{"orlantic", "--gps-scan-probe", "COM5", "-4800"}, 1, ""},
        {{"orlantic", "--gps-scan-probe", "COM5", "99999999999"}, 1, ""},
        {{"orlantic", "--gps-scan-probe", "C\xC3\x96M5", "4800"}, 1, ""},
        {{"orlantic", "--gps-scan-probe", "COM6", "4800"}, 1, ""},
        // An exit status keeps 8 bits; the rate goes to standard output.
        {{"orlantic", "--gps-scan-probe", "COM5", "4800"}, 0, "4800\n"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        std::string line;
        for (const char* argument : c.arguments) {
            argv.push_back(const_cast<char*>(argument));
            line += std::string(argument) + " ";
        }
        SCOPED_TRACE(line);
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        const int status = runPortProbeRoute(static_cast<int>(c.arguments.size()), argv.data(), test::fastGpsClock(4));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
}  // namespace pole
