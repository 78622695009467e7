#include "Devices/NmeaParser.h"

#include "Devices/NmeaFields.h"
#include "Devices/NmeaFraming.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace pole {
namespace {

constexpr std::int64_t kFixLifetime = 4;
constexpr double kSamePosition = 1e-5;  // degrees
// The talker of a combined solution; its count covers every constellation.
constexpr std::string_view kCombinedTalker = "GN";

// Two raw time fields name the same instant when they read as equal numbers,
// or when neither is a number.
bool sameTimeField(std::string_view a, std::string_view b) {
    const std::optional<double> x = parseNmeaDouble(a);
    const std::optional<double> y = parseNmeaDouble(b);
    if (!x && !y) return true;
    return x && y && *x == *y;
}

// The GNS mode letters, one per constellation; the best listed wins.
std::optional<int> gnsQuality(std::string_view modes) {
    static constexpr std::pair<char, int> kOrder[] = {{'R', 4}, {'F', 5}, {'P', 3}, {'D', 2}, {'A', 1}};
    for (const auto& [letter, quality] : kOrder) {
        if (modes.find(letter) != std::string_view::npos) return quality;
    }
    return std::nullopt;
}

// Whether the line's address is one the parser reads: PUBX, or a talker and
// GGA, GNS, RMC, GST or GSA. The others only tell that the bytes carry NMEA.
bool readsSentence(std::string_view line) {
    if (line.empty()) return false;
    // The address ends at the first ',' or '*'; only its first six characters matter.
    std::size_t end = 1;
    while (end < line.size() && end <= 6 && line[end] != ',' && line[end] != '*') ++end;
    const std::string_view address = line.substr(1, end - 1);
    if (address == "PUBX") return true;
    if (address.size() != 5) return false;
    const std::string_view type = address.substr(2);
    return type == "GGA" || type == "GNS" || type == "RMC" || type == "GST" || type == "GSA";
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> allowed) {
    for (const std::string_view a : allowed) {
        if (value == a) return true;
    }
    return false;
}

}  // namespace

NmeaParser::NmeaParser(double uereMeters) : uereMeters_(uereMeters) {}

void NmeaParser::feed(std::string_view bytes, std::int64_t now) {
    assembleNmeaLines(lineBuffer_, bytes, [&](const std::string& line) { parseSentence(line, now); });
}

bool NmeaParser::hasFreshFix(std::int64_t now) const noexcept {
    const std::int64_t age = now - lastFixTime_;
    return fix_ && age >= 0 && age <= kFixLifetime;
}

std::optional<GpsReading> NmeaParser::latestFix(std::int64_t now) const {
    if (!hasFreshFix(now)) return std::nullopt;
    return fix_;
}

const std::string& NmeaParser::utcText(std::int64_t time) {
    if (utcText_.empty() || time != utcTextTime_) {
        utcText_ = formatNmeaUtc(time);
        utcTextTime_ = time;
    }
    return utcText_;
}

void NmeaParser::parseSentence(const std::string& line, std::int64_t now) {
    // Once NMEA has been seen, a sentence the parser does not read changes
    // nothing, valid or not: it is neither checked nor split. A receiver
    // sends more of those (satellites in view, course) than of the others.
    if (sawSentence_ && !readsSentence(line)) return;
    splitNmeaSentence(line, fields_);
    parseFields(fields_, now);
}

void NmeaParser::parseFields(const std::vector<std::string_view>& fields, std::int64_t now) {
    if (fields.empty()) return;
    const bool pubx = fields.size() >= 11 && fields[0] == "PUBX" && fields[1] == "00";
    if (!pubx && fields[0].size() != 5) return;
    sawSentence_ = true;
    if (pubx) {
        parsePosition(Position::Pubx, fields, now);
        return;
    }
    // The talker (the first two characters) does not matter.
    const std::string_view type = fields[0].substr(2);
    if (type == "GST") {
        if (fields.size() >= 8) parseGst(fields, now);
    } else if (type == "GSA") {
        if (fields.size() >= 18) parseGsa(fields, now);
    } else if (fields.size() >= 10) {
        if (type == "GGA") {
            parsePosition(Position::Gga, fields, now);
        } else if (type == "GNS") {
            parsePosition(Position::Gns, fields, now);
        } else if (type == "RMC") {
            parsePosition(Position::Rmc, fields, now);
        }
    }
}

