/*
 * Does the day-number arithmetic for choosing a week: an instant becomes a local day, and a day
 * yields its weekday, its closing Saturday and whether it is near enough to today.
 */
#include "Timesheets/WeekChoice.h"

#include "Configuration/InspectionTimeZone.h"

#include <stdexcept>

namespace pole::timesheet {

namespace {

constexpr std::int32_t kChoiceDays = 14;

}  // namespace

std::int32_t weekdayOf(std::int32_t day) noexcept {
    // Widened so that the shift cannot overflow; day 0 was a Thursday (4).
    const std::int64_t remainder = (static_cast<std::int64_t>(day) + 4) % 7;
    // The remainder keeps the dividend's sign: day -5 gives -1, which becomes 6, a Saturday.
    return static_cast<std::int32_t>(remainder < 0 ? remainder + 7 : remainder);
}

std::int32_t weekEndingOf(std::int32_t day) noexcept { return day + (6 - weekdayOf(day)); }

bool isWithinFortnight(std::int32_t day, std::int32_t today) noexcept {
    const std::int64_t distance = static_cast<std::int64_t>(day) - today;
    return distance >= -kChoiceDays && distance <= kChoiceDays;
}

void requireWithinFortnight(std::int32_t day, std::int32_t today) {
    if (!isWithinFortnight(day, today)) throw std::invalid_argument("Choose a date within 14 days of today.");
}

std::int32_t todayInTimeZone(std::string_view windowsZoneId, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const sys_time<milliseconds> utc = floor<milliseconds>(now);
    // The offset is added before rounding down to days, so 02:00 UTC at -300 minutes counts as the
    // previous day.
    const sys_time<milliseconds> local = utc + minutes(toInspectionTimeZone(windowsZoneId, utc));
    return static_cast<std::int32_t>(floor<days>(local).time_since_epoch().count());
}

}  // namespace pole::timesheet
