#include "Devices/GpsStatusDecoder.h"

#include "Devices/NmeaFields.h"
#include "Devices/NmeaFraming.h"

#include <algorithm>
#include <map>
#include <tuple>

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

// The talker of a combined solution: its GSA lists satellites of every
// constellation.
constexpr std::string_view kCombinedTalker = "GN";

// The GNSS system identifier of NMEA 4.10 that a satellite's talker reports
// for; 0 for a talker without one.
int systemOfTalker(std::string_view talker) {
    if (talker == "GP") return 1;
    if (talker == "GL") return 2;
    if (talker == "GA") return 3;
    if (talker == "GB" || talker == "BD") return 4;
    if (talker == "GQ" || talker == "QZ") return 5;
    if (talker == "GI") return 6;
    return 0;
}

bool isRecent(std::int64_t updated, std::int64_t now) { return now - updated <= kSatelliteLifetime; }

// parseBoundedInt as a plain int, missing for none: kept in a register where
// an optional would go through memory.
int boundedOr(std::string_view field, int min, int max, int missing) {
    int value = 0;
    return readNmeaInt(field, value) && value >= min && value <= max ? value : missing;
}

std::optional<int> unlessNegative(int value) { return value < 0 ? std::nullopt : std::optional<int>(value); }

std::optional<double> positiveDop(std::string_view field) {
    const std::optional<double> value = parseBoundedDouble(field, 0.0, 999.0);
    return value && *value > 0.0 ? value : std::nullopt;
}

}  // namespace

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
    // A position sentence of any kind ends the GSA sentences of an epoch.
    if (type == "GGA" || type == "RMC" || type == "GNS") {
        ++epoch_;
        positionHeard(fields.size() > 1 ? fields[1] : std::string_view());
    } else if (type == "GLL") {
        ++epoch_;
        positionHeard(fields.size() > 5 ? fields[5] : std::string_view());
    }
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

void GpsStatusDecoder::positionHeard(std::string_view timeField) {
    epochTime_ = parseNmeaDouble(timeField);
    positionSeen_ = true;
    if (gsaNoFix_ && !gsaNoFixPlaced_) {
        gsaNoFixEpoch_ = epochTime_;
        gsaNoFixPlaced_ = true;
    }
}

void GpsStatusDecoder::fixReported(std::string_view timeField) {
    if (current_.fixText == "Unavailable") {
        current_.fixText = "Fix available";
        return;
    }
    if (current_.fixText != "No fix") return;
    // The newest epoch decides: "No fix" from a GGA or RMC gives way to the
    // next fix they report, and one from a GSA to a fix of a later epoch. In
    // its own epoch the GSA's stays: it tells more.
    if (gsaNoFix_ && (!gsaNoFixPlaced_ || parseNmeaDouble(timeField) == gsaNoFixEpoch_)) return;
    gsaNoFix_ = false;
    current_.fixText = "Fix available";
}

void GpsStatusDecoder::decodeGsv(std::string_view talker, const std::vector<std::string_view>& fields,
                                 std::int64_t now) {
    const std::optional<int> total = parseBoundedInt(fields[1], 1, 32);
    const std::optional<int> number = parseBoundedInt(fields[2], 1, 32);
    if (!total || !number || *total < *number) return;
    // Four fields per satellite after the first four; one more is the signal.
    const std::string_view signal = fields.size() % 4 == 1 ? fields.back() : std::string_view();
    auto group = std::find_if(satelliteGroups_.begin(), satelliteGroups_.end(),
                              [&](const SatelliteGroup& g) { return g.talker == talker && g.signal == signal; });
    if (group == satelliteGroups_.end()) {
        if (satelliteGroups_.size() >= kMaxSatelliteGroups) return;
        group = satelliteGroups_.insert(group, SatelliteGroup{std::string(talker), std::string(signal), {}, 0});
    }
    std::vector<Satellite>& satellites = group->satellites;
    if (*number == 1) satellites.clear();
    group->updated = now;
    for (std::size_t first = 4; first + 3 < fields.size(); first += 4) {
        const int prn = boundedOr(fields[first], 1, 999, 0);
        if (prn == 0) continue;
        auto satellite =
            std::find_if(satellites.begin(), satellites.end(), [&](const Satellite& s) { return s.prn == prn; });
        if (satellite == satellites.end()) {
            if (satellites.size() >= kMaxGroupSatellites) continue;
            satellite = satellites.insert(satellite, Satellite{});
        }
        *satellite = Satellite{prn, boundedOr(fields[first + 1], 0, 90, -1), boundedOr(fields[first + 2], 0, 359, -1),
                               boundedOr(fields[first + 3], 0, 99, -1)};
    }
}

