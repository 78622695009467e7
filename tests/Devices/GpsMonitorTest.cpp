#include "Devices/GpsMonitor.h"

#include "Core/Clock.h"
#include "Devices/GpsCaptureStatus.h"
#include "Devices/GpsReceiver.h"
#include "Platform/SerialPort.h"
#include "Platform/WakeEvent.h"
#include "support/FixedClock.h"
#include "support/GpsText.h"
#include "support/Nmea.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A receiver that hands on what another one reads and notes each rate its
// chunks came at, once for every run of chunks at one rate.
class RateLog final : public GpsReceiver {
public:
    RateLog(std::unique_ptr<GpsReceiver> inner, std::vector<unsigned>& rates)
        : inner_(std::move(inner)), rates_(rates) {}
    void read(const std::function<bool()>& stopRequested, const std::function<void(std::string_view, unsigned)>& onData,
              const std::function<void(std::string)>& onStatus, int wakeFd, const GpsClock& clock) override {
        const auto noted = [&](std::string_view bytes, unsigned rate) {
            if (rates_.empty() || rates_.back() != rate) rates_.push_back(rate);
            onData(bytes, rate);
        };
        inner_->read(stopRequested, noted, onStatus, wakeFd, clock);
    }

private:
    std::unique_ptr<GpsReceiver> inner_;
    std::vector<unsigned>& rates_;
};

// A receiver that waits for nothing but the monitor's wake, for longer than
// a test waits for anything, so that only a stop that wakes it ends it soon.
class WaitsForItsWake final : public GpsReceiver {
public:
    void read(const std::function<bool()>&, const std::function<void(std::string_view, unsigned)>&,
              const std::function<void(std::string)>& onStatus, int wakeFd, const GpsClock&) override {
        onStatus("Waiting for the wake");
        pollfd wake{wakeFd, POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(std::chrono::milliseconds(2 * test::kPatience).count()));
    }
};

TEST(GpsMonitor, FindsTheRateShowsTheFixAndReleasesThePort) {
    test::SerialDeviceFolder devices;
    test::FakeGpsReceiver receiver(4800, test::FakeGpsReceiver::fixBurst);
    // A previous run left the port at 115200, where the receiver is garbage.
    receiver.terminal().setSlaveBaud(115200);
    devices.link("ttyS4", receiver.terminal().slavePath());

    std::vector<unsigned> rates;
    GpsMonitor monitor(systemGpsClock(), [&](const std::string& port, unsigned baud) {
        return std::make_unique<RateLog>(serialGpsReceiver(port, baud), rates);
    });
    EXPECT_EQ(monitor.status().statusText, "Stopped");
    monitor.start("COM5", 4800, 3.0);
    EXPECT_TRUE(monitor.status().running);

    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().fix.has_value(); })) << monitor.status().statusText;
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

    monitor.requestStop();
    ASSERT_TRUE(test::waitUntil([&] { return !monitor.status().running; }));
    monitor.stop();
    // The port's own rate, then the one asked for, where the monitor stayed.
    EXPECT_EQ(rates, (std::vector<unsigned>{115200, 4800}));
    status = monitor.status();
    EXPECT_EQ(status.statusText, "Stopped - serial port released");
    // The last picture stays readable until the next start.
    EXPECT_TRUE(status.fix);
    EXPECT_EQ(status.satellites.size(), 9u);
    // The port is free again.
    EXPECT_NO_THROW(SerialPort{receiver.terminal().slavePath()});
}

