#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace pole {

class Database;

// The timesheet tables of the records database (the crew, its weeks, the
// crew's default hours and each person's hours), as they are stored: rows in
// and rows out. Their schema and migration are the records database's, like
// every table of the file; what may be stored and how a week's sheet is made
// of the rows is the timesheet code's. Values go in as texts, which the
// columns' types store as numbers where they are numbers; stored days and
// quarter counts come back as the texts SQLite gives, day and quarters in
// turn, for the caller to check. Failures throw SQLite's message.
class StoredTimesheets {
public:
    explicit StoredTimesheets(Database& database);

    // Runs the work in one savepoint of the records database: all of its
    // writes are kept, or none when it throws.
    void write(const std::function<void()>& work);

    // A name already stored in any letter case fails with SQLite's
    // unique-constraint message.
    void addEmployee(const std::string& name);
    // Id and name of every employee, in id order.
    std::vector<std::pair<std::int64_t, std::string>> employees() const;
    // At most count of them, from the first-th on, in id order.
    std::vector<std::pair<std::int64_t, std::string>> employeesPage(std::size_t first, std::size_t count) const;
    // The same page of the employees whose name, without the blanks around
    // it and ignoring the letter case of A to Z, is not the one given.
    std::vector<std::pair<std::int64_t, std::string>> employeesPageExcept(const std::string& name, std::size_t first,
                                                                          std::size_t count) const;
    bool hasEmployee(std::int64_t id) const;
    // Removes the employee's hours, then the employee.
    void removeEmployee(std::int64_t id);

    // Creates the week when it is new, then stamps it with the inspector,
    // job and customer.
    void stampWeek(const std::string& ending, const std::string& inspector, const std::string& job,
                   const std::string& customer);
    // The week's notes; nothing when the week has no row.
    std::vector<std::string> weekNotes(const std::string& ending) const;
    // Leaves a week without a row untouched.
    void setWeekNotes(const std::string& ending, const std::string& notes);

    // The crew's default days of the week, day and quarters in turn.
    std::vector<std::string> crewDefaults(const std::string& ending) const;
    void setCrewDefault(const std::string& ending, const std::string& day, const std::string& quarters);
    // One person's days (the inspector is id 0), day and quarters in turn.
    std::vector<std::string> hours(const std::string& ending, std::int64_t employeeId) const;
    void setHours(const std::string& ending, std::int64_t employeeId, const std::string& day,
                  const std::string& quarters);
    // The day of every employee (not the inspector), in one statement.
    void setHoursOfEveryEmployee(const std::string& ending, const std::string& day, const std::string& quarters);
    // Copies the crew's defaults into the person's days that have no hours.
    void fillEmptyDaysFromDefaults(const std::string& ending, std::int64_t employeeId);

    // Empties the four tables; employee ids are never used again.
    void clear();

private:
    // Asked of the database on each use: a restore opens the database's file
    // anew, with a connection of its own.
    sqlite3* connection() const;

    Database* database_;
};

}  // namespace pole
