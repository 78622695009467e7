#include "FuzzRecords.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace pole::fuzz {

namespace {

constexpr std::size_t kMostRecords = 60;

std::string unescape(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            text.push_back(value[i + 1] == 'n' ? '\n' : '\\');
            ++i;
        } else {
            text.push_back(value[i]);
        }
    }
    return text;
}

std::optional<std::int64_t> integer(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> integer32(const std::string& text) {
    const auto value = integer(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// Any double strtod reads, "nan" and "inf" included.
std::optional<double> real(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// The slot number 1 to 5 after a prefix, or -1.
int slot(std::string_view key, std::string_view prefix) {
    if (key.size() != prefix.size() + 1 || !key.starts_with(prefix)) return -1;
    const char digit = key.back();
    return digit >= '1' && digit <= '5' ? digit - '1' : -1;
}

// A record while it is read: the fix members wait until the record ends,
// and make a fix only when both coordinates were given.
struct Draft {
    Inspection record;
    GpsReading fix;
    std::optional<double> latitude;
    std::optional<double> longitude;

    Inspection finish() {
        if (latitude && longitude) {
            fix.latitude = *latitude;
            fix.longitude = *longitude;
            record.gps = fix;
        }
        return std::move(record);
    }
};

void apply(Draft& draft, std::string_view key, const std::string& value) {
    Inspection& record = draft.record;
    Header& h = record.header;
    GpsReading& fix = draft.fix;
    if (key == "id")
        record.id = integer(value).value_or(record.id);
    else if (key == "uuid")
        record.uuid = value;
    else if (key == "created")
        record.createdLocal = value;
    else if (key == "status")
        record.status = value == "1" || value == "Completed" ? kStatusCompleted : kStatusDraft;
    else if (key == "customer")
        h.customer = value;
    else if (key == "inspector")
        h.inspector = value;
    else if (key == "weather")
        h.weather = value;
    else if (key == "map")
        h.mapNumber = value;
    else if (key == "location")
        h.location = value;
    else if (key == "job")
        h.jobNumber = value;
    else if (key == "side")
        h.side = value;
    else if (key == "tdir")
        h.townshipDirection = value;
    else if (key == "rdir")
        h.rangeDirection = value;
    else if (key == "township")
        h.township = integer32(value);
    else if (key == "range")
        h.rangeNumber = integer32(value);
    else if (key == "section")
        h.section = integer32(value);
    else if (key == "pole")
        record.poleNumber = value;
    else if (key == "notes")
        record.notes = value;
    else if (key == "method")
        record.inspectionMethods.insert(value);
    else if (key == "code")
        record.constructionCodes.insert(value);
    else if (key == "lat")
        draft.latitude = real(value);
    else if (key == "lon")
        draft.longitude = real(value);
    else if (key == "utc")
        fix.utcTime = value;
    else if (key == "hacc")
        fix.horizontalAccuracy = real(value);
    else if (key == "hdop")
        fix.hdop = real(value);
    else if (key == "fixq")
        fix.fixQuality = integer32(value);
    else if (key == "sats")
        fix.satellitesUsed = integer32(value);
    else if (key == "source")
        fix.positionSource = integer32(value).value_or(0);
    else if (key == "amethod")
        fix.accuracyMethod = integer32(value);
    else if (const int i = slot(key, "int"); i >= 0)
        record.extInt[i] = integer(value);
    else if (const int f = slot(key, "float"); f >= 0)
        record.extFloat[f] = real(value);
    else if (const int t = slot(key, "text"); t >= 0)
        record.extText[t] = value;
    else if (const int b = slot(key, "bool"); b >= 0) {
        record.extBool[b] = value.empty() ? std::nullopt : std::optional<bool>(value == "1");
    } else
        record.fields[std::string(key)] = value;
}

}  // namespace

std::vector<Inspection> parseRecords(std::string_view text) {
    std::vector<Inspection> records;
    Draft draft;
    draft.record.id = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line == "--") {
            records.push_back(draft.finish());
            if (records.size() == kMostRecords) return records;
            draft = Draft{};
            draft.record.id = static_cast<std::int64_t>(records.size()) + 1;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        apply(draft, line.substr(0, equals), unescape(line.substr(equals + 1)));
    }
    records.push_back(draft.finish());
    return records;
}

}  // namespace pole::fuzz
