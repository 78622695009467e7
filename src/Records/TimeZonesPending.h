#pragma once

// Stand-in until the device settings' time-zone table lands; removed then.
#include <algorithm>
#include <array>
#include <string>

namespace pole {

inline std::string defaultTimeZone() { return "Eastern Standard Time"; }

inline bool isSupportedTimeZone(const std::string& id) {
    static const std::array<const char*, 8> ids{
        "Eastern Standard Time",     "Central Standard Time", "Mountain Standard Time",
        "US Mountain Standard Time", "Pacific Standard Time", "Alaskan Standard Time",
        "Aleutian Standard Time",    "Hawaiian Standard Time"};
    return std::any_of(ids.begin(), ids.end(), [&](const char* known) { return id == known; });
}

}  // namespace pole