void NmeaParser::parseGst(const std::vector<std::string_view>& fields, std::int64_t now) {
    const std::optional<std::int64_t> time = parseNmeaTime(fields[1], {}, now);
    const std::optional<double> latitudeSigma = parseNmeaDouble(fields[6]);
    const std::optional<double> longitudeSigma = parseNmeaDouble(fields[7]);
    if (!time || !latitudeSigma || !longitudeSigma || *latitudeSigma < 0.0 || *longitudeSigma < 0.0) return;
    const double sigma = std::hypot(*latitudeSigma, *longitudeSigma);
    if (!std::isfinite(sigma)) return;
    gstTimeField_ = fields[1];
    gstUtcText_ = utcText(*time);
    gstSigma_ = sigma;
    publishAccuracy();
}

void NmeaParser::parseGsa(const std::vector<std::string_view>& fields, std::int64_t now) {
    const std::optional<double> hdop = parseNmeaDouble(fields[16]);
    if (hasFreshFix(now) && (fields[2] == "2" || fields[2] == "3") && hdop && *hdop > 0.0) {
        pendingGsaHdop_ = hdop;
    } else {
        pendingGsaHdop_.reset();
    }
}

void NmeaParser::parsePosition(Position kind, const std::vector<std::string_view>& fields, std::int64_t now) {
    const std::optional<double> pendingHdop = std::exchange(pendingGsaHdop_, std::nullopt);

    std::optional<int> quality;
    if (kind == Position::Gga) quality = parseNmeaInt(fields[6]);
    if (kind == Position::Gns) quality = gnsQuality(fields[6]);

    bool valid = true;
    std::size_t timeField = 1;
    std::size_t latitudeField = 2;
    std::string_view date;
    switch (kind) {
        case Position::Pubx:
            valid = isOneOf(fields[8], {"G2", "G3", "D2", "D3"});
            timeField = 2;
            latitudeField = 3;
            break;
        case Position::Gga:
        case Position::Gns:
            // 0 invalid, 6 estimated, 7 manual and 8 simulated are no fix.
            valid = quality && *quality >= 1 && *quality <= 5;
            break;
        case Position::Rmc:
            valid = fields[2] == "A" &&
                    (fields.size() <= 12 || fields[12].empty() || isOneOf(fields[12], {"A", "D", "R", "F", "P"}));
            latitudeField = 3;
            date = fields[9];
            break;
    }
    const std::optional<double> latitude = parseNmeaCoordinate(fields[latitudeField], fields[latitudeField + 1], true);
    const std::optional<double> longitude =
        parseNmeaCoordinate(fields[latitudeField + 2], fields[latitudeField + 3], false);
    if (valid && latitude && longitude) noteReceiverTime(fields[timeField], date, now);
    const std::optional<std::int64_t> time = parseNmeaTime(fields[timeField], date, now);
    if (!valid || !latitude || !longitude || !time) {
        fix_.reset();
        return;
    }

    // A sentence of the stored fix's epoch adds to that fix; any other
    // starts a new one.
    const std::string& utcTime = utcText(*time);
    if (hasFreshFix(now) && sameTimeField(fields[timeField], fixTimeField_) && utcTime == fix_->utcTime &&
        std::abs(*latitude - fix_->latitude) < kSamePosition &&
        std::abs(*longitude - fix_->longitude) < kSamePosition) {
        if (!fix_->hdop) fix_->hdop = pendingHdop;
    } else {
        fix_.emplace();
        epochCounts_.clear();
        fix_->latitude = *latitude;
        fix_->longitude = *longitude;
        fix_->utcTime = utcTime;
        fix_->positionSource = positionSource_;
    }
    GpsReading& reading = *fix_;

    if (kind == Position::Gga || kind == Position::Gns) {
        reading.fixQuality = quality;
        if (const auto satellites = parseNmeaInt(fields[7]); satellites && *satellites >= 0 && *satellites <= 99) {
            reading.satellitesUsed = epochCounts_.add(fields[0].substr(0, 2), *satellites);
        }
        if (const auto hdop = parseNmeaDouble(fields[8]); hdop && *hdop > 0.0) reading.hdop = hdop;
    } else if (kind == Position::Pubx) {
        if (const auto accuracy = parseNmeaDouble(fields[9]); accuracy && *accuracy >= 0.0) {
            reading.horizontalAccuracy = accuracy;
            reading.accuracyMethod = 1;
        }
        if (fields.size() > 15) {
            if (const auto hdop = parseNmeaDouble(fields[15]); hdop && *hdop > 0.0) reading.hdop = hdop;
        }
        if (fields.size() > 18) {
            if (const auto satellites = parseNmeaInt(fields[18]); satellites && *satellites >= 0 && *satellites <= 99) {
                reading.satellitesUsed = epochCounts_.add(kCombinedTalker, *satellites);
            }
        }
    }

    fixTimeField_ = fields[timeField];
    lastFixTime_ = now;
    publishAccuracy();
}

