#include "Devices/GpsStatusDecoder.h"

#include "Devices/NmeaFields.h"
#include "Devices/NmeaFraming.h"

namespace pole {
namespace {

// Caps that bound memory against a receiver sending endless talkers, signals
// or satellite numbers.
constexpr std::size_t kMaxSatelliteGroups = 64;
constexpr std::size_t kMaxGroupSatellites = 128;
constexpr std::size_t kMaxActiveGroups = 32;
constexpr std::size_t kMaxSnapshotSatellites = 128;
constexpr std::int64_t kSatelliteLifetime = 15;
constexpr double kKnotsToKmh = 1.852;

bool isRecent(std::int64_t updated, std::int64_t now) { return now - updated <= kSatelliteLifetime; }

}  // namespace

std::optional<int> parseBoundedInt(std::string_view field, int min, int max) {
    const std::optional<int> value = parseNmeaInt(field);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::optional<double> parseBoundedDouble(std::string_view field, double min, double max) {
    const std::optional<double> value = parseNmeaDouble(field);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::string normalizeSatelliteId(std::string_view field) {
    const std::optional<int> id = parseBoundedInt(field, 1, 999);
    return id ? std::to_string(*id) : std::string();
}

GpsStatusDecoder::GpsStatusDecoder(double uereMeters) : parser_(uereMeters) {}

void GpsStatusDecoder::feed(std::string_view bytes, std::int64_t now) {
    assembleNmeaLines(lineBuffer_, bytes, [&](const std::string& line) { decode(line, now); });
}

void GpsStatusDecoder::decode(const std::string& line, std::int64_t now) {
    // Framed and split once for both: the fix parser and the status below
    // read the same fields.
    const std::vector<std::string_view>& fields = fields_;
    splitNmeaSentence(line, fields_);
    parser_.parseFields(fields, now);
    if (fields.empty()) {
        ++current_.invalidSentences;
        return;
    }
    ++current_.validSentences;
    if (fields[0].size() != 5) return;
    const std::string_view talker = fields[0].substr(0, 2);
    const std::string_view type = fields[0].substr(2);
    if (type == "GSV" && fields.size() >= 4) {
        decodeGsv(talker, fields, now);
    } else if (type == "GSA" && fields.size() >= 18) {
        decodeGsa(talker, fields, now);
    } else if (type == "RMC" && fields.size() >= 10) {
        decodeRmc(fields);
    } else if (type == "GGA" && fields.size() >= 11) {
        decodeGga(fields);
    }
}

void GpsStatusDecoder::decodeGsv(std::string_view talker, const std::vector<std::string_view>& fields,
                                 std::int64_t now) {
    const std::optional<int> total = parseBoundedInt(fields[1], 1, 32);
    const std::optional<int> number = parseBoundedInt(fields[2], 1, 32);
    if (!total || !number || *total < *number) return;
    // Four fields per satellite after the first four; one more is the signal.
    const std::string_view signal = fields.size() % 4 == 1 ? fields.back() : std::string_view();
    std::string key = std::string(talker) + ":" + std::string(signal);
    if (satelliteGroups_.size() >= kMaxSatelliteGroups && !satelliteGroups_.contains(key)) return;
    SatelliteGroup& group = satelliteGroups_[std::move(key)];
    if (*number == 1) group.satellites.clear();
    group.updated = now;
    for (std::size_t first = 4; first + 3 < fields.size(); first += 4) {
        std::string prn = normalizeSatelliteId(fields[first]);
        if (prn.empty()) continue;
        if (group.satellites.size() >= kMaxGroupSatellites && !group.satellites.contains(prn)) continue;
        GpsSatellite satellite{prn,
                               std::string(talker),
                               parseBoundedInt(fields[first + 1], 0, 90),
                               parseBoundedInt(fields[first + 2], 0, 359),
                               parseBoundedInt(fields[first + 3], 0, 99),
                               false};
        group.satellites.insert_or_assign(std::move(prn), std::move(satellite));
    }
}

void GpsStatusDecoder::decodeGsa(std::string_view talker, const std::vector<std::string_view>& fields,
                                 std::int64_t now) {
    if (const std::optional<int> fixType = parseBoundedInt(fields[2], 1, 3)) {
        current_.fixText = *fixType == 3 ? "3D" : *fixType == 2 ? "2D" : "No fix";
    }
    std::string key = std::string(talker) + ":" + std::string(fields.size() >= 19 ? fields[18] : std::string_view());
    if (activeGroups_.size() >= kMaxActiveGroups && !activeGroups_.contains(key)) return;
    ActiveSatelliteSet& active = activeGroups_[std::move(key)];
    active.prns.clear();
    active.updated = now;
    for (std::size_t i = 3; i <= 14; ++i) {
        std::string prn = normalizeSatelliteId(fields[i]);
        if (!prn.empty()) active.prns.insert(std::move(prn));
    }
    current_.pdop = parseBoundedDouble(fields[15], 0.0, 999.0);
    current_.hdop = parseBoundedDouble(fields[16], 0.0, 999.0);
    current_.vdop = parseBoundedDouble(fields[17], 0.0, 999.0);
}

void GpsStatusDecoder::decodeRmc(const std::vector<std::string_view>& fields) {
    if (fields[2] == "A") {
        const std::optional<double> knots = parseBoundedDouble(fields[7], 0.0, 10000.0);
        current_.speedKmh = knots ? std::optional<double>(*knots * kKnotsToKmh) : std::nullopt;
        current_.courseDegrees = parseBoundedDouble(fields[8], 0.0, 360.0);
    } else {
        current_.speedKmh.reset();
        current_.courseDegrees.reset();
        current_.fixText = "No fix";
    }
}

void GpsStatusDecoder::decodeGga(const std::vector<std::string_view>& fields) {
    if (const std::optional<int> quality = parseBoundedInt(fields[6], 0, 8)) {
        if (*quality == 0) {
            current_.fixText = "No fix";
        } else if (current_.fixText == "Unavailable") {
            current_.fixText = "Fix available";
        }
    }
    current_.hdop = parseBoundedDouble(fields[8], 0.0, 999.0);
    if (fields[10] == "M") {
        current_.altitudeMeters = parseBoundedDouble(fields[9], -20000.0, 100000.0);
    } else {
        current_.altitudeMeters.reset();
    }
}

GpsNmeaStatus GpsStatusDecoder::snapshot(std::int64_t now) const {
    GpsNmeaStatus result = current_;
    result.fix = parser_.latestFix(now);

    // One satellite reported on several signals is shown with its strongest.
    std::map<std::string, GpsSatellite> merged;
    for (const auto& [groupKey, group] : satelliteGroups_) {
        if (!isRecent(group.updated, now)) continue;
        for (const auto& [prn, satellite] : group.satellites) {
            const auto [it, added] = merged.try_emplace(satellite.talker + ":" + prn, satellite);
            if (!added && satellite.snr.value_or(-1) > it->second.snr.value_or(-1)) it->second = satellite;
        }
    }
    for (auto& [key, satellite] : merged) {
        if (result.satellites.size() >= kMaxSnapshotSatellites) break;
        const std::string prefix = satellite.talker + ":";
        for (const auto& [activeKey, active] : activeGroups_) {
            if (isRecent(active.updated, now) && activeKey.starts_with(prefix) && active.prns.contains(satellite.prn)) {
                satellite.used = true;
                break;
            }
        }
        result.satellites.push_back(std::move(satellite));
    }
    return result;
}

}  // namespace pole
