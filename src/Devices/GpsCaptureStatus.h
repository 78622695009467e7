#pragma once

#include "Core/GpsReading.h"
#include "Devices/GpsMonitor.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace pole::ui {

// The value with two decimals, without locale, or "--" when there is none.
std::string formatOptionalShort(std::optional<double> value);

}  // namespace pole::ui

namespace pole {

// An opaque colour of the GPS displays.
struct GpsColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const GpsColour&) const = default;
};

// The accuracy badge of the GPS screen: its colour and its white text.
struct GpsAccuracyBadge {
    GpsColour background;
    std::string text;

    bool operator==(const GpsAccuracyBadge&) const = default;
};

// Where the badge turns from green to amber, and from amber to red (metres).
struct GpsAccuracyLimits {
    double greenBelowMeters = 3.0;
    double redFromMeters = 10.0;
};

// A fix may be taken for a record when its time lies within the clock's
// window (nowMs: system time in milliseconds) and the bytes it came with are
// under 5 s old (steady clock, nanoseconds).
bool isTakeableFix(const std::optional<GpsReading>& fix, std::int64_t dataTime, std::int64_t nowMs,
                   std::int64_t steadyNow);

// The badge of the current fix: black "No valid fix" without one, slate
// "Accuracy unknown" without a usable accuracy, else the accuracy in metres
// on red, amber or green; "~" marks an estimate from HDOP.
GpsAccuracyBadge gpsAccuracyBadge(const std::optional<GpsReading>& current, const GpsAccuracyLimits& limits);

// The last three raw lines, or "Waiting for NMEA data..." before any.
std::string gpsCaptureLogText(const std::deque<std::string>& lines);

// The thirteen-line status text of the GPS screen. A failure message takes
// the place of the monitor's own status text while there is one, and then
// the difference between the computer's clock and GPS time while recent data
// show a fix refused for it at nowMs (system time in milliseconds; steadyNow:
// steady clock, nanoseconds; as isTakeableFix).
std::string gpsCaptureStatusText(const GpsMonitorStatus& status, const std::string& port, const std::string& message,
                                 std::int64_t nowMs, std::int64_t steadyNow);

// What one refresh of the GPS screen shows and keeps.
struct GpsCaptureRefresh {
    // The fix Acquire may take, and the steady-clock time of its data (0 without one).
    std::optional<GpsReading> currentReading;
    std::int64_t dataTime = 0;
    GpsAccuracyBadge badge;
    std::string logText;
    std::string detailText;
};

// One refresh of the GPS screen from a monitor snapshot.
GpsCaptureRefresh refreshGpsCapture(const GpsMonitorStatus& status, const std::string& port,
                                    const GpsAccuracyLimits& limits, const std::string& message, std::int64_t nowMs,
                                    std::int64_t steadyNow);

// Keeps the GPS screen's repaints down to the fixes arriving: the screen
// refreshes four times a second while a receiver reports once, and the bytes
// of one report may span two refreshes. A refresh is shown when the fix, the
// badge or the monitor's state line differ from what is shown, and otherwise
// when bytes arrived and the screen was last painted a second or more ago.
class GpsScreenPace {
public:
    // Whether this refresh is to be shown (steadyNow: steady clock,
    // nanoseconds); when it is, it counts as shown.
    bool show(const GpsMonitorStatus& status, const GpsCaptureRefresh& refresh, std::int64_t steadyNow);

private:
    bool painted_ = false;
    std::string shownKey_;
    std::uint64_t shownBytes_ = 0;
    std::int64_t shownAt_ = 0;
};

}  // namespace pole
