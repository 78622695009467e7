#include "Devices/GpsCaptureStatus.h"

#include "Devices/GpsClock.h"
#include "Devices/GpsMonitor.h"
#include "Devices/GpsStatusDecoder.h"
#include "Devices/GpsTestStatus.h"
#include "support/GpsSnapshot.h"
#include "support/Nmea.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace pole {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kSteadyNow = 1000 * kSecond;
// 2024-05-01T12:00:00Z in milliseconds.
constexpr std::int64_t kNowMs = 1'714'564'800'000;
const GpsAccuracyLimits kLimits{3.0, 10.0};

constexpr GpsColour kBlack{0, 0, 0};
constexpr GpsColour kSlate{72, 80, 90};
constexpr GpsColour kRed{165, 26, 31};
constexpr GpsColour kAmber{153, 67, 0};
constexpr GpsColour kGreen{15, 105, 51};

// A running monitor with a fix south of the equator from a receiver's own
// error estimate, its data a second old, and four raw lines.
GpsMonitorStatus withFix() {
    GpsMonitorStatus status = test::monitorWithFix(kSteadyNow);
    status.fix->horizontalAccuracy = 2.5;
    status.fix->accuracyMethod = 2;
    status.lines = {"$GPGGA,1", "$GPGST,2", "$GPRMC,3", "$GPGSA,4"};
    return status;
}

GpsCaptureRefresh refresh(const GpsMonitorStatus& status, const std::string& message = "") {
    return refreshGpsCapture(status, "COM5", kLimits, message, kNowMs, kSteadyNow);
}

TEST(GpsCaptureStatus, ThirteenLinesBeforeAnyData) {
    GpsMonitorStatus status;
    status.running = true;
    status.statusText = "Listening on COM5 at 4800 baud";
    const GpsCaptureRefresh shown = refresh(status);
    EXPECT_EQ(shown.detailText,
              "COM5 | Baud: Detecting\n"
              "Listening on COM5 at 4800 baud\n"
              "UTC: --\n"
              "LAT: --\n"
              "LONG: --\n"
              "Fix: Unavailable\n"
              "Satellites used: -- | In view: 0\n"
              "HDOP: -- | PDOP: --\n"
              "VDOP: --\n"
              "Speed: -- km/h\n"
              "Heading: -- deg\n"
              "Altitude: -- m\n"
              "Valid NMEA: 0 | Bad checksum: 0");
    EXPECT_EQ(shown.badge, (GpsAccuracyBadge{kBlack, "No valid fix"}));
    EXPECT_EQ(shown.logText, "Waiting for NMEA data...");
    EXPECT_FALSE(shown.currentReading);
    EXPECT_EQ(shown.dataTime, 0);
}

TEST(GpsCaptureStatus, ThirteenLinesWithAFixAndTheLastThreeRawLines) {
    const GpsCaptureRefresh shown = refresh(withFix());
    EXPECT_EQ(shown.detailText,
              "COM5 | Baud: 4800\n"
              "Receiving NMEA on COM5 at 4800 baud\n"
              "UTC: 2024-05-01T12:00:00Z\n"
              "LAT: -33.5000000\n"
              "LONG: 151.2500000\n"
              "Fix: 3D\n"
              "Satellites used: 7 | In view: 9\n"
              "HDOP: 1.20 | PDOP: 2.10\n"
              "VDOP: 1.70\n"
              "Speed: 0.00 km/h\n"
              "Heading: 87.00 deg\n"
              "Altitude: 262.00 m\n"
              "Valid NMEA: 42 | Bad checksum: 3");
    EXPECT_EQ(shown.logText, "$GPGST,2\n$GPRMC,3\n$GPGSA,4");
    ASSERT_TRUE(shown.currentReading);
    EXPECT_EQ(shown.currentReading->latitude, -33.5);
    EXPECT_EQ(shown.dataTime, kSteadyNow - kSecond);

    // A failure of the screen's own takes the place of the monitor's line.
    const std::string text = refresh(withFix(), "No recent valid fix. Previous coordinates retained.").detailText;
    EXPECT_EQ(text.substr(text.find('\n') + 1, text.find("\nUTC") - text.find('\n') - 1),
              "No recent valid fix. Previous coordinates retained.");
}

