/*
 * Holds the week on the screen and turns the user's actions into store calls. Loads go through
 * show, which reads into a local sheet and replaces the shown one after the read has succeeded.
 * Changes to hours and notes write to the store first and then reload, so the sheet is not edited
 * in place. Crew changes stop after the store call, and their caller has to reload. Hour entry
 * takes two calls: beginHourEntry captures the week, day and person, and finishHourEntry stores
 * the text for exactly those.
 */
#include "Timesheets/TimesheetPageModel.h"

#include "Records/Database.h"
#include "Timesheets/EmployeeName.h"
#include "Timesheets/QuarterHours.h"
#include "Timesheets/WeekChoice.h"
#include "Timesheets/WeekEnding.h"

#include <stdexcept>
#include <utility>

namespace pole::timesheet {

namespace {

std::string currentWeekEnding(std::int32_t today) { return formatIsoDate(weekEndingOf(today)); }

}  // namespace

TimesheetPageModel::TimesheetPageModel(Database& database, Today today, std::string inspector, std::string job,
                                       std::string customer)
    : store_(database),
      today_(std::move(today)),
      inspector_(std::move(inspector)),
      job_(std::move(job)),
      customer_(std::move(customer)) {
    // The load uses the store and the three names, so it has to wait until the members above are
    // initialized.
    show(currentWeekEnding(today_()), 0);
}

void TimesheetPageModel::show(const std::string& weekEnding, std::size_t crewFirst) {
    // One more than a page tells whether another follows; the inspector's row
    // comes before the page.
    Sheet loaded = store_.loadWeek(weekEnding, inspector_, job_, customer_, {crewFirst, kCrewPerPage + 1});
    // A single row is the inspector alone, meaning that the requested page lies past the end of
    // the crew. On the first page that is simply an empty crew, so no second load is made.
    if (loaded.rows.size() <= 1 && crewFirst > 0) {
        crewFirst = 0;
        loaded = store_.loadWeek(weekEnding, inspector_, job_, customer_, {0, kCrewPerPage + 1});
    }
    // A full page is the inspector plus 20 crew, 21 rows. With 45 crew and crewFirst 20 the load
    // returns 22 rows, so more follow and the extra row is dropped.
    const bool more = loaded.rows.size() > kCrewPerPage + 1;
    if (more) loaded.rows.pop_back();
    // The members change together, after the last call that loads, which is what keeps the old
    // page intact on failure.
    sheet_ = std::move(loaded);
    crewFirst_ = crewFirst;
    crewContinues_ = more;
}

std::int32_t TimesheetPageModel::weekEndingDay() const { return parseWeekEnding(sheet_.weekEnding); }

std::pair<std::int32_t, std::int32_t> TimesheetPageModel::choosableDays() const {
    const std::int32_t today = today_();
    return {today - 14, today + 14};
}

void TimesheetPageModel::reload() { show(sheet_.weekEnding, crewFirst_); }

void TimesheetPageModel::showCrewFrom(std::size_t first) { show(sheet_.weekEnding, first); }

void TimesheetPageModel::chooseWeekEnding(std::int32_t day) {
    requireWithinFortnight(day, today_());
    // Loaded aside, so that a week that cannot be loaded leaves the shown one whole.
    show(formatIsoDate(day), crewFirst_);
}

// Passes no page range, unlike show, and works from its own four strings and a store of its own,
// so it does not touch the page model.
Sheet WeekToPrint::read(Database& database) const {
    return TimesheetStore(database).loadWeek(weekEnding, inspector, job, customer);
}

WeekToPrint TimesheetPageModel::weekToPrint() const {
    if (employeeNameKey(sheet_.inspector).empty()) {
        throw std::invalid_argument("Set the Inspector name in Settings first.");
    }
    // Asked afresh, because the day may have changed since the week was chosen.
    const std::int32_t today = today_();
    requireWithinFortnight(parseWeekEnding(sheet_.weekEnding), today);
    return WeekToPrint{sheet_.weekEnding, inspector_, job_, customer_};
}

std::optional<HourEntry> TimesheetPageModel::beginHourEntry(std::int32_t day,
                                                            std::optional<std::int64_t> employeeId) const {
    const WeekQuarters* days = &sheet_.crewDefaults;
    if (employeeId) {
        // Null until a row matches, which tells an unknown employee from one whose day merely has
        // no value.
        days = nullptr;
        for (const EmployeeHours& row : sheet_.rows) {
            if (row.employeeId == *employeeId) days = &row.quarters;
        }
        if (days == nullptr) return std::nullopt;
    }
    // at() throws std::out_of_range for a day outside 0 to 6; a negative day becomes a huge index
    // in the cast and is caught as well.
    const std::optional<std::int32_t> value = days->at(static_cast<std::size_t>(day));
    return HourEntry{sheet_.weekEnding, day, employeeId, value ? formatQuarterHours(*value) : std::string()};
}

void TimesheetPageModel::finishHourEntry(const HourEntry& entry, std::string_view text) {
    const std::optional<std::int32_t> quarters = parseQuarterHours(text);
    if (!quarters) throw std::invalid_argument("Use 0-24 hours in .25, .5 or .75 increments.");
    // Uses the week held in the entry, not the sheet's, so the hours land in the week that was
    // tapped even if another one is shown by now.
    store_.setHours(entry.weekEnding, entry.day, *quarters, entry.employeeId);
    reload();
}

std::vector<TimesheetEmployee> TimesheetPageModel::employees() const { return store_.employees(); }

std::vector<TimesheetEmployee> TimesheetPageModel::employeesPage(std::size_t first, std::size_t count) const {
    return store_.employeesPage(first, count);
}

EmployeeAddition TimesheetPageModel::addEmployee(const std::string& name) {
    const std::string inspectorKey = employeeNameKey(sheet_.inspector);
    // Without an inspector there is no one to repeat; the name goes to the database's own check.
    if (!inspectorKey.empty() && employeeNameKey(name) == inspectorKey) {
        return EmployeeAddition::InspectorAlreadyIncluded;
    }
    store_.addEmployee(name);
    return EmployeeAddition::Added;
}

void TimesheetPageModel::removeEmployee(std::int64_t id) { store_.removeEmployee(id); }

void TimesheetPageModel::setNotes(const std::string& notes) {
    store_.setWeekNotes(sheet_.weekEnding, notes);
    reload();
}

void TimesheetPageModel::reset() {
    // The view flag is changed last, so it keeps its value when clearing or loading throws.
    store_.clearTimesheets();
    show(currentWeekEnding(today_()), 0);
    adjusting_ = false;
}

}  // namespace pole::timesheet
