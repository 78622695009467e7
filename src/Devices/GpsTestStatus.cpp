#include "Devices/GpsTestStatus.h"

#include "Devices/GpsClock.h"
#include "Devices/GpsClockRefusal.h"

#include <fmt/format.h>

#include <string_view>

namespace pole::ui {

std::string formatOptionalNumber(std::optional<double> value, int decimals) {
    return value ? fmt::format("{:.{}f}", *value, decimals) : "Unavailable";
}

}  // namespace pole::ui

namespace pole {
namespace {

const std::string kUnavailable = "Unavailable";
constexpr std::string_view kStoppedPrefix = "Stopped: ";
constexpr std::size_t kIconLogLines = 3;

std::string number(std::optional<double> value) { return ui::formatOptionalNumber(value, 2); }

std::string logText(const GpsMonitorStatus& status, bool iconLayout) {
    std::string text;
    if (iconLayout) {
        const std::size_t first = status.lines.size() > kIconLogLines ? status.lines.size() - kIconLogLines : 0;
        for (std::size_t i = first; i < status.lines.size(); ++i) {
            if (i > first) text += '\n';
            text += status.lines[i];
        }
        return text;
    }
    for (const std::string& line : status.lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace

std::string gpsTestStatusText(const GpsMonitorStatus& status, std::int64_t steadyNow) {
    const bool fresh = isRecentGpsData(status.lastDataTime, steadyNow);
    const std::optional<GpsReading>& fix = status.fix;
    const std::string baud = status.baud == 0 ? std::string("Detecting") : std::to_string(status.baud);
    std::string fixLine = fix ? status.fixText : std::string("No current valid fix");
    if (status.running && !fresh) fixLine += " (no recent data)";
    const std::string used = fix && fix->satellitesUsed ? std::to_string(*fix->satellitesUsed) : kUnavailable;
    const std::string inView = status.satellites.empty() ? kUnavailable : std::to_string(status.satellites.size());
    const std::string latitude = fix ? fmt::format("{:.7f}", fix->latitude) : kUnavailable;
    const std::string longitude = fix ? fmt::format("{:.7f}", fix->longitude) : kUnavailable;

    std::string text;
    text += fmt::format("Baud: {} | Bytes: {}\n", baud, status.bytesReceived);
    text += fmt::format("UTC: {}\n", fix ? fix->utcTime : kUnavailable);
    text += fmt::format("Latitude: {}\nLongitude: {}\n", latitude, longitude);
    text += fmt::format("Status: {}\n", fixLine);
    text += fmt::format("Satellites used: {} | In view: {}\n", used, inView);
    text += fmt::format("Speed: {} km/h | Heading: {} deg\n", number(status.speedKmh), number(status.courseDegrees));
    text += fmt::format("Altitude: {} m\n", number(status.altitudeMeters));
    text +=
        fmt::format("HDOP: {} | PDOP: {} | VDOP: {}\n", number(status.hdop), number(status.pdop), number(status.vdop));
    text += fmt::format("Valid sentences: {} | Bad checksum: {}", status.validSentences, status.invalidSentences);
    return text;
}

GpsTestRefresh refreshGpsTest(const GpsMonitorStatus& status, const GpsTestDialogFlags& dialog,
                              std::int64_t& lastLogBytes, std::int64_t steadyNow, std::int64_t nowMs) {
    GpsTestRefresh refresh;
    const std::optional<std::int64_t> difference = refusingClockDifference(status, nowMs, steadyNow);
    const std::string clock = difference ? clockDifferenceSentence(*difference) : std::string();
    refresh.statusLine = clock.empty() ? status.statusText : clock;
    const bool settled = !dialog.stopping && !dialog.closing;
    refresh.startEnabled = !status.running && settled;
    refresh.stopEnabled = status.running && settled;
    if (dialog.iconLayout) {
        // The small layout shows only what needs the inspector's attention.
        if (!dialog.lastError.empty()) {
            refresh.statusLine = dialog.lastError;
        } else if (!clock.empty()) {
            refresh.statusLine = clock;
        } else if (status.statusText.starts_with(kStoppedPrefix)) {
            refresh.statusLine = status.statusText.substr(kStoppedPrefix.size());
        } else {
            refresh.statusLine.clear();
        }
        refresh.statusLineVisible = !refresh.statusLine.empty();
    }
    if (lastLogBytes < 0 || static_cast<std::uint64_t>(lastLogBytes) != status.bytesReceived) {
        lastLogBytes = static_cast<std::int64_t>(status.bytesReceived);
        refresh.logText = logText(status, dialog.iconLayout);
    }
    refresh.detailText = gpsTestStatusText(status, steadyNow);
    return refresh;
}

}  // namespace pole