TEST(GpsCaptureStatus, TheBadgeFollowsTheAccuracy) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> accuracy;
        std::optional<std::int32_t> method;
        GpsAccuracyBadge badge;
    };
    const Case cases[] = {
        {2.999, 2, {kGreen, "3.00 m estimated"}},
        {0.0, 1, {kGreen, "0.00 m estimated"}},
        {3.0, 2, {kAmber, "3.00 m estimated"}},
        {9.99, 2, {kAmber, "9.99 m estimated"}},
        {10.0, 2, {kRed, "10.00 m estimated"}},
        {4.5, 3, {kAmber, "~4.50 m estimated"}},
        {4.5, std::nullopt, {kAmber, "4.50 m estimated"}},
        {std::nullopt, 2, {kSlate, "Accuracy unknown"}},
        {-0.5, 2, {kSlate, "Accuracy unknown"}},
        {nan, 2, {kSlate, "Accuracy unknown"}},
        {infinity, 3, {kSlate, "Accuracy unknown"}},
    };
    for (const Case& c : cases) {
        GpsMonitorStatus status = withFix();
        status.fix->horizontalAccuracy = c.accuracy;
        status.fix->accuracyMethod = c.method;
        EXPECT_EQ(refresh(status).badge, c.badge) << c.accuracy.value_or(-1);
    }
}

TEST(GpsCaptureStatus, OnlyARecentFixOfARunningReaderIsCurrent) {
    struct Case {
        const char* what;
        bool running;
        std::int64_t dataAge;
        const char* utcTime;
        bool current;
    };
    const Case cases[] = {
        {"fresh", true, kSecond, "2024-05-01T12:00:00Z", true},
        {"data just under 5 s old", true, 5 * kSecond - 1, "2024-05-01T12:00:00Z", true},
        {"data exactly 5 s old", true, 5 * kSecond, "2024-05-01T12:00:00Z", false},
        {"reader ended", false, kSecond, "2024-05-01T12:00:00Z", false},
        {"fix 11 s behind the clock", true, kSecond, "2024-05-01T11:59:49Z", false},
        {"fix 3 s ahead of the clock", true, kSecond, "2024-05-01T12:00:03Z", false},
    };
    for (const Case& c : cases) {
        GpsMonitorStatus status = withFix();
        status.running = c.running;
        status.lastDataTime = kSteadyNow - c.dataAge;
        status.fix->utcTime = c.utcTime;
        const GpsCaptureRefresh shown = refresh(status);
        EXPECT_EQ(shown.currentReading.has_value(), c.current) << c.what;
        EXPECT_EQ(shown.dataTime, c.current ? status.lastDataTime : 0) << c.what;
        if (!c.current) {
            EXPECT_EQ(shown.badge, (GpsAccuracyBadge{kBlack, "No valid fix"})) << c.what;
            // The text still shows the fix the snapshot carries.
            EXPECT_NE(shown.detailText.find(std::string("UTC: ") + c.utcTime + "\nLAT: -33.5000000\n"),
                      std::string::npos)
                << c.what;
        }
    }
}

