#pragma once

#include "Core/GpsReading.h"
#include "Devices/NmeaFields.h"
#include "Devices/NmeaParser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// One satellite as the displays show it.
struct GpsSatellite {
    std::string prn;               // decimal, no leading zeros, 1 to 999
    std::string talker;            // of the GSV sentence that reported it, e.g. "GP"
    std::optional<int> elevation;  // degrees, 0 to 90
    std::optional<int> azimuth;    // degrees, 0 to 359
    std::optional<int> snr;        // dB-Hz, 0 to 99
    bool used = false;             // listed by a recent GSA of its talker, its system or the combined talker

    bool operator==(const GpsSatellite&) const = default;
};

// What the receiver reports beyond the fix.
struct GpsNmeaStatus {
    std::optional<GpsReading> fix;  // only in a snapshot
    std::optional<double> pdop;
    std::optional<double> hdop;
    std::optional<double> vdop;
    std::optional<double> speedKmh;
    std::optional<double> courseDegrees;   // over ground, degrees true
    std::optional<double> altitudeMeters;  // above mean sea level
    std::string fixText = "Unavailable";   // then "No fix", "2D", "3D" or "Fix available"
    std::vector<GpsSatellite> satellites;  // only in a snapshot, at most 128
    // Only in a snapshot: the computer's clock minus the receiver's time in
    // seconds, while the receiver reports fixes that differ from the clock
    // too much to be taken.
    std::optional<std::int64_t> clockDifferenceSeconds;
    std::uint32_t validSentences = 0;    // lines that passed the framing and checksum test
    std::uint32_t invalidSentences = 0;  // lines that failed it
};

// An optional '-' and decimal digits filling the field, within [min, max].
inline std::optional<int> parseBoundedInt(std::string_view field, int min, int max) {
    const std::optional<int> value = parseNmeaInt(field);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}
// A finite decimal number filling the field, within [min, max].
inline std::optional<double> parseBoundedDouble(std::string_view field, double min, double max) {
    const std::optional<double> value = parseNmeaDouble(field);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}
// The satellite number 1 to 999 as decimal text, or "".
std::string normalizeSatelliteId(std::string_view field);

// The receiver's picture beyond the fix: satellites in view with their signal
// and use, DOPs, speed, course, altitude, a short fix text and counters of
// good and bad sentences. Owns the fix parser. Used by one thread only.
class GpsStatusDecoder {
public:
    explicit GpsStatusDecoder(double uereMeters);

    // Received bytes; now is the system clock in whole Unix seconds.
    void feed(std::string_view bytes, std::int64_t now);
    // One candidate sentence line, for the fix and the status alike.
    void decode(const std::string& line, std::int64_t now);
    // The decoded values with the current fix and the satellites heard in the
    // last 15 seconds.
    GpsNmeaStatus snapshot(std::int64_t now) const;

private:
    void decodeGsv(std::string_view talker, const std::vector<std::string_view>& fields, std::int64_t now);
    void decodeGsa(std::string_view talker, const std::vector<std::string_view>& fields, std::int64_t now);
    void decodeRmc(const std::vector<std::string_view>& fields);
    void decodeGga(const std::vector<std::string_view>& fields);
    // A position sentence of that time field began or continued an epoch.
    void positionHeard(std::string_view timeField);
    // A GGA or RMC of that time field reported a fix.
    void fixReported(std::string_view timeField);

    // One satellite of a group, its number as read; -1 for a value not given.
    struct Satellite {
        int prn = 0;
        int elevation = -1;
        int azimuth = -1;
        int snr = -1;
    };
    // The satellites of one GSV message series, by talker and signal.
    struct SatelliteGroup {
        std::string talker;
        std::string signal;
        std::vector<Satellite> satellites;  // at most 128, distinct numbers
        std::int64_t updated = 0;           // Unix seconds of the last sentence
    };
    // The satellites one GSA sentence lists as used, by talker and system.
    struct ActiveSatelliteSet {
        std::string talker;
        std::string system;
        int systemId = 0;  // the system field as a number, 0 without one
        std::vector<int> prns;
        std::int64_t updated = 0;  // Unix seconds
        std::uint64_t epoch = 0;   // of the position sentences counted when written
    };

    // Lists searched in full rather than maps of texts: a receiver has a few
    // of each, and a sentence then costs no allocation. Both are bounded.
    std::vector<SatelliteGroup> satelliteGroups_;   // at most 64
    std::vector<ActiveSatelliteSet> activeGroups_;  // at most 32
    NmeaParser parser_;
    GpsNmeaStatus current_;
    std::string lineBuffer_;
    std::uint64_t epoch_ = 0;  // position sentences decoded so far
    // The epoch of the sentences heard last: the time of the latest position
    // sentence (none when its time field is empty or unreadable).
    std::optional<double> epochTime_;
    bool positionSeen_ = false;
    // The latest GSA said "no fix"; it belongs to the epoch of the position
    // sentences around it, so that it holds against a fix reported in that
    // epoch only. Placed once a position sentence has been heard with or
    // before it.
    bool gsaNoFix_ = false;
    bool gsaNoFixPlaced_ = false;
    std::optional<double> gsaNoFixEpoch_;
    std::vector<std::string_view> fields_;  // of the line being decoded, kept for its capacity
};

}  // namespace pole
