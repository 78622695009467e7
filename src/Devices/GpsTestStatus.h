#pragma once

#include "Devices/GpsMonitor.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pole::ui {

// The value in fixed notation with that many decimals, without locale, or
// "Unavailable" when there is none.
std::string formatOptionalNumber(std::optional<double> value, int decimals);

}  // namespace pole::ui

namespace pole {

// What the GPS test dialog knows of itself when it refreshes.
struct GpsTestDialogFlags {
    bool iconLayout = false;  // the image-button layout of Handheld mode
    std::string lastError;    // the failure of the last Start; empty when none
    bool stopping = false;
    bool closing = false;
};

// What one refresh of the GPS test dialog shows.
struct GpsTestRefresh {
    // The monitor's status, or the difference between the computer's clock
    // and GPS time while fixes are refused for it.
    std::string statusLine;
    // Icon layout only: the status line is hidden while it is empty.
    std::optional<bool> statusLineVisible;
    // In the icon layout a disabled button is also hidden.
    bool startEnabled = false;
    bool stopEnabled = false;
    // The new raw log, only when bytes arrived since the last rebuild; the
    // dialog then scrolls it to its end.
    std::optional<std::string> logText;
    // Ten lines: rate and bytes, time, position, fix, satellites, motion,
    // altitude, DOPs and sentence counters.
    std::string detailText;
};

// The ten-line status text of a monitor snapshot. steadyNow (steady clock,
// nanoseconds) tells whether the latest bytes are recent (under 5 s old).
std::string gpsTestStatusText(const GpsMonitorStatus& status, std::int64_t steadyNow);

// One refresh of the test dialog from a monitor snapshot. lastLogBytes is the
// received byte count at the last log rebuild (-1 forces one) and is updated.
// The computer's clock is named by the rule of the GPS screen at nowMs (system
// time in milliseconds).
GpsTestRefresh refreshGpsTest(const GpsMonitorStatus& status, const GpsTestDialogFlags& dialog,
                              std::int64_t& lastLogBytes, std::int64_t steadyNow, std::int64_t nowMs);

}  // namespace pole
