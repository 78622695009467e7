#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

// An optional '-' and decimal digits filling the whole field, within int:
// true with value set, or false. Inline, by hand and without an optional:
// the status reads a dozen of these in a sentence, and an optional<int>
// written in parts and read whole stalls the processor longer than the
// digits take.
inline bool readNmeaInt(std::string_view field, int& value) noexcept {
    const char* at = field.data();
    const char* const end = at + field.size();
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    if (at == end) return false;
    constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t number = 0;
    for (; at != end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) return false;
        number = number * 10 + digit;
        if (number > kBeyond) return false;
    }
    if (negative) number = -number;
    if (number == kBeyond) return false;
    value = static_cast<int>(number);
    return true;
}

// The same as an optional.
inline std::optional<int> parseNmeaInt(std::string_view field) noexcept {
    int value = 0;
    if (!readNmeaInt(field, value)) return std::nullopt;
    return value;
}

// parseNmeaDouble for any field, with from_chars.
std::optional<double> parseNmeaDoubleSlowly(std::string_view field);

// A finite decimal number, fixed or scientific, filling the whole field.
inline std::optional<double> parseNmeaDouble(std::string_view field) {
    // Receivers write plain decimals of a few digits. Up to 15 digits the
    // digits as a whole number and the power of ten are exact doubles, and
    // one division of the two rounds correctly: the same value from_chars
    // gives, at a fraction of its cost. Anything else goes to from_chars.
    const char* at = field.data();
    const char* const end = at + field.size();
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    if (at == end || *at == '.') return parseNmeaDoubleSlowly(field);
    for (; at != end; ++at) {
        if (*at >= '0' && *at <= '9') {
            digits = digits * 10 + static_cast<unsigned>(*at - '0');
            ++count;
            if (point) ++decimals;
        } else if (*at == '.' && !point && at + 1 != end) {
            point = true;
        } else {
            return parseNmeaDoubleSlowly(field);
        }
    }
    if (count > 15) return parseNmeaDoubleSlowly(field);
    constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double value = static_cast<double>(digits) / kPowers[decimals];
    return negative ? -value : value;
}

// ddmm.mmmm (latitude) or dddmm.mmmm (longitude) with its hemisphere letter,
// as signed degrees; empty for anything malformed or out of range.
std::optional<double> parseNmeaCoordinate(std::string_view value, std::string_view hemisphere, bool latitude);

// hhmmss[.ss] with an optional ddmmyy date, as Unix seconds (fractions
// dropped), however far from any clock. Without a date the time is placed
// within 12 hours of near. Empty when malformed.
std::optional<std::int64_t> readNmeaTime(std::string_view time, std::string_view date, std::int64_t near);

// readNmeaTime placed near now, and empty when more than 300 s before now or
// more than 60 s after it.
std::optional<std::int64_t> parseNmeaTime(std::string_view time, std::string_view date, std::int64_t now);

// YYYY-MM-DDTHH:MM:SSZ of the UTC date and time.
std::string formatNmeaUtc(std::int64_t unixSeconds);

}  // namespace pole