TEST(GpsCaptureStatus, AClockThatRefusesTheFixIsNamedWithItsDifference) {
    // The fix 30 s behind a clock that is ahead: shown, not taken, and the
    // line of the monitor's state says why.
    GpsMonitorStatus status = withFix();
    status.fix->utcTime = "2024-05-01T11:59:30Z";
    status.clockDifferenceSeconds = 30;
    GpsCaptureRefresh shown = refresh(status);
    EXPECT_FALSE(shown.currentReading);
    EXPECT_EQ(shown.badge.text, "No valid fix");
    EXPECT_TRUE(shown.detailText.starts_with(
        "COM5 | Baud: 4800\nComputer clock differs from GPS time by 30 s\nUTC: 2024-05-01T11:59:30Z\n"))
        << shown.detailText;

    // 400 s: the receiver's fixes make none at all.
    status.fix.reset();
    status.clockDifferenceSeconds = 400;
    shown = refresh(status);
    EXPECT_TRUE(shown.detailText.starts_with(
        "COM5 | Baud: 4800\nComputer clock differs from GPS time by 6 min 40 s\nUTC: --\nLAT: --\n"))
        << shown.detailText;
    // A failure message still comes first.
    EXPECT_TRUE(refresh(status, "Cannot open COM5.").detailText.starts_with("COM5 | Baud: 4800\nCannot open COM5.\n"));
}

// A receiver on COM5 at 4800 baud, read by a monitor whose clocks, the
// computer's and the steady one, both stand at computerMs; its epochs go to
// the monitor as the reader hands them on.
class StreamBench {
public:
    // One epoch: RMC, GGA and GSA of a 3D fix at that GPS second.
    void receive(std::int64_t epoch) {
        const std::string time = test::nmeaTimeField(epoch);
        monitor_.onSerialData(
            decoder_, partialLine_,
            test::nmeaSentence("GPRMC," + time + ",A,3330.000,S,15115.000,E,0.0,87.0," + test::nmeaDateField(epoch) +
                               ",,,A") +
                test::nmeaSentence("GPGGA," + time + ",3330.000,S,15115.000,E,1,07,1.2,262.0,M,20.0,M,,") +
                test::nmeaSentence("GPGSA,A,3,02,05,07,09,13,16,27,,,,,,2.1,1.2,1.7"),
            4800);
    }

    // The second line of the GPS screen's text (the monitor's state, or why
    // the fix is refused) and the test dialog's status line and fix line,
    // as both displays show them at computerMs, judging the fix at the whole
    // second the computer's clock then shows.
    struct Shown {
        std::string screenState;
        bool screenTakesFix = false;
        std::string dialogStatus;
        std::string dialogFix;
    };
    Shown shown() const {
        // As the reader shows it while it runs.
        GpsMonitorStatus status = monitor_.status();
        status.running = true;
        status.statusText = kReceiving;
        const std::int64_t nowMs = floorSeconds(computerMs) * 1000;
        const std::int64_t steadyNow = computerMs * 1'000'000;
        const GpsCaptureRefresh screen = refreshGpsCapture(status, "COM5", kLimits, "", nowMs, steadyNow);
        std::int64_t lastLogBytes = -1;
        const GpsTestRefresh dialog = refreshGpsTest(status, {}, lastLogBytes, steadyNow, nowMs);
        const auto line = [](const std::string& text, int index) {
            std::size_t at = 0;
            for (int i = 0; i < index; ++i) at = text.find('\n', at) + 1;
            return text.substr(at, text.find('\n', at) - at);
        };
        return {line(screen.detailText, 1), screen.currentReading.has_value(), dialog.statusLine,
                line(dialog.detailText, 4)};
    }

