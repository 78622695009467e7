#pragma once

#include "Core/GpsReading.h"
#include "Devices/GpsStatusDecoder.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

namespace pole::test {

// A reading's position, time and quality in one line, so that tables compare
// whole readings; "none" for no reading.
inline std::string describeReading(const std::optional<GpsReading>& r) {
    if (!r) return "none";
    const auto number = [](const std::optional<double>& v) { return v ? fmt::format("{:.4f}", *v) : "-"; };
    const auto integer = [](const auto& v) { return v ? std::to_string(*v) : "-"; };
    return fmt::format("{:.7f},{:.7f} {} acc={} m={} sats={} hdop={} q={}", r->latitude, r->longitude, r->utcTime,
                       number(r->horizontalAccuracy), integer(r->accuracyMethod), integer(r->satellitesUsed),
                       number(r->hdop), integer(r->fixQuality));
}

// One "talker:prn/elevation/azimuth/snr" a satellite, "*" after a used one.
inline std::vector<std::string> describeSatellites(const std::vector<GpsSatellite>& satellites) {
    std::vector<std::string> out;
    const auto value = [](const std::optional<int>& v) { return v ? std::to_string(*v) : "-"; };
    for (const GpsSatellite& s : satellites) {
        out.push_back(fmt::format("{}:{}/{}/{}/{}{}", s.talker, s.prn, value(s.elevation), value(s.azimuth),
                                  value(s.snr), s.used ? "*" : ""));
    }
    return out;
}

// The decoded values beyond the fix and the sentence counters in one line.
inline std::string describeStatus(const GpsNmeaStatus& s) {
    const auto number = [](const std::optional<double>& v) { return v ? fmt::format("{:.2f}", *v) : "-"; };
    return fmt::format("{} pdop={} hdop={} vdop={} kmh={} course={} alt={} valid={} invalid={}", s.fixText,
                       number(s.pdop), number(s.hdop), number(s.vdop), number(s.speedKmh), number(s.courseDegrees),
                       number(s.altitudeMeters), s.validSentences, s.invalidSentences);
}

}  // namespace pole::test
