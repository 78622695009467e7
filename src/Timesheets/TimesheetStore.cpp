// The timesheet tables: the crew, its weeks, default hours and each person's hours.

#include "Timesheets/TimesheetStore.h"

#include "Core/Text.h"
#include "Records/Database.h"
#include "Records/Sql.h"
#include "Timesheets/EmployeeName.h"
#include "Timesheets/WeekEnding.h"

#include <charconv>
#include <stdexcept>

namespace pole {

namespace {

constexpr const char* kInvalidStoredHours = "Invalid stored timesheet hours.";

std::int64_t storedInteger(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) throw std::runtime_error(kInvalidStoredHours);
    return value;
}

bool isBlank(char c) { return c == ' '; }

std::string trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

bool isValidEmployeeName(std::string_view name) {
    if (name.empty() || name.size() > 26) return false;
    bool letter = false;
    for (const char c : name) {
        const bool isLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!isLetter && !isBlank(c)) return false;
        letter = letter || isLetter;
    }
    return letter;
}

void insertEmployee(sqlite3* connection, std::string_view name) {
    if (!isValidEmployeeName(name)) {
        throw std::invalid_argument("Use 1-26 letters and spaces for the employee name.");
    }
    execWithText(connection, "INSERT INTO timesheet_employees(name) VALUES(?)", {trimBlanks(name)});
}

std::vector<TimesheetEmployee> selectEmployees(sqlite3* connection) {
    const auto cells = queryTextRows(connection, "SELECT id,name FROM timesheet_employees ORDER BY id", {}, 2);
    std::vector<TimesheetEmployee> employees;
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
        employees.push_back({std::stoll(cells[i]), cells[i + 1]});
    }
    return employees;
}

void deleteEmployee(sqlite3* connection, std::int64_t id) {
    if (id <= 0) throw std::invalid_argument("The inspector is assigned in Settings.");
    const std::string key = std::to_string(id);
    execWithText(connection, "DELETE FROM timesheet_hours WHERE employee_id=?", {key});
    execWithText(connection, "DELETE FROM timesheet_employees WHERE id=?", {key});
}

timesheet::WeekQuarters parseStoredQuarters(sqlite3* connection, const std::string& sql,
                                            const std::vector<std::string>& parameters) {
    const auto cells = queryTextRows(connection, sql, parameters, 2);
    timesheet::WeekQuarters week;
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
        const std::int64_t day = storedInteger(cells[i]);
        const std::int64_t quarters = storedInteger(cells[i + 1]);
        if (day < 0 || day > 6 || quarters < 0 || quarters > 96) throw std::runtime_error(kInvalidStoredHours);
        week[static_cast<std::size_t>(day)] = static_cast<std::int32_t>(quarters);
    }
    return week;
}

timesheet::Sheet readWeek(sqlite3* connection, const std::string& weekEnding, const std::string& inspector,
                          const std::string& job, const std::string& customer) {
    parseWeekEnding(weekEnding);
    execWithText(connection, "INSERT OR IGNORE INTO timesheet_weeks(ending,inspector,job,customer) VALUES(?,?,?,?)",
                 {weekEnding, inspector, job, customer});
    execWithText(connection, "UPDATE timesheet_weeks SET inspector=?,job=?,customer=? WHERE ending=?",
                 {inspector, job, customer, weekEnding});

    timesheet::Sheet sheet;
    sheet.weekEnding = weekEnding;
    sheet.inspector = inspector;
    sheet.job = job;
    sheet.customer = customer;
    const auto notes = queryTextRows(connection, "SELECT notes FROM timesheet_weeks WHERE ending=?", {weekEnding}, 1);
    if (!notes.empty()) sheet.notes = notes.front();
    sheet.crewDefaults =
        parseStoredQuarters(connection, "SELECT day,quarters FROM timesheet_defaults WHERE ending=?", {weekEnding});

    sheet.rows.push_back({0, inspector, {}});
    const std::string inspectorKey = employeeNameKey(inspector);
    for (auto& employee : selectEmployees(connection)) {
        if (employeeNameKey(employee.name) == inspectorKey) continue;
        sheet.rows.push_back({employee.id, std::move(employee.name), {}});
    }
    for (auto& row : sheet.rows) {
        const std::string id = std::to_string(row.employeeId);
        execWithText(connection,
                     "INSERT OR IGNORE INTO timesheet_hours(ending,employee_id,day,quarters) "
                     "SELECT ending,?,day,quarters FROM timesheet_defaults WHERE ending=?",
                     {id, weekEnding});
        row.quarters = parseStoredQuarters(
            connection, "SELECT day,quarters FROM timesheet_hours WHERE ending=? AND employee_id=?", {weekEnding, id});
    }
    return sheet;
}

