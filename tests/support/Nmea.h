#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pole::test {

// "$" + body + "*" + its XOR checksum in two upper-case hex digits + CR LF.
std::string nmeaSentence(std::string_view body);

// hhmmss of the time of day of Unix seconds, and ddmmyy of its date.
std::string nmeaTimeField(std::int64_t unixSeconds);
std::string nmeaDateField(std::int64_t unixSeconds);

// The Unix seconds of a UTC date and time.
std::int64_t unixTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace pole::test
