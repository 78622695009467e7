#include "Devices/GpsTestStatus.h"

#include "support/GpsSnapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pole {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kNow = 1000 * kSecond;
// 2024-05-01T12:00:00Z in milliseconds, the time of the fix of withFix.
constexpr std::int64_t kNowMs = 1'714'564'800'000;

GpsMonitorStatus withFix() { return test::monitorWithFix(kNow); }

TEST(GpsTestStatus, TenLinesBeforeAnyData) {
    GpsMonitorStatus status;
    status.running = true;
    status.statusText = "Listening on COM5 at 4800 baud";
    EXPECT_EQ(gpsTestStatusText(status, kNow),
              "Baud: Detecting | Bytes: 0\n"
              "UTC: Unavailable\n"
              "Latitude: Unavailable\n"
              "Longitude: Unavailable\n"
              "Status: No current valid fix (no recent data)\n"
              "Satellites used: Unavailable | In view: Unavailable\n"
              "Speed: Unavailable km/h | Heading: Unavailable deg\n"
              "Altitude: Unavailable m\n"
              "HDOP: Unavailable | PDOP: Unavailable | VDOP: Unavailable\n"
              "Valid sentences: 0 | Bad checksum: 0");
}

TEST(GpsTestStatus, TenLinesWithAFix) {
    EXPECT_EQ(gpsTestStatusText(withFix(), kNow),
              "Baud: 4800 | Bytes: 1234\n"
              "UTC: 2024-05-01T12:00:00Z\n"
              "Latitude: -33.5000000\n"
              "Longitude: 151.2500000\n"
              "Status: 3D\n"
              "Satellites used: 7 | In view: 9\n"
              "Speed: 0.00 km/h | Heading: 87.00 deg\n"
              "Altitude: 262.00 m\n"
              "HDOP: 1.20 | PDOP: 2.10 | VDOP: 1.70\n"
              "Valid sentences: 42 | Bad checksum: 3");
}

TEST(GpsTestStatus, FixAndSatelliteLines) {
    // The fifth and sixth lines of the text.
    const auto lines = [](const GpsMonitorStatus& status) {
        const std::string text = gpsTestStatusText(status, kNow);
        std::size_t start = 0;
        for (int i = 0; i < 4; ++i) start = text.find('\n', start) + 1;
        const std::size_t middle = text.find('\n', start);
        const std::size_t end = text.find('\n', middle + 1);
        return std::pair(text.substr(start, middle - start), text.substr(middle + 1, end - middle - 1));
    };
    struct Case {
        const char* name;
        void (*change)(GpsMonitorStatus&);
        const char* status;
        const char* satellites;
    };
    const Case cases[] = {
        {"fresh", [](GpsMonitorStatus&) {}, "Status: 3D", "Satellites used: 7 | In view: 9"},
        {"just under 5 s old", [](GpsMonitorStatus& s) { s.lastDataTime = kNow - 5 * kSecond + 1; }, "Status: 3D",
         "Satellites used: 7 | In view: 9"},
        {"5 s old", [](GpsMonitorStatus& s) { s.lastDataTime = kNow - 5 * kSecond; }, "Status: 3D (no recent data)",
         "Satellites used: 7 | In view: 9"},
        {"stale but stopped",
         [](GpsMonitorStatus& s) {
             s.lastDataTime = kNow - 60 * kSecond;
             s.running = false;
         },
         "Status: 3D", "Satellites used: 7 | In view: 9"},
        {"never any data, stopped",
         [](GpsMonitorStatus& s) {
             s.lastDataTime = 0;
             s.running = false;
             s.fix.reset();
         },
         "Status: No current valid fix", "Satellites used: Unavailable | In view: 9"},
        {"no fix but fresh data", [](GpsMonitorStatus& s) { s.fix.reset(); }, "Status: No current valid fix",
         "Satellites used: Unavailable | In view: 9"},
        {"fix without a satellite count",
         [](GpsMonitorStatus& s) {
             s.fix->satellitesUsed.reset();
             s.satellites.clear();
         },
         "Status: 3D", "Satellites used: Unavailable | In view: Unavailable"},
    };
    for (const Case& c : cases) {
        GpsMonitorStatus status = withFix();
        c.change(status);
        const auto [fixLine, satelliteLine] = lines(status);
        EXPECT_EQ(fixLine, c.status) << c.name;
        EXPECT_EQ(satelliteLine, c.satellites) << c.name;
    }
}

