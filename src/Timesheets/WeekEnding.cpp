#include "Timesheets/WeekEnding.h"

#include <fmt/format.h>

#include <cstdint>
#include <stdexcept>

namespace pole {

namespace {

[[noreturn]] void invalidDate() { throw std::invalid_argument("Invalid week ending date."); }

// A whole field of digits, optionally after one leading "-".
int parseField(std::string_view field) {
    std::size_t i = 0;
    bool negative = false;
    if (!field.empty() && field[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i >= field.size()) invalidDate();
    int value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9') invalidDate();
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a proleptic Gregorian date (400-year eras).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::int32_t parseWeekEnding(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') invalidDate();
    const int year = parseField(text.substr(0, 4));
    const int month = parseField(text.substr(5, 2));
    const int day = parseField(text.substr(8, 2));
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) invalidDate();
    return static_cast<std::int32_t>(daysFromCivil(year, month, day));
}

std::string formatIsoDate(std::int32_t day) {
    const std::int64_t z = static_cast<std::int64_t>(day) + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t dayOfMonth = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0) return fmt::format("-{:04}-{:02}-{:02}", -year, month, dayOfMonth);
    return fmt::format("{:04}-{:02}-{:02}", year, month, dayOfMonth);
}

}  // namespace pole
