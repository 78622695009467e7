#include "Devices/GpsMonitor.h"

#include "Core/Clock.h"
#include "Devices/GpsCaptureStatus.h"
#include "Platform/SerialPort.h"
#include "support/FixedClock.h"
#include "support/GpsText.h"
#include "support/Nmea.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace pole {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(GpsMonitor, FindsTheRateShowsTheFixAndReleasesThePort) {
    test::SerialDeviceFolder devices;
    test::FakeGpsReceiver receiver(4800, test::FakeGpsReceiver::fixBurst);
    // A previous run left the port at 115200, where the receiver is garbage.
    receiver.terminal().setSlaveBaud(115200);
    devices.link("ttyS4", receiver.terminal().slavePath());

    GpsMonitor monitor;
    EXPECT_EQ(monitor.status().statusText, "Stopped");
    const auto started = Clock::now();
    monitor.start("COM5", 4800, 3.0);
    EXPECT_TRUE(monitor.status().running);

    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().fix.has_value(); }, 4s)) << monitor.status().statusText;
    EXPECT_LT(Clock::now() - started, 4s);
    GpsMonitorStatus status = monitor.status();
    EXPECT_TRUE(status.running);
    EXPECT_EQ(status.statusText, "Receiving NMEA on COM5 at 4800 baud");
    EXPECT_EQ(status.baud, 4800u);
    EXPECT_GT(status.bytesReceived, 0u);
    EXPECT_GT(status.lastDataTime, 0);
    EXPECT_NEAR(status.fix->latitude, 43.0731, 1e-9);
    EXPECT_NEAR(status.fix->longitude, -89.4012, 1e-9);
    EXPECT_EQ(status.fix->positionSource, 1);
    EXPECT_EQ(status.fix->fixQuality, 1);
    EXPECT_NEAR(status.fix->horizontalAccuracy.value_or(0), 3.6, 1e-9);  // HDOP 1.2 x 3 m
    EXPECT_EQ(status.fix->accuracyMethod, 3);
    EXPECT_EQ(status.invalidSentences, 0u);
    EXPECT_GT(status.validSentences, 0u);
    // The garbage heard at 115200 begins the raw log.
    ASSERT_FALSE(status.lines.empty());
    EXPECT_TRUE(startsWith(status.lines.front(), "[Non-ASCII input]")) << status.lines.front();

    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().satellites.size() == 9; }));
    status = monitor.status();
    int used = 0;
    for (const GpsSatellite& s : status.satellites) used += s.used ? 1 : 0;
    EXPECT_EQ(used, 7);
    EXPECT_EQ(status.fixText, "3D");
    EXPECT_FALSE(status.clockDifferenceSeconds);

    const auto stopping = Clock::now();
    monitor.requestStop();
    ASSERT_TRUE(test::waitUntil([&] { return !monitor.status().running; }, 5s));
    EXPECT_LT(Clock::now() - stopping, 300ms);
    monitor.stop();
    status = monitor.status();
    EXPECT_EQ(status.statusText, "Stopped - serial port released");
    // The last picture stays readable until the next start.
    EXPECT_TRUE(status.fix);
    EXPECT_EQ(status.satellites.size(), 9u);
    // The port is free again.
    EXPECT_NO_THROW(SerialPort{receiver.terminal().slavePath()});
}

TEST(GpsMonitor, AComputerClockOffGPSTimeIsToldWhereTheFixIsShown) {
    // The receiver keeps real time; the program's clock is ahead of it.
    struct Case {
        std::chrono::seconds ahead;
        bool fixShown;
        const char* difference;  // the start of the sentence's figure
    };
    const Case cases[] = {{30s, true, "2"}, {400s, false, "6 min "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead.count());
        test::SerialDeviceFolder devices;
        test::FakeGpsReceiver receiver(4800, test::FakeGpsReceiver::fixBurst);
        devices.link("ttyS4", receiver.terminal().slavePath());
        test::FixedClock clock(std::chrono::system_clock::now() + c.ahead);
        GpsMonitor monitor;
        monitor.start("COM5", 4800, 3.0);
        ASSERT_TRUE(test::waitUntil([&] { return monitor.status().clockDifferenceSeconds.has_value(); }, 4s));
        const GpsMonitorStatus status = monitor.status();
        // The fixed clock stands while real time moves on.
        EXPECT_LE(*status.clockDifferenceSeconds, c.ahead.count());
        EXPECT_GE(*status.clockDifferenceSeconds, c.ahead.count() - 4);
        EXPECT_EQ(status.fix.has_value(), c.fixShown);

        const std::int64_t nowMs =
            std::chrono::floor<std::chrono::seconds>(currentTime()).time_since_epoch().count() * 1000;
        const GpsCaptureRefresh shown = refreshGpsCapture(status, "COM5", {}, "", nowMs, status.lastDataTime);
        EXPECT_FALSE(shown.currentReading);
        EXPECT_EQ(shown.badge.text, "No valid fix");
        EXPECT_NE(shown.detailText.find(std::string("\nComputer clock differs from GPS time by ") + c.difference),
                  std::string::npos)
            << shown.detailText;
        monitor.stop();
    }
}

