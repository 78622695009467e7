#pragma once

#include <cstdint>

namespace pole {

// Dates of the proleptic Gregorian calendar counted in days from 1970-01-01.
struct CivilDate {
    std::int64_t year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to the month's length
};

// Divisible by 4, and not by 100 unless by 400.
bool isLeapYear(std::int64_t year) noexcept;

// Length of a month (1 to 12) of the given year.
int daysInMonth(std::int64_t year, int month) noexcept;

// Days from 1970-01-01 to the date; negative before it.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) noexcept;

// The date that many days after 1970-01-01.
CivilDate civilFromDays(std::int64_t days) noexcept;

}  // namespace pole