int NmeaParser::EpochCounts::add(std::string_view talker, int count) {
    auto at = std::find_if(counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(size_),
                           [&](const Count& c) { return std::string_view(c.talker.data(), 2) == talker; });
    if (at == counts_.begin() + static_cast<std::ptrdiff_t>(size_)) {
        if (size_ == counts_.size() || talker.size() != 2) return count;
        at->talker = {talker[0], talker[1]};
        ++size_;
    }
    at->count = count;
    // A receiver that sends the combined count sends the whole; otherwise
    // each constellation's sentence counts its own satellites.
    int sum = 0;
    for (std::size_t i = 0; i < size_; ++i) {
        if (std::string_view(counts_[i].talker.data(), 2) == kCombinedTalker) return counts_[i].count;
        sum += counts_[i].count;
    }
    return std::min(sum, 99);
}

void NmeaParser::noteReceiverTime(std::string_view timeField, std::string_view date, std::int64_t now) {
    // A time without a date is placed near the receiver's last dated time
    // rather than the clock, so that a clock days off reads the same from
    // the sentences with a date and those without.
    const bool datedRecently = datedOffset_ && now - datedOffsetTime_ >= 0 && now - datedOffsetTime_ <= kFixLifetime;
    const std::int64_t near = now + (date.empty() && datedRecently ? *datedOffset_ : 0);
    const std::optional<std::int64_t> time = readNmeaTime(timeField, date, near);
    if (!time) return;
    clockDifference_ = now - *time;
    clockDifferenceTime_ = now;
    if (!date.empty()) {
        datedOffset_ = *time - now;
        datedOffsetTime_ = now;
    }
}

std::optional<std::int64_t> NmeaParser::clockDifference(std::int64_t now) const {
    const std::int64_t age = now - clockDifferenceTime_;
    if (!clockDifference_ || age < 0 || age > kFixLifetime) return std::nullopt;
    return clockDifference_;
}

void NmeaParser::publishAccuracy() {
    if (!fix_) return;
    GpsReading& fix = *fix_;
    // The receiver's own estimate is never replaced.
    if (fix.accuracyMethod == 1) return;
    if (gstSigma_ && gstUtcText_ == fix.utcTime && sameTimeField(gstTimeField_, fixTimeField_)) {
        fix.horizontalAccuracy = gstSigma_;
        fix.accuracyMethod = 2;
        return;
    }
    if (!fix.accuracyMethod && std::isfinite(uereMeters_) && uereMeters_ > 0.0 && fix.hdop &&
        std::isfinite(uereMeters_ * *fix.hdop)) {
        fix.horizontalAccuracy = uereMeters_ * *fix.hdop;
        fix.accuracyMethod = 3;
    }
}

}  // namespace pole
