#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

// One accepted position fix.
struct GpsReading {
    double latitude = 0.0;                       // degrees
    double longitude = 0.0;                      // degrees
    std::optional<double> horizontalAccuracy;    // metres
    std::string utcTime;                         // YYYY-MM-DDTHH:MM:SSZ
    std::int64_t reserved = 0;                   // always 0
    std::optional<double> locationServiceValue;  // only from a location service; never filled here
    std::int32_t positionSource = 0;             // 0 none, 1 serial NMEA receiver
    std::string receiverPort;                    // not stored
    std::optional<std::int32_t> satellitesUsed;
    std::optional<double> hdop;
    std::optional<std::int32_t> fixQuality;
    std::optional<std::int32_t> accuracyMethod;

    // Both coordinates finite, latitude within [-90, 90] and longitude within
    // [-180, 180], the bounds included.
    bool hasValidCoordinates() const noexcept;

    // The position is valid and utcTime is a real date and time that lies at
    // most 2 s ahead of and at most 10 s behind nowMs (milliseconds since
    // 1970-01-01T00:00:00Z).
    bool isCurrent(std::int64_t nowMs) const noexcept;
};

// The time of a fix's utcTime in milliseconds since 1970-01-01T00:00:00Z, when
// it is a real date and time written YYYY-MM-DDTHH:MM:SSZ; none otherwise.
std::optional<std::int64_t> gpsUtcMilliseconds(std::string_view utcTime) noexcept;

// "COM" followed by 1 to 5 digits, the first not 0.
bool isComPortName(std::string_view text) noexcept;

// One of the eleven serial rates from 1200 to 921600.
bool isSupportedBaud(std::int32_t baud) noexcept;

}  // namespace pole
