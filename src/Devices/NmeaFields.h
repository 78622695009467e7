#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

// An optional '-' and decimal digits filling the whole field, within int.
std::optional<int> parseNmeaInt(std::string_view field);

// A finite decimal number, fixed or scientific, filling the whole field.
std::optional<double> parseNmeaDouble(std::string_view field);

// ddmm.mmmm (latitude) or dddmm.mmmm (longitude) with its hemisphere letter,
// as signed degrees; empty for anything malformed or out of range.
std::optional<double> parseNmeaCoordinate(std::string_view value, std::string_view hemisphere, bool latitude);

// hhmmss[.ss] with an optional ddmmyy date, as Unix seconds (fractions
// dropped). Without a date the time is placed within 12 hours of now. Empty
// when malformed, more than 300 s before now or more than 60 s after it.
std::optional<std::int64_t> parseNmeaTime(std::string_view time, std::string_view date, std::int64_t now);

// YYYY-MM-DDTHH:MM:SSZ of the UTC date and time.
std::string formatNmeaUtc(std::int64_t unixSeconds);

}  // namespace pole
