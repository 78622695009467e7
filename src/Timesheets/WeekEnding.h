#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pole {

// A week is named by its week-ending date "YYYY-MM-DD". Day numbers count days
// since 1970-01-01 (day 0) in the proleptic Gregorian calendar.

// Day number of the date the text names; any other text throws
// std::invalid_argument "Invalid week ending date.". Any weekday is accepted.
std::int32_t parseWeekEnding(std::string_view text);

// The date of a day number as "YYYY-MM-DD" (a year before 1 gets a leading "-").
std::string formatIsoDate(std::int32_t day);

}  // namespace pole
