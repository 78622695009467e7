#include "Devices/GpsCaptureStatus.h"

#include "Devices/GpsClock.h"
#include "Devices/GpsClockRefusal.h"

#include <fmt/format.h>

#include <cmath>

namespace pole::ui {

std::string formatOptionalShort(std::optional<double> value) {
    return value ? fmt::format("{:.2f}", *value) : std::string("--");
}

}  // namespace pole::ui

namespace pole {
namespace {

constexpr std::int64_t kSecondNanoseconds = 1'000'000'000;
constexpr std::size_t kLogLines = 3;
const std::string kMissing = "--";

constexpr GpsColour kNoFix{0, 0, 0};
constexpr GpsColour kUnknown{72, 80, 90};
constexpr GpsColour kRed{165, 26, 31};
constexpr GpsColour kAmber{153, 67, 0};
constexpr GpsColour kGreen{15, 105, 51};

// The method of an accuracy from HDOP times the user range error.
constexpr std::int32_t kHdopEstimate = 3;

std::string shortNumber(std::optional<double> value) { return ui::formatOptionalShort(value); }

}  // namespace

bool isTakeableFix(const std::optional<GpsReading>& fix, std::int64_t dataTime, std::int64_t nowMs,
                   std::int64_t steadyNow) {
    return fix && fix->isCurrent(nowMs) && isRecentGpsData(dataTime, steadyNow);
}

GpsAccuracyBadge gpsAccuracyBadge(const std::optional<GpsReading>& current, const GpsAccuracyLimits& limits) {
    if (!current) return {kNoFix, "No valid fix"};
    const std::optional<double>& accuracy = current->horizontalAccuracy;
    if (!accuracy || !std::isfinite(*accuracy) || *accuracy < 0.0) return {kUnknown, "Accuracy unknown"};
    const GpsColour colour = *accuracy >= limits.redFromMeters      ? kRed
                             : *accuracy >= limits.greenBelowMeters ? kAmber
                                                                    : kGreen;
    const char* estimated = current->accuracyMethod == kHdopEstimate ? "~" : "";
    return {colour, fmt::format("{}{:.2f} m estimated", estimated, *accuracy)};
}

std::string gpsCaptureLogText(const std::deque<std::string>& lines) {
    const std::size_t first = lines.size() > kLogLines ? lines.size() - kLogLines : 0;
    std::string text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) text += '\n';
        text += lines[i];
    }
    return text.empty() ? std::string("Waiting for NMEA data...") : text;
}

std::string gpsCaptureStatusText(const GpsMonitorStatus& status, const std::string& port, const std::string& message,
                                 std::int64_t nowMs, std::int64_t steadyNow) {
    const std::optional<GpsReading>& fix = status.fix;
    const std::string baud = status.baud == 0 ? std::string("Detecting") : std::to_string(status.baud);
    const std::string used = fix && fix->satellitesUsed ? std::to_string(*fix->satellitesUsed) : kMissing;

    std::string text;
    text += fmt::format("{} | Baud: {}\n", port, baud);
    // Why the fix shown cannot be taken, when the clock is the reason.
    const std::optional<std::int64_t> clock = refusingClockDifference(status, nowMs, steadyNow);
    const std::string state = !message.empty() ? message : clock ? clockDifferenceSentence(*clock) : status.statusText;
    text += state + "\n";
    text += fmt::format("UTC: {}\n", fix ? fix->utcTime : kMissing);
    text += fmt::format("LAT: {}\n", fix ? fmt::format("{:.7f}", fix->latitude) : kMissing);
    text += fmt::format("LONG: {}\n", fix ? fmt::format("{:.7f}", fix->longitude) : kMissing);
    text += fmt::format("Fix: {}\n", status.fixText);
    text += fmt::format("Satellites used: {} | In view: {}\n", used, status.satellites.size());
    text += fmt::format("HDOP: {} | PDOP: {}\n", shortNumber(status.hdop), shortNumber(status.pdop));
    text += fmt::format("VDOP: {}\n", shortNumber(status.vdop));
    text += fmt::format("Speed: {} km/h\n", shortNumber(status.speedKmh));
    text += fmt::format("Heading: {} deg\n", shortNumber(status.courseDegrees));
    text += fmt::format("Altitude: {} m\n", shortNumber(status.altitudeMeters));
    text += fmt::format("Valid NMEA: {} | Bad checksum: {}", status.validSentences, status.invalidSentences);
    return text;
}

bool GpsScreenPace::show(const GpsMonitorStatus& status, const GpsCaptureRefresh& refresh, std::int64_t steadyNow) {
    // The first two lines of the text: the port and rate, and the monitor's
    // state, a failure or the clock's difference.
    const std::size_t stateEnd = refresh.detailText.find('\n', refresh.detailText.find('\n') + 1);
    std::string key = refresh.detailText.substr(0, stateEnd);
    key += '\n';
    key += status.fix ? status.fix->utcTime : std::string();
    key += '\n';
    key += refresh.badge.text;
    const bool changed = !painted_ || key != shownKey_;
    const bool due = status.bytesReceived != shownBytes_ && steadyNow - shownAt_ >= kSecondNanoseconds;
    if (!changed && !due) return false;
    painted_ = true;
    shownKey_ = std::move(key);
    shownBytes_ = status.bytesReceived;
    shownAt_ = steadyNow;
    return true;
}

GpsCaptureRefresh refreshGpsCapture(const GpsMonitorStatus& status, const std::string& port,
                                    const GpsAccuracyLimits& limits, const std::string& message, std::int64_t nowMs,
                                    std::int64_t steadyNow) {
    GpsCaptureRefresh refresh;
    if (status.running && isTakeableFix(status.fix, status.lastDataTime, nowMs, steadyNow)) {
        refresh.currentReading = status.fix;
        refresh.dataTime = status.lastDataTime;
    }
    refresh.badge = gpsAccuracyBadge(refresh.currentReading, limits);
    refresh.logText = gpsCaptureLogText(status.lines);
    refresh.detailText = gpsCaptureStatusText(status, port, message, nowMs, steadyNow);
    return refresh;
}

}  // namespace pole
