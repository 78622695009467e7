#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pole {

struct UsTimeZone {
    std::string_view label;
    std::string_view windowsId;
};

// The time zones in which records may be dated. Settings and records keep the
// Windows identifier; the time-zone database is asked through the IANA zone
// that ianaTimeZoneId gives for it.
inline constexpr std::array<UsTimeZone, 8> kUsTimeZones{{
    {"Eastern", "Eastern Standard Time"},
    {"Central", "Central Standard Time"},
    {"Mountain", "Mountain Standard Time"},
    {"Mountain (Arizona)", "US Mountain Standard Time"},
    {"Pacific", "Pacific Standard Time"},
    {"Alaska", "Alaskan Standard Time"},
    {"Aleutian", "Aleutian Standard Time"},
    {"Hawaii", "Hawaiian Standard Time"},
}};

inline constexpr std::string_view kFallbackTimeZone = "Eastern Standard Time";

// Exact, case-sensitive match with one of the eight identifiers (labels do not count).
bool isSupportedTimeZone(std::string_view windowsId) noexcept;

// The identifier of the table that matches the system's time zone, else
// "Eastern Standard Time".
std::string defaultTimeZone();

// The same rule for a given IANA zone name ("America/Los_Angeles" gives
// "Pacific Standard Time"); an unknown or unlisted zone gives "Eastern Standard Time".
std::string defaultTimeZoneFor(std::string_view ianaId);

// The IANA zone used for one of the eight identifiers ("Pacific Standard Time"
// gives "America/Los_Angeles"); empty for any other text.
std::string ianaTimeZoneId(std::string_view windowsId);

}  // namespace pole