TEST(GpsMonitor, ARecordedCaptureIsPlayedAtItsOwnPace) {
    // The capture's 25 epochs, 20 ms apart, with the computer's clock a
    // second after its last epoch.
    const std::string capture = test::readFile(test::testDataPath("Devices/fixtures/nmea/bu353s4.log"));
    GpsClock clock = systemGpsClock();
    clock.unixSeconds = [] { return test::unixTime(2014, 12, 31, 3, 7, 44); };
    std::string asked;
    GpsMonitor monitor(clock, [&](const std::string& port, unsigned baud) {
        asked = port + " " + std::to_string(baud);
        return replayedGpsReceiver("bu353s4.log", capture, {20ms, 4800, false});
    });
    const auto started = Clock::now();
    monitor.start("COM5", 9600, 5.0);
    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().validSentences == 90; }, 10s));
    EXPECT_GE(Clock::now() - started, 24 * 20ms);
    EXPECT_EQ(asked, "COM5 9600");
    const GpsMonitorStatus status = monitor.status();
    EXPECT_EQ(status.statusText, "Replaying bu353s4.log");
    EXPECT_EQ(status.baud, 4800u);
    EXPECT_EQ(test::describeReading(status.fix),
              "-37.7847950,175.3149017 2014-12-31T03:07:43Z acc=5.5000 m=3 sats=7 hdop=1.1000 q=1");
    EXPECT_EQ(status.satellites.size(), 12u);
    // Played once, the receiver then falls silent until stopped.
    const auto stopping = Clock::now();
    monitor.stop();
    EXPECT_LT(Clock::now() - stopping, 300ms);
    EXPECT_EQ(monitor.status().validSentences, 90u);
}

TEST(GpsMonitor, AStopEndsAWaitingReadAtOnce) {
    test::SerialDeviceFolder devices;
    test::PseudoTerminal silent;
    devices.link("ttyS4", silent.slavePath());

    GpsMonitor monitor;
    monitor.start("COM5", 4800, 3.0);
    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().statusText == "Listening on COM5 at 38400 baud"; }));
    // Starting again while the reader runs changes nothing.
    monitor.start("COM6", 9600, 3.0);
    EXPECT_EQ(monitor.status().statusText, "Listening on COM5 at 38400 baud");

    const auto stopping = Clock::now();
    monitor.stop();
    EXPECT_LT(Clock::now() - stopping, 300ms);
    const GpsMonitorStatus status = monitor.status();
    EXPECT_FALSE(status.running);
    EXPECT_EQ(status.statusText, "Stopped - serial port released");
    EXPECT_EQ(status.bytesReceived, 0u);

    // A new start begins afresh on the same port.
    monitor.start("COM5", 4800, 3.0);
    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().statusText == "Listening on COM5 at 38400 baud"; }));
}

TEST(GpsMonitor, FailuresEndTheReaderWithTheirSentence) {
    test::SerialDeviceFolder devices;
    const std::pair<const char*, const char*> cases[] = {
        {"COM6", "Stopped: Cannot open COM6. Close other GPS software or check the connection (system error 2)."},
        {"COM0", "Stopped: Select a valid COM port."},
    };
    for (const auto& [port, text] : cases) {
        GpsMonitor monitor;
        monitor.start(port, 4800, 3.0);
        ASSERT_TRUE(test::waitUntil([&] { return !monitor.status().running; })) << port;
        EXPECT_EQ(monitor.status().statusText, text);
    }
}

TEST(GpsMonitor, AReceiverThatGoesAwayIsAReadFailure) {
    test::SerialDeviceFolder devices;
    auto terminal = std::make_unique<test::PseudoTerminal>();
    devices.link("ttyS4", terminal->slavePath());
    GpsMonitor monitor;
    monitor.start("COM5", 4800, 3.0);
    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().statusText == "Listening on COM5 at 38400 baud"; }));
    terminal->hangUp();
    ASSERT_TRUE(test::waitUntil([&] { return !monitor.status().running; }));
    EXPECT_EQ(monitor.status().statusText, "Stopped: Cannot read GPS receiver (system error 5).");
}

}  // namespace
}  // namespace pole
