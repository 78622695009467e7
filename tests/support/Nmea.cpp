#include "support/Nmea.h"

#include <fmt/format.h>
#include <ctime>

namespace pole::test {

std::string nmeaSentence(std::string_view body) {
    unsigned checksum = 0;
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    return fmt::format("${}*{:02X}\r\n", body, checksum);
}

namespace {

std::tm utc(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    ::gmtime_r(&t, &parts);
    return parts;
}

}  // namespace

std::string nmeaTimeField(std::int64_t unixSeconds) {
    const std::tm t = utc(unixSeconds);
    return fmt::format("{:02}{:02}{:02}", t.tm_hour, t.tm_min, t.tm_sec);
}

std::string nmeaDateField(std::int64_t unixSeconds) {
    const std::tm t = utc(unixSeconds);
    return fmt::format("{:02}{:02}{:02}", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
}

std::int64_t unixTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::int64_t>(::timegm(&t));
}

}  // namespace pole::test
