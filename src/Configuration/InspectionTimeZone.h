#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace pole {

// The offset of the zone's local time from UTC at the instant, in whole minutes
// (negative west of Greenwich). The zone is one of the eight supported Windows
// identifiers. Throws "Select a supported US time zone." for any other text,
// "Selected time zone is unavailable on this system." when the time-zone
// database lacks it and "Cannot convert inspection time to the selected time
// zone." when the instant cannot be converted.
std::int32_t toInspectionTimeZone(std::string_view windowsId, std::chrono::sys_time<std::chrono::milliseconds> utc);

}  // namespace pole
