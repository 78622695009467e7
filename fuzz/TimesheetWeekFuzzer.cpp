// The stored timesheet rows of a week as the week is read back: the crew,
// the crew defaults and each person's hours, whatever values the tables hold
// (a restored backup may hold anything). Input lines: the week ending first,
// then "e,<name>" for an employee, "d,<day>,<quarters>" for a crew default
// and "h,<employee id>,<day>,<quarters>" for a person's day; the values are
// stored as the text given. Reading the week throws a sentence or gives
// hours within a day.
#include "Records/Database.h"
#include "Records/Sql.h"
#include "Records/StoredTimesheets.h"
#include "Timesheets/TimesheetStore.h"

#include "FuzzSupport.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

pole::Database& database() {
    static const std::unique_ptr<pole::Database> opened = [] {
        const std::filesystem::path file = pole::fuzz::scratchPath("timesheet-week.sqlite3");
        std::filesystem::remove(file);
        return std::make_unique<pole::Database>(file, "Ann Lee", "Eastern Standard Time", false);
    }();
    return *opened;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
        fields.push_back(line.substr(start, comma - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

void store(sqlite3* connection, const std::string& sql, const std::vector<std::string>& values) {
    try {
        pole::execWithText(connection, sql, values);
    } catch (const std::exception&) {
        // A row the tables refuse is no row.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string text = fuzz::inputText(data, size);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    sqlite3* connection = database().connection();
    exec(connection, "SAVEPOINT fuzz");
    const std::string ending = lines.front();
    store(connection, "INSERT OR IGNORE INTO timesheet_weeks(ending,inspector,job,customer) VALUES(?,'','','')",
          {ending});
    for (std::size_t i = 1; i < lines.size() && i < 200; ++i) {
        const std::vector<std::string> f = split(lines[i]);
        if (f[0] == "e" && f.size() == 2) {
            store(connection, "INSERT INTO timesheet_employees(name) VALUES(?)", {f[1]});
        } else if (f[0] == "d" && f.size() == 3) {
            store(connection, "INSERT INTO timesheet_defaults(ending,day,quarters) VALUES(?,?,?)",
                  {ending, f[1], f[2]});
        } else if (f[0] == "h" && f.size() == 4) {
            store(connection, "INSERT INTO timesheet_hours(ending,employee_id,day,quarters) VALUES(?,?,?,?)",
                  {ending, f[1], f[2], f[3]});
        }
    }
    try {
        StoredTimesheets tables(database());
        const timesheet::Sheet sheet = readWeek(tables, ending, "Ann Lee", "J-1", "North Ridge");
        FUZZ_CHECK(!sheet.rows.empty() && sheet.rows.front().employeeId == 0);
        for (const timesheet::EmployeeHours& row : sheet.rows) {
            for (const auto& quarters : row.quarters) FUZZ_CHECK(!quarters || (*quarters >= 0 && *quarters <= 96));
        }
    } catch (const std::exception& error) {
        FUZZ_CHECK(*error.what() != '\0');
    }
    exec(connection, "ROLLBACK TO fuzz");
    exec(connection, "RELEASE fuzz");
    return 0;
}