TEST(GpsMonitor, AComputerClockOffGPSTimeIsToldWhereTheFixIsShown) {
    // The program's clock is ahead of the receiver's GPS time.
    struct Case {
        std::chrono::seconds ahead;
        bool fixShown;
        const char* difference;
    };
    const Case cases[] = {{30s, true, "30 s"}, {400s, false, "6 min 40 s"}};
    const auto gpsTime = test::utc(std::chrono::year(2024) / std::chrono::May / 1, 12h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead.count());
        test::SerialDeviceFolder devices;
        test::ReceiverScript script;
        test::FakeGpsReceiver receiver(4800, script.burst());
        receiver.terminal().setSlaveBaud(4800);
        devices.link("ttyS4", receiver.terminal().slavePath());
        test::FixedClock clock(gpsTime + c.ahead);
        GpsMonitor monitor;
        monitor.start("COM5", 4800, 3.0);
        // Sent once the monitor listens, so that its start does not drop it.
        ASSERT_TRUE(test::waitUntil([&] { return monitor.status().statusText == "Listening on COM5 at 4800 baud"; }));
        script.sendEpoch(std::chrono::floor<std::chrono::seconds>(gpsTime).time_since_epoch().count());
        ASSERT_TRUE(test::waitUntil([&] { return monitor.status().clockDifferenceSeconds.has_value(); }));
        const GpsMonitorStatus status = monitor.status();
        EXPECT_EQ(*status.clockDifferenceSeconds, c.ahead.count());
        EXPECT_EQ(status.fix.has_value(), c.fixShown);

        const std::int64_t nowMs =
            std::chrono::floor<std::chrono::seconds>(currentTime()).time_since_epoch().count() * 1000;
        const GpsCaptureRefresh shown = refreshGpsCapture(status, "COM5", {}, "", nowMs, status.lastDataTime);
        EXPECT_FALSE(shown.currentReading);
        EXPECT_EQ(shown.badge.text, "No valid fix");
        EXPECT_NE(
            shown.detailText.find(std::string("\nComputer clock differs from GPS time by ") + c.difference + "\n"),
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
    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().validSentences == 90; }));
    EXPECT_GE(Clock::now() - started, 24 * 20ms);
    EXPECT_EQ(asked, "COM5 9600");
    const GpsMonitorStatus status = monitor.status();
    EXPECT_EQ(status.statusText, "Replaying bu353s4.log");
    EXPECT_EQ(status.baud, 4800u);
    EXPECT_EQ(test::describeReading(status.fix),
              "-37.7847950,175.3149017 2014-12-31T03:07:43Z acc=5.5000 m=3 sats=7 hdop=1.1000 q=1");
    EXPECT_EQ(status.satellites.size(), 12u);
    // Played once, the receiver then falls silent until stopped.
    monitor.stop();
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

    monitor.stop();
    const GpsMonitorStatus status = monitor.status();
    EXPECT_FALSE(status.running);
    EXPECT_EQ(status.statusText, "Stopped - serial port released");
    EXPECT_EQ(status.bytesReceived, 0u);

    // A new start begins afresh on the same port.
    monitor.start("COM5", 4800, 3.0);
    ASSERT_TRUE(test::waitUntil([&] { return monitor.status().statusText == "Listening on COM5 at 38400 baud"; }));
    monitor.stop();

    // The stop wakes the reader: one that waits for its wake alone, longer
    // than the test's patience, ends at once.
    GpsMonitor waiting(systemGpsClock(),
                       [](const std::string&, unsigned) { return std::make_unique<WaitsForItsWake>(); });
    waiting.start("COM5", 4800, 3.0);
    ASSERT_TRUE(test::waitUntil([&] { return waiting.status().statusText == "Waiting for the wake"; }));
    waiting.requestStop();
    EXPECT_TRUE(test::waitUntil([&] { return !waiting.readerActive(); }));
    waiting.stop();
    EXPECT_EQ(waiting.status().statusText, "Stopped - serial port released");
}

// Each read of a receiver waits on the monitor's wake as well as on its
// bytes, so that a stop never waits for a read's own time limit: once the
// wake is signalled, a thousand looks at a silent port, or at a capture that
// has played, pass without one of them waiting its limit (250 ms, which a
// thousand times would be far beyond the test's patience).
TEST(GpsMonitor, ASignalledWakeEndsEveryWaitOfAReceiver) {
    test::SerialDeviceFolder devices;
    test::PseudoTerminal silent;
    devices.link("ttyS4", silent.slavePath());
    // The steady clock stands, so that the reader never leaves its first rate.
    GpsClock clock = systemGpsClock();
    clock.steadyNanoseconds = [] { return std::int64_t{1'000'000'000}; };
    const struct {
        const char* what;
        std::unique_ptr<GpsReceiver> receiver;
    } cases[] = {
        {"serial port", serialGpsReceiver("COM5", 4800)},
        {"played capture", replayedGpsReceiver("one epoch", test::FakeGpsReceiver::fixBurst(0), {20ms, 4800, false})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WakeEvent wake;
        wake.signal();
        std::atomic<int> looks{0};
        auto reader = std::async(std::launch::async, [&] {
            c.receiver->read([&] { return ++looks > 1000; }, [](std::string_view, unsigned) {}, [](std::string) {},
                             wake.fd(), clock);
        });
        EXPECT_TRUE(test::waitUntil([&] { return looks.load() > 1000; })) << looks.load() << " looks";
        reader.get();
    }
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
