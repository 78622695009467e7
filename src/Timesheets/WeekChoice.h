#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace pole::timesheet {

// Day numbers count days since 1970-01-01, which was a Thursday.

// The weekday of a day number: 0 Sunday to 6 Saturday.
std::int32_t weekdayOf(std::int32_t day) noexcept;

// The Saturday ending the Sunday-to-Saturday week that holds the day: the day
// itself on a Saturday, six days on from a Sunday.
std::int32_t weekEndingOf(std::int32_t day) noexcept;

// A week may be chosen and printed only while its day lies within 14 days of
// today, both ends included.
bool isWithinFortnight(std::int32_t day, std::int32_t today) noexcept;

// Throws std::invalid_argument "Choose a date within 14 days of today." unless
// the day lies within 14 days of today.
void requireWithinFortnight(std::int32_t day, std::int32_t today);

// Today's day number in the inspection time zone (a Windows zone id of the
// settings) at the given instant. Throws the zone conversion's sentence, for
// example "Select a supported US time zone.".
std::int32_t todayInTimeZone(std::string_view windowsZoneId, std::chrono::system_clock::time_point now);

}  // namespace pole::timesheet