void GpsStatusDecoder::decodeGsa(std::string_view talker, const std::vector<std::string_view>& fields,
                                 std::int64_t now) {
    if (const std::optional<int> fixType = parseBoundedInt(fields[2], 1, 3)) {
        current_.fixText = *fixType == 3 ? "3D" : *fixType == 2 ? "2D" : "No fix";
        gsaNoFix_ = *fixType == 1;
        gsaNoFixPlaced_ = positionSeen_;
        gsaNoFixEpoch_ = epochTime_;
    }
    const std::string_view system = fields.size() >= 19 ? fields[18] : std::string_view();
    auto active = std::find_if(activeGroups_.begin(), activeGroups_.end(),
                               [&](const ActiveSatelliteSet& a) { return a.talker == talker && a.system == system; });
    if (active == activeGroups_.end()) {
        if (activeGroups_.size() >= kMaxActiveGroups) return;
        active = activeGroups_.insert(
            active,
            ActiveSatelliteSet{std::string(talker), std::string(system), boundedOr(system, 1, 15, 0), {}, 0, 0});
        active->epoch = epoch_ + 1;  // never the current epoch
    }
    // A receiver lists more satellites than one sentence holds, or those of
    // each constellation under the combined talker, in several GSA sentences
    // of one epoch: they add up until the next position sentence.
    if (active->epoch != epoch_) active->prns.clear();
    active->epoch = epoch_;
    active->updated = now;
    for (std::size_t i = 3; i <= 14; ++i) {
        const int prn = boundedOr(fields[i], 1, 999, 0);
        if (prn == 0 || active->prns.size() >= kMaxGroupSatellites ||
            std::find(active->prns.begin(), active->prns.end(), prn) != active->prns.end()) {
            continue;
        }
        active->prns.push_back(prn);
    }
    // A receiver without a solution writes its DOPs as 0 (often "00.0"): no value.
    current_.pdop = positiveDop(fields[15]);
    current_.hdop = positiveDop(fields[16]);
    current_.vdop = positiveDop(fields[17]);
}

void GpsStatusDecoder::decodeRmc(const std::vector<std::string_view>& fields) {
    if (fields[2] == "A") {
        fixReported(fields[1]);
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
        } else {
            fixReported(fields[1]);
        }
    }
    current_.hdop = positiveDop(fields[8]);
    if (fields[10] == "M") {
        current_.altitudeMeters = parseBoundedDouble(fields[9], -20000.0, 100000.0);
    } else {
        current_.altitudeMeters.reset();
    }
}

GpsNmeaStatus GpsStatusDecoder::snapshot(std::int64_t now) const {
    GpsNmeaStatus result = current_;
    result.fix = parser_.latestFix(now);
    // The window of GpsReading::isCurrent: a fix up to 2 s ahead of the clock
    // and up to 10 s behind it may be taken.
    if (const std::optional<std::int64_t> difference = parser_.clockDifference(now);
        difference && (*difference < -2 || *difference > 10)) {
        result.clockDifferenceSeconds = difference;
    }

    // The groups in the order of talker and signal: of one satellite reported
    // with the same strength on several signals, the first one's is shown.
    std::vector<const SatelliteGroup*> groups;
    for (const SatelliteGroup& group : satelliteGroups_) {
        if (isRecent(group.updated, now)) groups.push_back(&group);
    }
    std::sort(groups.begin(), groups.end(), [](const SatelliteGroup* a, const SatelliteGroup* b) {
        return std::tie(a->talker, a->signal) < std::tie(b->talker, b->signal);
    });
    // A set marks the satellites of its own talker; one that names its
    // system (NMEA 4.10) those of that system's talkers, and a combined one
    // without a system those of every talker.
    const auto isUsed = [&](const std::string& talker, int prn) {
        const int system = systemOfTalker(talker);
        return std::any_of(activeGroups_.begin(), activeGroups_.end(), [&](const ActiveSatelliteSet& active) {
            const bool covers = active.talker == talker || (active.systemId != 0 && active.systemId == system) ||
                                (active.systemId == 0 && active.talker == kCombinedTalker);
            return covers && isRecent(active.updated, now) &&
                   std::find(active.prns.begin(), active.prns.end(), prn) != active.prns.end();
        });
    };

    // One satellite reported on several signals is shown with its strongest.
    std::map<std::string, GpsSatellite> merged;
    for (const SatelliteGroup* group : groups) {
        for (const Satellite& s : group->satellites) {
            GpsSatellite satellite{std::to_string(s.prn),     group->talker,         unlessNegative(s.elevation),
                                   unlessNegative(s.azimuth), unlessNegative(s.snr), isUsed(group->talker, s.prn)};
            const auto [it, added] = merged.try_emplace(satellite.talker + ":" + satellite.prn, satellite);
            if (!added && satellite.snr.value_or(-1) > it->second.snr.value_or(-1)) it->second = std::move(satellite);
        }
    }
    for (auto& [key, satellite] : merged) {
        if (result.satellites.size() >= kMaxSnapshotSatellites) break;
        result.satellites.push_back(std::move(satellite));
    }
    return result;
}

}  // namespace pole