TEST(GpsTestStatus, StatusLineAndButtons) {
    struct Case {
        bool iconLayout;
        const char* statusText;
        const char* lastError;
        bool running, stopping, closing;
        const char* statusLine;
        std::optional<bool> visible;
        bool start, stop;
        std::int64_t clockDifference = 0;
    };
    const char* const clock = "Computer clock differs from GPS time by 6 min 40 s";
    const Case cases[] = {
        {false, "Receiving NMEA on COM5 at 4800 baud", "", true, false, false, "Receiving NMEA on COM5 at 4800 baud",
         std::nullopt, false, true},
        {false, "Stopped: Cannot open COM5.", "", false, false, false, "Stopped: Cannot open COM5.", std::nullopt, true,
         false},
        {false, "Stopped", "", false, false, true, "Stopped", std::nullopt, false, false},
        {false, "Listening on COM5 at 4800 baud", "", true, true, false, "Listening on COM5 at 4800 baud", std::nullopt,
         false, false},
        // The small layout shows only a reason to act.
        {true, "Stopped: Cannot open COM5.", "", false, false, false, "Cannot open COM5.", true, true, false},
        {true, "Stopped", "", false, false, false, "", false, true, false},
        {true, "Receiving NMEA on COM5 at 4800 baud", "", true, false, false, "", false, false, true},
        {true, "Stopped: Cannot open COM5.", "Cannot start the GPS reader.", false, false, false,
         "Cannot start the GPS reader.", true, true, false},
        {true, "Receiving NMEA on COM5 at 4800 baud", "", true, true, false, "", false, false, false},
        // A clock that refuses the receiver's fixes is a reason to act.
        {false, "Receiving NMEA on COM5 at 4800 baud", "", true, false, false, clock, std::nullopt, false, true, 400},
        {true, "Receiving NMEA on COM5 at 4800 baud", "", true, false, false, clock, true, false, true, 400},
        {true, "Receiving NMEA on COM5 at 4800 baud", "Cannot start the GPS reader.", true, false, false,
         "Cannot start the GPS reader.", true, false, true, 400},
    };
    for (const Case& c : cases) {
        GpsMonitorStatus status;
        status.statusText = c.statusText;
        status.running = c.running;
        if (c.clockDifference != 0) {
            // The receiver's latest position sentences, a second ago.
            status.clockDifferenceSeconds = c.clockDifference;
            status.lastDataTime = kNow - kSecond;
        }
        GpsTestDialogFlags flags{c.iconLayout, c.lastError, c.stopping, c.closing};
        std::int64_t lastLogBytes = -1;
        const GpsTestRefresh refresh = refreshGpsTest(status, flags, lastLogBytes, kNow, kNowMs);
        SCOPED_TRACE(std::string(c.statusText) + (c.iconLayout ? " (icons)" : ""));
        EXPECT_EQ(refresh.statusLine, c.statusLine);
        EXPECT_EQ(refresh.statusLineVisible, c.visible);
        EXPECT_EQ(refresh.startEnabled, c.start);
        EXPECT_EQ(refresh.stopEnabled, c.stop);
        EXPECT_EQ(refresh.detailText, gpsTestStatusText(status, kNow));
    }
}

TEST(GpsTestStatus, LogIsRebuiltOnlyWhenBytesArrived) {
    GpsMonitorStatus status = withFix();
    status.lines = {"$GPGGA,1", "$GPRMC,2", "$GPGSA,3", "$GPGSV,4", "$GPGSV,5"};
    for (const bool iconLayout : {false, true}) {
        SCOPED_TRACE(iconLayout ? "icons" : "plain");
        GpsTestDialogFlags flags;
        flags.iconLayout = iconLayout;
        std::int64_t lastLogBytes = -1;
        EXPECT_EQ(refreshGpsTest(status, flags, lastLogBytes, kNow, kNowMs).logText,
                  iconLayout ? "$GPGSA,3\n$GPGSV,4\n$GPGSV,5" : "$GPGGA,1\n$GPRMC,2\n$GPGSA,3\n$GPGSV,4\n$GPGSV,5\n");
        EXPECT_EQ(lastLogBytes, 1234);
        // Nothing new arrived.
        EXPECT_EQ(refreshGpsTest(status, flags, lastLogBytes, kNow, kNowMs).logText, std::nullopt);
        status.bytesReceived += 80;
        status.lines.push_back("$GPGGA,6");
        EXPECT_EQ(refreshGpsTest(status, flags, lastLogBytes, kNow, kNowMs).logText,
                  iconLayout ? "$GPGSV,4\n$GPGSV,5\n$GPGGA,6"
                             : "$GPGGA,1\n$GPRMC,2\n$GPGSA,3\n$GPGSV,4\n$GPGSV,5\n$GPGGA,6\n");
        status.lines.pop_back();
        status.bytesReceived -= 80;
    }
    // A new start (-1) rewrites the log even when no byte has come yet.
    GpsMonitorStatus empty;
    std::int64_t lastLogBytes = -1;
    EXPECT_EQ(refreshGpsTest(empty, {}, lastLogBytes, kNow, kNowMs).logText, "");
    EXPECT_EQ(refreshGpsTest(empty, {}, lastLogBytes, kNow, kNowMs).logText, std::nullopt);
    // Two lines, fewer than the small layout's three.
    empty.lines = {"a", "b"};
    empty.bytesReceived = 4;
    EXPECT_EQ(refreshGpsTest(empty, {true, "", false, false}, lastLogBytes, kNow, kNowMs).logText, "a\nb");
}

TEST(GpsTestStatus, OptionalNumbers) {
    EXPECT_EQ(ui::formatOptionalNumber(std::nullopt, 2), "Unavailable");
    EXPECT_EQ(ui::formatOptionalNumber(1234567.891, 1), "1234567.9");
    EXPECT_EQ(ui::formatOptionalNumber(3.14159, 4), "3.1416");
}

}  // namespace
}  // namespace pole
