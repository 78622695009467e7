// The timesheet tables: the crew, its weeks, default hours and each person's hours.

#include "Timesheets/TimesheetStore.h"

#include "Core/Text.h"
#include "Timesheets/WeekEnding.h"

#include <charconv>
#include <stdexcept>

namespace pole {

namespace {

constexpr const char* kInvalidStoredHours = "Invalid stored timesheet hours.";

// Turns one stored cell into a number and accepts it only when the whole text is consumed, so "12
// " and "1.5" fail like an empty cell; a number too large for 64 bits fails through the error
// code.
std::int64_t storedInteger(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) throw std::runtime_error(kInvalidStoredHours);
    return value;
}

bool isBlank(char c) { return c == ' '; }

// Only the ends are trimmed: "  Ann Lee " becomes "Ann Lee", with the inner blank kept.
std::string trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

bool isValidEmployeeName(std::string_view name) {
    // The length is taken before any trimming, so 26 letters followed by one blank are refused.
    if (name.empty() || name.size() > 26) return false;
    bool letter = false;
    for (const char c : name) {
        const bool isLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!isLetter && !isBlank(c)) return false;
        letter = letter || isLetter;
    }
    // A name of blanks alone passes the loop and is refused here, which means insertEmployee never
    // stores an empty name after trimming.
    return letter;
}

void insertEmployee(StoredTimesheets& tables, std::string_view name) {
    if (!isValidEmployeeName(name)) {
        throw std::invalid_argument("Use 1-26 letters and spaces for the employee name.");
    }
    tables.addEmployee(trimBlanks(name));
}

std::vector<TimesheetEmployee> selectEmployees(const StoredTimesheets& tables) {
    std::vector<TimesheetEmployee> employees;
    for (auto& [id, name] : tables.employees()) employees.push_back({id, std::move(name)});
    return employees;
}

void deleteEmployee(StoredTimesheets& tables, std::int64_t id) {
    // Id 0 stands for the inspector, who has no employee row, so the request is refused before a
    // table is touched.
    if (id <= 0) throw std::invalid_argument("The inspector is assigned in Settings.");
    tables.removeEmployee(id);
}

timesheet::WeekQuarters parseStoredQuarters(const std::vector<std::string>& cells) {
    timesheet::WeekQuarters week;
    // Cells are read in pairs: {"1", "32"} gives Monday 32 quarters, which is 8 hours. Comparing i
    // + 1 with the size keeps the second read in bounds, also for an empty list, where size() - 1
    // would wrap around.
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
        const std::int64_t day = storedInteger(cells[i]);
        const std::int64_t quarters = storedInteger(cells[i + 1]);
        // The range test has to come before the cast below, because a negative day would turn into
        // a huge index.
        if (day < 0 || day > 6 || quarters < 0 || quarters > 96) throw std::runtime_error(kInvalidStoredHours);
        week[static_cast<std::size_t>(day)] = static_cast<std::int32_t>(quarters);
    }
    return week;
}

timesheet::Sheet readWeek(StoredTimesheets& tables, const std::string& weekEnding, const std::string& inspector,
                          const std::string& job, const std::string& customer, CrewPage crew) {
    // Called only for its exception: a malformed date must stop here, before stampWeek writes a
    // row under it.
    parseWeekEnding(weekEnding);
    tables.stampWeek(weekEnding, inspector, job, customer);

    timesheet::Sheet sheet;
    sheet.weekEnding = weekEnding;
    sheet.inspector = inspector;
    sheet.job = job;
    sheet.customer = customer;
    const auto notes = tables.weekNotes(weekEnding);
    if (!notes.empty()) sheet.notes = notes.front();
    sheet.crewDefaults = parseStoredQuarters(tables.crewDefaults(weekEnding));

    // The inspector is added outside the page, so a crew.count of 10 can give eleven rows.
    sheet.rows.push_back({0, inspector, {}});
    // The inspector's namesake is left out by the query, so that the page
    // counts only the people listed.
    for (auto& [id, name] : tables.employeesPageExcept(inspector, crew.first, crew.count)) {
        sheet.rows.push_back({id, std::move(name), {}});
    }
    for (auto& row : sheet.rows) {
        // Filling comes before reading, so the quarters returned already include the defaults just
        // written for this person.
        tables.fillEmptyDaysFromDefaults(weekEnding, row.employeeId);
        row.quarters = parseStoredQuarters(tables.hours(weekEnding, row.employeeId));
    }
    return sheet;
}

