#pragma once

#include "Records/StoredTimesheets.h"
#include "Timesheets/Sheet.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

class Database;

// A stored member of the crew. Ids come from AUTOINCREMENT and are never
// reused; the inspector (id 0) has no row.
struct TimesheetEmployee {
    std::int64_t id = 0;
    std::string name;
};

// Which of the crew a loaded week holds: at most `count` of the employees
// listed after the inspector, from the first-th (from 0) on. The default is
// the whole crew; a crew restored from elsewhere may be very large, so the
// screen loads one page of it.
struct CrewPage {
    std::size_t first = 0;
    std::size_t count = std::numeric_limits<std::size_t>::max();
};

// The timesheets of the records database: the crew, its weeks, the crew's
// default hours and each person's hours, kept in the database's timesheet
// tables (StoredTimesheets). Hours are whole quarter hours, 0 to 96; days 0
// (Sunday) to 6. Writes of more than one statement run in one savepoint, as
// every write of the records code does.
class TimesheetStore {
public:
    explicit TimesheetStore(Database& database);

    void addEmployee(const std::string& name);
    std::vector<TimesheetEmployee> employees() const;
    // At most `count` of the crew in the order of employees(), from the
    // first-th (from 0): a crew restored from elsewhere may be very large.
    std::vector<TimesheetEmployee> employeesPage(std::size_t first, std::size_t count) const;
    void removeEmployee(std::int64_t id);
    timesheet::Sheet loadWeek(const std::string& weekEnding, const std::string& inspector, const std::string& job,
                              const std::string& customer, CrewPage crew = {});
    // Without an employee id, the crew default of the day.
    void setHours(const std::string& weekEnding, std::int32_t day, std::int32_t quarters,
                  std::optional<std::int64_t> employeeId);
    // Throws std::invalid_argument "Notes are limited to 255 characters." at
    // 256 UTF-16 code units or more.
    void setWeekNotes(const std::string& weekEnding, const std::string& notes);
    void clearTimesheets();

private:
    StoredTimesheets tables_;
};

// The steps of TimesheetStore, on the tables given.

// 1 to 26 bytes of ASCII letters and blanks, not all blanks.
bool isValidEmployeeName(std::string_view name);
// Adds the name without its surrounding blanks. Throws std::invalid_argument
// "Use 1-26 letters and spaces for the employee name."; a name already stored
// in any letter case fails with SQLite's unique-constraint message.
void insertEmployee(StoredTimesheets& tables, std::string_view name);
std::vector<TimesheetEmployee> selectEmployees(const StoredTimesheets& tables);
// Removes the employee's hours, then the employee. Id 0 or below throws
// std::invalid_argument "The inspector is assigned in Settings.". An id
// without a row changes nothing.
void deleteEmployee(StoredTimesheets& tables, std::int64_t id);

// Creates the week when it is new, stamps it with the inspector, job and
// customer given, fills every shown person's empty days from the crew
// defaults and returns the sheet: the inspector first (id 0), then the page
// of the employees in id order except any whose name is the inspector's.
// Only the people of the sheet are read and filled.
timesheet::Sheet readWeek(StoredTimesheets& tables, const std::string& weekEnding, const std::string& inspector,
                          const std::string& job, const std::string& customer, CrewPage crew = {});
// Day and quarters of stored rows, given as day and quarters texts in turn; a
// later row for a day wins. A stored value out of range or not a number throws
// std::runtime_error "Invalid stored timesheet hours.".
timesheet::WeekQuarters parseStoredQuarters(const std::vector<std::string>& cells);
// One person's day, or without an employee the crew default, which then
// overwrites that day for the inspector and every employee.
void writeDayHours(StoredTimesheets& tables, const std::string& weekEnding, std::int32_t day, std::int32_t quarters,
                   std::optional<std::int64_t> employeeId);
// Leaves a week without a row untouched.
void writeWeekNotes(StoredTimesheets& tables, const std::string& weekEnding, const std::string& notes);

}  // namespace pole
