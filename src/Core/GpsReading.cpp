/*
 * Decides whether a position fix is usable at a given moment, and checks serial port names and
 * rates. isCurrent tests the coordinates, has gpsUtcMilliseconds turn the fix's text into a
 * number, and compares that with the time its caller passes in. Nothing here reads a clock or
 * keeps state, so equal input gives equal answers.
 */
#include "Core/GpsReading.h"

#include "Core/CivilDate.h"

#include <array>
#include <cmath>

namespace pole {
namespace {

// A field of decimal digits only, as an integer; -1 when it is anything else.
int digitsValue(std::string_view field) noexcept {
    if (field.empty()) return -1;
    int value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return -1;
        // There is no overflow check: the callers pass at most four digits, so the value stays
        // below 10000.
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

bool GpsReading::hasValidCoordinates() const noexcept {
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90.0 && latitude <= 90.0 &&
           longitude >= -180.0 && longitude <= 180.0;
}

std::optional<std::int64_t> gpsUtcMilliseconds(std::string_view text) noexcept {
    // The length is tested first, which keeps the fixed indexes and the substr calls below in
    // range.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const int year = digitsValue(text.substr(0, 4));
    const int month = digitsValue(text.substr(5, 2));
    const int day = digitsValue(text.substr(8, 2));
    const int hour = digitsValue(text.substr(11, 2));
    const int minute = digitsValue(text.substr(14, 2));
    const int second = digitsValue(text.substr(17, 2));
    // A field with a non-digit arrives as -1 and fails here. The month is checked before
    // daysInMonth receives it, and a leap second written as 60 is refused.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    // 1970-01-02T00:01:05Z is day 1, so 1441 minutes, giving 86460000 + 5000 = 86465000.
    return ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 + std::int64_t{second} * 1000;
}

bool GpsReading::isCurrent(std::int64_t nowMs) const noexcept {
    if (!hasValidCoordinates()) return false;
    const std::optional<std::int64_t> fixMs = gpsUtcMilliseconds(utcTime);
    if (!fixMs) return false;
    // Bounds around the fix time rather than now - fix time, which would
    // overflow for an extreme clock value.
    return nowMs >= *fixMs - 2000 && nowMs <= *fixMs + 10000;
}

bool isComPortName(std::string_view text) noexcept {
    if (text.size() < 4 || text.size() > 8 || text.substr(0, 3) != "COM") return false;
    // Refuses COM0 and also padded names such as COM01.
    if (text[3] == '0') return false;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

bool isSupportedBaud(std::int32_t baud) noexcept {
    static constexpr std::array<std::int32_t, 11> kRates{1200,  2400,   4800,   9600,   19200, 38400,
                                                         57600, 115200, 230400, 460800, 921600};
    for (const auto rate : kRates) {
        if (rate == baud) return true;
    }
    return false;
}

}  // namespace pole
