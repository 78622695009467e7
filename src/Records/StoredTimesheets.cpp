#include "Records/StoredTimesheets.h"

#include "Records/Database.h"
#include "Records/Sql.h"

#include <algorithm>
#include <limits>

namespace pole {

StoredTimesheets::StoredTimesheets(Database& database) : database_(&database) {}

sqlite3* StoredTimesheets::connection() const { return database_->connection(); }

void StoredTimesheets::write(const std::function<void()>& work) {
    exec(connection(), "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection());
    work();
    savepoint.commit();
}

void StoredTimesheets::addEmployee(const std::string& name) {
    execWithText(connection(), "INSERT INTO timesheet_employees(name) VALUES(?)", {name});
}

namespace {

std::vector<std::pair<std::int64_t, std::string>> idsAndNames(const std::vector<std::string>& cells) {
    std::vector<std::pair<std::int64_t, std::string>> employees;
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) employees.emplace_back(std::stoll(cells[i]), cells[i + 1]);
    return employees;
}

// A count or position as SQLite's LIMIT and OFFSET take it: a larger one than
// a 64-bit signed number holds means no bound at all.
std::string bound(std::size_t value) {
    constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
    return std::to_string(std::min(value, kLargest));
}

}  // namespace

std::vector<std::pair<std::int64_t, std::string>> StoredTimesheets::employeesPage(std::size_t first,
                                                                                  std::size_t count) const {
    return idsAndNames(queryTextRows(connection(),
                                     "SELECT id,name FROM timesheet_employees ORDER BY id LIMIT ? OFFSET ?",
                                     {bound(count), bound(first)}, 2));
}

std::vector<std::pair<std::int64_t, std::string>> StoredTimesheets::employeesPageExcept(const std::string& name,
                                                                                        std::size_t first,
                                                                                        std::size_t count) const {
    // NOCASE folds A to Z only and trim with ' ' takes blanks only: the
    // comparison of names the timesheet code makes.
    return idsAndNames(queryTextRows(connection(),
                                     "SELECT id,name FROM timesheet_employees WHERE trim(name,' ') <> trim(?,' ') "
                                     "COLLATE NOCASE ORDER BY id LIMIT ? OFFSET ?",
                                     {name, bound(count), bound(first)}, 2));
}

std::vector<std::pair<std::int64_t, std::string>> StoredTimesheets::employees() const {
    return idsAndNames(queryTextRows(connection(), "SELECT id,name FROM timesheet_employees ORDER BY id", {}, 2));
}

bool StoredTimesheets::hasEmployee(std::int64_t id) const {
    return !queryTextRows(connection(), "SELECT 1 FROM timesheet_employees WHERE id=?", {std::to_string(id)}, 1)
                .empty();
}

void StoredTimesheets::removeEmployee(std::int64_t id) {
    const std::string key = std::to_string(id);
    execWithText(connection(), "DELETE FROM timesheet_hours WHERE employee_id=?", {key});
    execWithText(connection(), "DELETE FROM timesheet_employees WHERE id=?", {key});
}

void StoredTimesheets::stampWeek(const std::string& ending, const std::string& inspector, const std::string& job,
                                 const std::string& customer) {
    execWithText(connection(), "INSERT OR IGNORE INTO timesheet_weeks(ending,inspector,job,customer) VALUES(?,?,?,?)",
                 {ending, inspector, job, customer});
    execWithText(connection(), "UPDATE timesheet_weeks SET inspector=?,job=?,customer=? WHERE ending=?",
                 {inspector, job, customer, ending});
}

std::vector<std::string> StoredTimesheets::weekNotes(const std::string& ending) const {
    return queryTextRows(connection(), "SELECT notes FROM timesheet_weeks WHERE ending=?", {ending}, 1);
}

void StoredTimesheets::setWeekNotes(const std::string& ending, const std::string& notes) {
    execWithText(connection(), "UPDATE timesheet_weeks SET notes=? WHERE ending=?", {notes, ending});
}

std::vector<std::string> StoredTimesheets::crewDefaults(const std::string& ending) const {
    return queryTextRows(connection(), "SELECT day,quarters FROM timesheet_defaults WHERE ending=?", {ending}, 2);
}

void StoredTimesheets::setCrewDefault(const std::string& ending, const std::string& day, const std::string& quarters) {
    execWithText(connection(), "INSERT OR REPLACE INTO timesheet_defaults(ending,day,quarters) VALUES(?,?,?)",
                 {ending, day, quarters});
}

std::vector<std::string> StoredTimesheets::hours(const std::string& ending, std::int64_t employeeId) const {
    return queryTextRows(connection(), "SELECT day,quarters FROM timesheet_hours WHERE ending=? AND employee_id=?",
                         {ending, std::to_string(employeeId)}, 2);
}

void StoredTimesheets::setHours(const std::string& ending, std::int64_t employeeId, const std::string& day,
                                const std::string& quarters) {
    execWithText(connection(),
                 "INSERT OR REPLACE INTO timesheet_hours(ending,employee_id,day,quarters) VALUES(?,?,?,?)",
                 {ending, std::to_string(employeeId), day, quarters});
}

void StoredTimesheets::setHoursOfEveryEmployee(const std::string& ending, const std::string& day,
                                               const std::string& quarters) {
    execWithText(connection(),
                 "INSERT OR REPLACE INTO timesheet_hours(ending,employee_id,day,quarters) "
                 "SELECT ?,id,?,? FROM timesheet_employees ORDER BY id",
                 {ending, day, quarters});
}

void StoredTimesheets::fillEmptyDaysFromDefaults(const std::string& ending, std::int64_t employeeId) {
    execWithText(connection(),
                 "INSERT OR IGNORE INTO timesheet_hours(ending,employee_id,day,quarters) "
                 "SELECT ending,?,day,quarters FROM timesheet_defaults WHERE ending=?",
                 {std::to_string(employeeId), ending});
}

void StoredTimesheets::clear() {
    write([this] {
        exec(connection(), "DELETE FROM timesheet_hours");
        exec(connection(), "DELETE FROM timesheet_defaults");
        exec(connection(), "DELETE FROM timesheet_weeks");
        exec(connection(), "DELETE FROM timesheet_employees");
    });
}

}  // namespace pole
