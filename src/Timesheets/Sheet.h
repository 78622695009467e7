#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole::timesheet {

// Quarter hours (0 to 96) per day of a week, day 0 Sunday to 6 Saturday; an
// empty day has no stored value.
using WeekQuarters = std::array<std::optional<std::int32_t>, 7>;

// One person's row of a week: employee id 0 is the inspector named in the
// settings, every other id a stored employee.
struct EmployeeHours {
    std::int64_t employeeId = 0;
    std::string name;
    WeekQuarters quarters;
};

// One timesheet week, named by its week-ending date "YYYY-MM-DD".
struct Sheet {
    std::string weekEnding;
    std::string inspector;
    std::string job;
    std::string customer;
    std::string notes;
    WeekQuarters crewDefaults;  // what the whole crew works unless a row differs
    std::vector<EmployeeHours> rows;
};

}  // namespace pole::timesheet