    static constexpr const char* kReceiving = "Receiving NMEA on COM5 at 4800 baud";
    std::int64_t computerMs = 0;

private:
    static std::int64_t floorSeconds(std::int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

    GpsMonitor monitor_{
        GpsClock{[this] { return floorSeconds(computerMs); }, [this] { return computerMs * 1'000'000; }}};
    GpsStatusDecoder decoder_{3.0};
    std::string partialLine_;
};

std::string clockSentence(const std::string& figure) {
    return figure.empty() ? StreamBench::kReceiving : "Computer clock differs from GPS time by " + figure;
}

// A receiver's 1 Hz stream on a computer whose clock is off GPS time by the
// offset: each epoch arrives 0.2 s after its GPS second, and the GPS screen
// and the test dialog refresh 0, 0.3, 0.6 and 0.9 s after it arrived, judging
// the fix at the whole second their clock then shows.
TEST(GpsCaptureStatus, TheClockIsNamedExactlyWhenItRefusesTheFix) {
    struct Case {
        const char* what;
        std::int64_t offsetMs;
        // For each refresh: "" when the fix may be taken, else the figure the
        // sentence about the clock names.
        std::array<const char*, 4> refused;
    };
    const Case cases[] = {
        {"clock right", 0, {"", "", "", ""}},
        {"10.5 s ahead", 10'500, {"", "11 s", "11 s", "11 s"}},
        {"11 s ahead", 11'000, {"11 s", "11 s", "11 s", "12 s"}},
        {"3 s behind", -3'000, {"3 s", "3 s", "3 s", ""}},
    };
    constexpr std::int64_t kArrivalMs = 200;
    constexpr std::array<std::int64_t, 4> kRefreshMs{0, 300, 600, 900};
    const std::int64_t firstEpoch = test::unixTime(2024, 5, 1, 12, 0, 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamBench bench;
        for (std::int64_t epoch = firstEpoch; epoch < firstEpoch + 3; ++epoch) {
            bench.computerMs = epoch * 1000 + c.offsetMs + kArrivalMs;
            bench.receive(epoch);
            const std::int64_t arrivedMs = bench.computerMs;
            for (std::size_t i = 0; i < kRefreshMs.size(); ++i) {
                SCOPED_TRACE(fmt::format("{} ms after epoch {}", kRefreshMs[i], epoch - firstEpoch));
                bench.computerMs = arrivedMs + kRefreshMs[i];
                const StreamBench::Shown shown = bench.shown();
                const std::string expected = clockSentence(c.refused[i]);
                EXPECT_EQ(shown.screenTakesFix, std::string(c.refused[i]).empty());
                EXPECT_EQ(shown.screenState, expected);
                EXPECT_EQ(shown.dialogStatus, expected);
            }
        }
    }
}

// The same stream stops while the port stays open. Until its latest bytes
// are 5 s old the displays judge its last fix as they did while it flowed;
// from then on they name no clock, however old that fix grows, and the test
// dialog says that no recent data arrive. The fix's age is no difference of
// the computer's clock.
TEST(GpsCaptureStatus, AReceiverThatFallsSilentIsNoClockDifference) {
    struct Step {
        std::int64_t silentMs;  // since the latest epoch arrived
        const char* right;      // the figure named with the clock right ("": none)
        const char* ahead;      // and with the clock 30 s ahead
        bool recent;            // the latest bytes are under 5 s old
    };
    const Step steps[] = {
        {0, "", "30 s", true},     {700, "", "30 s", true}, {900, "", "31 s", true},
        {4'900, "", "35 s", true}, {5'000, "", "", false},  {10'900, "", "", false},
        {11'000, "", "", false},   {45'000, "", "", false}, {60'000, "", "", false},
    };
    const std::int64_t firstEpoch = test::unixTime(2024, 5, 1, 12, 0, 0);
    for (const std::int64_t offsetMs : {0, 30'000}) {
        SCOPED_TRACE(offsetMs == 0 ? "clock right" : "clock 30 s ahead");
        StreamBench bench;
        std::int64_t arrivedMs = 0;
        for (std::int64_t epoch = firstEpoch; epoch < firstEpoch + 3; ++epoch) {
            arrivedMs = epoch * 1000 + offsetMs + 200;
            bench.computerMs = arrivedMs;
            bench.receive(epoch);
        }
        for (const Step& step : steps) {
            SCOPED_TRACE(fmt::format("{} ms of silence", step.silentMs));
            bench.computerMs = arrivedMs + step.silentMs;
            const StreamBench::Shown shown = bench.shown();
            const std::string expected = clockSentence(offsetMs == 0 ? step.right : step.ahead);
            EXPECT_EQ(shown.screenState, expected);
            EXPECT_EQ(shown.dialogStatus, expected);
            EXPECT_EQ(shown.screenTakesFix, step.recent && offsetMs == 0);
            EXPECT_EQ(shown.dialogFix, step.recent ? "Status: 3D" : "Status: 3D (no recent data)");
        }
    }
}

TEST(GpsCaptureStatus, ClockDifferences) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {11, "11 s"},
        {-3, "3 s"},
        {400, "6 min 40 s"},
        {3600, "1 h 0 min 0 s"},
        {86400 + 61, "1 day 0 h 1 min 1 s"},
        {-(3 * 86400 + 7265), "3 days 2 h 1 min 5 s"},
        {std::numeric_limits<std::int64_t>::min(), "106751991167300 days 15 h 30 min 8 s"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(clockDifferenceSentence(seconds), std::string("Computer clock differs from GPS time by ") + text);
    }
}

TEST(GpsCaptureStatus, TheScreenRepaintsNoMoreOftenThanFixesArrive) {
    // Refreshes 250 ms apart; a receiver reporting once a second.
    GpsScreenPace pace;
    GpsMonitorStatus status = withFix();
    std::int64_t now = kSteadyNow;
    const auto step = [&](std::int64_t after, std::uint64_t moreBytes) {
        now += after;
        status.bytesReceived += moreBytes;
        return pace.show(status, refresh(status), now);
    };
    EXPECT_TRUE(step(0, 0));               // the first refresh
    EXPECT_FALSE(step(kSecond / 4, 0));    // nothing new
    EXPECT_FALSE(step(kSecond / 4, 200));  // the rest of the fix's report
    EXPECT_FALSE(step(kSecond / 4, 0));    // nothing new
    status.fix->utcTime = "2024-05-01T12:00:01Z";
    EXPECT_TRUE(step(kSecond / 4, 300));   // the next fix
    EXPECT_FALSE(step(kSecond / 4, 200));  // its report's tail, a quarter second on
    EXPECT_FALSE(step(kSecond / 2, 0));    // nothing new for a while
    EXPECT_TRUE(step(kSecond / 4, 0));     // the tail, a second after the last paint
    status.statusText = "Stopped: Cannot read GPS receiver (system error 5).";
    EXPECT_TRUE(step(kSecond / 4, 0));  // the state line at once
    status.fix->horizontalAccuracy = 12.0;
    EXPECT_TRUE(step(kSecond / 4, 0));  // and the badge

    // Without a fix, the bytes arriving are shown once a second.
    GpsScreenPace searching;
    GpsMonitorStatus noFix = withFix();
    noFix.fix.reset();
    EXPECT_TRUE(searching.show(noFix, refresh(noFix), kSteadyNow));
    noFix.bytesReceived += 500;
    EXPECT_FALSE(searching.show(noFix, refresh(noFix), kSteadyNow + kSecond / 2));
    EXPECT_TRUE(searching.show(noFix, refresh(noFix), kSteadyNow + kSecond));
}

TEST(GpsCaptureStatus, AFixIsTakenOnlyWhileItsDataAreRecent) {
    const std::optional<GpsReading> fix = withFix().fix;
    EXPECT_TRUE(isTakeableFix(fix, kSteadyNow - kSecond, kNowMs, kSteadyNow));
    EXPECT_FALSE(isTakeableFix(fix, kSteadyNow - 5 * kSecond, kNowMs, kSteadyNow));
    EXPECT_FALSE(isTakeableFix(std::nullopt, kSteadyNow, kNowMs, kSteadyNow));
    GpsReading offTheMap = *fix;
    offTheMap.latitude = 90.5;
    EXPECT_FALSE(isTakeableFix(offTheMap, kSteadyNow, kNowMs, kSteadyNow));
}

}  // namespace
}  // namespace pole