void writeHoursRow(sqlite3* connection, const std::string& weekEnding, const std::string& day,
                   const std::string& quarters, std::int64_t employeeId) {
    execWithText(connection, "INSERT OR REPLACE INTO timesheet_hours(ending,employee_id,day,quarters) VALUES(?,?,?,?)",
                 {weekEnding, std::to_string(employeeId), day, quarters});
}

void writeDayHours(sqlite3* connection, const std::string& weekEnding, std::int32_t day, std::int32_t quarters,
                   std::optional<std::int64_t> employeeId) {
    parseWeekEnding(weekEnding);
    // Unsigned, so that a negative day or quarter count is out of range too.
    if (static_cast<std::uint32_t>(day) > 6 || static_cast<std::uint32_t>(quarters) > 96) {
        throw std::invalid_argument("Hours must be 0-24 in quarter-hour increments.");
    }
    const std::string dayText = std::to_string(day);
    const std::string quartersText = std::to_string(quarters);
    if (employeeId) {
        if (*employeeId != 0 &&
            queryTextRows(connection, "SELECT 1 FROM timesheet_employees WHERE id=?", {std::to_string(*employeeId)}, 1)
                .empty()) {
            throw std::invalid_argument("Employee no longer exists.");
        }
        writeHoursRow(connection, weekEnding, dayText, quartersText, *employeeId);
        return;
    }
    execWithText(connection, "INSERT OR REPLACE INTO timesheet_defaults(ending,day,quarters) VALUES(?,?,?)",
                 {weekEnding, dayText, quartersText});
    writeHoursRow(connection, weekEnding, dayText, quartersText, 0);
    for (const auto& employee : selectEmployees(connection)) {
        writeHoursRow(connection, weekEnding, dayText, quartersText, employee.id);
    }
}

void writeWeekNotes(sqlite3* connection, const std::string& weekEnding, const std::string& notes) {
    execWithText(connection, "UPDATE timesheet_weeks SET notes=? WHERE ending=?", {notes, weekEnding});
}

TimesheetStore::TimesheetStore(Database& database) : connection_(database.connection()) {}

void TimesheetStore::addEmployee(const std::string& name) { insertEmployee(connection_, name); }

std::vector<TimesheetEmployee> TimesheetStore::employees() const { return selectEmployees(connection_); }

std::vector<TimesheetEmployee> TimesheetStore::employeesPage(std::size_t first, std::size_t count) const {
    const auto cells =
        queryTextRows(connection_, "SELECT id,name FROM timesheet_employees ORDER BY id LIMIT ? OFFSET ?",
                      {std::to_string(count), std::to_string(first)}, 2);
    std::vector<TimesheetEmployee> employees;
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
        employees.push_back({std::stoll(cells[i]), cells[i + 1]});
    }
    return employees;
}

void TimesheetStore::removeEmployee(std::int64_t id) {
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    deleteEmployee(connection_, id);
    savepoint.commit();
}

timesheet::Sheet TimesheetStore::loadWeek(const std::string& weekEnding, const std::string& inspector,
                                          const std::string& job, const std::string& customer) {
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    timesheet::Sheet sheet = readWeek(connection_, weekEnding, inspector, job, customer);
    savepoint.commit();
    return sheet;
}

void TimesheetStore::setHours(const std::string& weekEnding, std::int32_t day, std::int32_t quarters,
                              std::optional<std::int64_t> employeeId) {
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    writeDayHours(connection_, weekEnding, day, quarters, employeeId);
    savepoint.commit();
}

void TimesheetStore::setWeekNotes(const std::string& weekEnding, const std::string& notes) {
    if (toUtf16(notes).size() >= 256) throw std::invalid_argument("Notes are limited to 255 characters.");
    writeWeekNotes(connection_, weekEnding, notes);
}

void TimesheetStore::clearTimesheets() {
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    exec(connection_, "DELETE FROM timesheet_hours");
    exec(connection_, "DELETE FROM timesheet_defaults");
    exec(connection_, "DELETE FROM timesheet_weeks");
    exec(connection_, "DELETE FROM timesheet_employees");
    savepoint.commit();
}

}  // namespace pole
