#include "Devices/NmeaFields.h"

#include "Core/CivilDate.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pole {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kHalfDay = 43200;
constexpr std::int64_t kOldestAge = 300;
constexpr std::int64_t kFurthestAhead = 60;

bool onlyDigitsAndPoints(std::string_view field) {
    // A loop of its own: find_first_not_of searches its set once per character.
    return std::all_of(field.begin(), field.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Two decimal digits, or -1.
int twoDigits(std::string_view pair) {
    if (pair.size() != 2 || pair[0] < '0' || pair[0] > '9' || pair[1] < '0' || pair[1] > '9') return -1;
    return (pair[0] - '0') * 10 + (pair[1] - '0');
}

}  // namespace

std::optional<double> parseNmeaDoubleSlowly(std::string_view field) {
    double value = 0.0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value, std::chars_format::general);
    if (field.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> parseNmeaCoordinate(std::string_view value, std::string_view hemisphere, bool latitude) {
    const std::size_t degreeDigits = latitude ? 2 : 3;
    if (value.size() < degreeDigits + 2 || !onlyDigitsAndPoints(value) || hemisphere.size() != 1) {
        return std::nullopt;
    }
    const std::string_view degreeText = value.substr(0, degreeDigits);
    if (degreeText.find('.') != std::string_view::npos) return std::nullopt;
    int degrees = 0;
    const bool hasDegrees = readNmeaInt(degreeText, degrees);
    const std::optional<double> minutes = parseNmeaDouble(value.substr(degreeDigits));
    if (!hasDegrees || !minutes || *minutes < 0.0 || *minutes >= 60.0) return std::nullopt;
    const double magnitude = degrees + *minutes / 60.0;
    if (magnitude > (latitude ? 90.0 : 180.0)) return std::nullopt;
    const char h = hemisphere[0];
    if (h == (latitude ? 'N' : 'E')) return magnitude;
    if (h == (latitude ? 'S' : 'W')) return -magnitude;
    return std::nullopt;
}

std::optional<std::int64_t> readNmeaTime(std::string_view time, std::string_view date, std::int64_t near) {
    if (time.size() <= 5 || !onlyDigitsAndPoints(time)) return std::nullopt;
    int hours = 0;
    int minutes = 0;
    const bool hasHours = readNmeaInt(time.substr(0, 2), hours);
    const bool hasMinutes = readNmeaInt(time.substr(2, 2), minutes);
    const std::optional<double> seconds = parseNmeaDouble(time.substr(4));
    if (!hasHours || !hasMinutes || !seconds || hours > 23 || minutes >= 60 || *seconds < 0.0 || *seconds >= 60.0) {
        return std::nullopt;
    }
    const std::int64_t timeOfDay = hours * 3600 + minutes * 60 + static_cast<std::int64_t>(*seconds);

    std::int64_t t = 0;
    if (!date.empty()) {
        if (date.size() != 6) return std::nullopt;
        const int day = twoDigits(date.substr(0, 2));
        const int month = twoDigits(date.substr(2, 2));
        const int yy = twoDigits(date.substr(4, 2));
        if (day < 0 || month < 0 || yy < 0) return std::nullopt;
        const std::int64_t year = yy >= 80 ? 1900 + yy : 2000 + yy;
        if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
        t = daysFromCivil(year, month, day) * kSecondsPerDay + timeOfDay;
    } else {
        t = floorDiv(near, kSecondsPerDay) * kSecondsPerDay + timeOfDay;
        if (t - near > kHalfDay) t -= kSecondsPerDay;
        if (near - t > kHalfDay) t += kSecondsPerDay;
    }
    return t;
}

std::optional<std::int64_t> parseNmeaTime(std::string_view time, std::string_view date, std::int64_t now) {
    const std::optional<std::int64_t> t = readNmeaTime(time, date, now);
    if (!t || now - *t > kOldestAge || *t - now > kFurthestAhead) return std::nullopt;
    return t;
}

std::string formatNmeaUtc(std::int64_t unixSeconds) {
    const std::int64_t days = floorDiv(unixSeconds, kSecondsPerDay);
    const std::int64_t secondOfDay = unixSeconds - days * kSecondsPerDay;
    const CivilDate date = civilFromDays(days);
    if (date.year >= 0 && date.year <= 9999) {
        // Written digit by digit: a receiver's time is formatted every second.
        std::string text = "0000-00-00T00:00:00Z";
        const auto put = [&](std::size_t at, std::int64_t value, int width) {
            for (int i = width - 1; i >= 0; --i, value /= 10) {
                text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
            }
        };
        put(0, date.year, 4);
        put(5, date.month, 2);
        put(8, date.day, 2);
        put(11, secondOfDay / 3600, 2);
        put(14, secondOfDay / 60 % 60, 2);
        put(17, secondOfDay % 60, 2);
        return text;
    }
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day, secondOfDay / 3600,
                       secondOfDay / 60 % 60, secondOfDay % 60);
}

}  // namespace pole