void writeDayHours(StoredTimesheets& tables, const std::string& weekEnding, std::int32_t day, std::int32_t quarters,
                   std::optional<std::int64_t> employeeId) {
    parseWeekEnding(weekEnding);
    // Unsigned, so that a negative day or quarter count is out of range too.
    if (static_cast<std::uint32_t>(day) > 6 || static_cast<std::uint32_t>(quarters) > 96) {
        throw std::invalid_argument("Hours must be 0-24 in quarter-hour increments.");
    }
    const std::string dayText = std::to_string(day);
    const std::string quartersText = std::to_string(quarters);
    if (employeeId) {
        // The inspector's id 0 skips the lookup, since it has no row to find.
        if (*employeeId != 0 && !tables.hasEmployee(*employeeId)) {
            throw std::invalid_argument("Employee no longer exists.");
        }
        tables.setHours(weekEnding, *employeeId, dayText, quartersText);
        return;
    }
    // The default alone would reach only days still empty when a week is loaded. The next two
    // calls therefore overwrite the day for people who already have hours, with the inspector
    // written separately under id 0.
    tables.setCrewDefault(weekEnding, dayText, quartersText);
    tables.setHours(weekEnding, 0, dayText, quartersText);
    tables.setHoursOfEveryEmployee(weekEnding, dayText, quartersText);
}

void writeWeekNotes(StoredTimesheets& tables, const std::string& weekEnding, const std::string& notes) {
    tables.setWeekNotes(weekEnding, notes);
}

TimesheetStore::TimesheetStore(Database& database) : tables_(database) {}

// Makes a single table call once the name is accepted, so it needs no enclosing write as
// removeEmployee does.
void TimesheetStore::addEmployee(const std::string& name) { insertEmployee(tables_, name); }

std::vector<TimesheetEmployee> TimesheetStore::employees() const { return selectEmployees(tables_); }

std::vector<TimesheetEmployee> TimesheetStore::employeesPage(std::size_t first, std::size_t count) const {
    std::vector<TimesheetEmployee> employees;
    for (auto& [id, name] : tables_.employeesPage(first, count)) employees.push_back({id, std::move(name)});
    return employees;
}

void TimesheetStore::removeEmployee(std::int64_t id) {
    tables_.write([&] { deleteEmployee(tables_, id); });
}

timesheet::Sheet TimesheetStore::loadWeek(const std::string& weekEnding, const std::string& inspector,
                                          const std::string& job, const std::string& customer, CrewPage crew) {
    timesheet::Sheet sheet;
    // Loading is also a write, because it stamps the week and fills empty days; these steps and
    // the reads between them run as one unit.
    tables_.write([&] { sheet = readWeek(tables_, weekEnding, inspector, job, customer, crew); });
    return sheet;
}

void TimesheetStore::setHours(const std::string& weekEnding, std::int32_t day, std::int32_t quarters,
                              std::optional<std::int64_t> employeeId) {
    tables_.write([&] { writeDayHours(tables_, weekEnding, day, quarters, employeeId); });
}

void TimesheetStore::setWeekNotes(const std::string& weekEnding, const std::string& notes) {
    // The limit counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // uses two of the 255.
    if (toUtf16(notes).size() >= 256) throw std::invalid_argument("Notes are limited to 255 characters.");
    writeWeekNotes(tables_, weekEnding, notes);
}

void TimesheetStore::clearTimesheets() { tables_.clear(); }

}  // namespace pole
