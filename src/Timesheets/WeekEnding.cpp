/*
 * Converts dates between text and day numbers. Parsing checks the shape, then the digits of each
 * field, then the month and day ranges before computing the number, and each refusal throws the
 * same exception.
 */
#include "Timesheets/WeekEnding.h"

#include "Core/CivilDate.h"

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
        // Fields hold at most four characters, so this cannot overflow.
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::int32_t parseWeekEnding(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') invalidDate();
    const int year = parseField(text.substr(0, 4));
    const int month = parseField(text.substr(5, 2));
    const int day = parseField(text.substr(8, 2));
    // The month is tested first, so daysInMonth is asked only about months 1 to 12.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) invalidDate();
    return static_cast<std::int32_t>(daysFromCivil(year, month, day));
}

std::string formatIsoDate(std::int32_t day) {
    const CivilDate date = civilFromDays(day);
    // The sign is written apart because the width would count it: year -5 prints as "-0005", not
    // "-005".
    if (date.year < 0) return fmt::format("-{:04}-{:02}-{:02}", -date.year, date.month, date.day);
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

}  // namespace pole
