#pragma once

#include "Timesheets/Sheet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole::timesheet {

// Hours are kept in whole quarter hours: 4 is one hour, a day holds 0 to 96.
inline constexpr std::int32_t kQuartersPerDay = 96;

// The hours of a quarter count as the user reads them: whole hours followed by
// nothing, ".25", ".5" or ".75" (0 reads 0, 34 reads 8.5, 96 reads 24).
std::string formatQuarterHours(std::int32_t quarters);

// The quarter count of an hours text: whole hours 0 to 24 in digits (none
// before the point counts as 0), optionally a point and one of the fractions
// "0", "00", "25", "5", "50", "75"; at most 24 hours in all. Anything else,
// the empty text and a point without a fraction included, gives no value.
std::optional<std::int32_t> parseQuarterHours(std::string_view text);

// The sum of the days that have a value; a day without one counts nothing.
std::int32_t totalQuarters(const WeekQuarters& days) noexcept;

}  // namespace pole::timesheet
