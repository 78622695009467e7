#pragma once

#include "Timesheets/Sheet.h"
#include "Timesheets/TimesheetStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {
class Database;
}

namespace pole::timesheet {

// One day's hour entry, taken when the day is tapped: whose day it is, the
// week it belongs to and the text the hour prompt opens with.
struct HourEntry {
    std::string weekEnding;
    std::int32_t day = 0;                    // 0 Sunday to 6 Saturday
    std::optional<std::int64_t> employeeId;  // none: the crew default of the day
    std::string currentText;                 // empty for a day without a value
};

// The crew is shown a page at a time, on the screen and in the Employees
// dialog alike: a crew restored from elsewhere may be far longer than anyone
// scrolls through, and only what is shown is read.
constexpr std::size_t kCrewPerPage = 20;

// The week GENERATE prints, named but not yet read: with a large crew the
// read takes long enough that it belongs on a worker thread, away from the
// window's.
struct WeekToPrint {
    std::string weekEnding;
    std::string inspector;
    std::string job;
    std::string customer;

    // The week with the whole crew, not only the page on the screen. Runs on
    // any one thread while nothing else uses the database.
    Sheet read(Database& database) const;
};

enum class EmployeeAddition {
    Added,
    InspectorAlreadyIncluded,  // the name is the inspector's, who is always the first row
};

// Everything the timesheet screen shows and changes, apart from the screen:
// the shown week of the inspector, job and customer given at construction,
// the view (normal or adjusting), the week choice, hour entry, the crew, the
// notes and the reset. The sheet holds the inspector and one page of the
// crew (kCrewPerPage of them from crewFirst() on); the first page at
// construction and after a reset, the same page after every other load.
// Every change but those of the crew reloads the week from the database, so
// the sheet is what is stored; the crew dialog reloads
// after each of its changes, where a failure of the reload is told apart from a
// refused name. Refusals of the user's input throw
// std::invalid_argument with the sentence to show; other failures
// std::runtime_error. A failed change leaves the sheet as it was.
class TimesheetPageModel {
public:
    // Today's day number in the inspection time zone; may throw.
    using Today = std::function<std::int32_t()>;

    // Loads (creating it on first use) the week ending on the Saturday of the
    // week that holds today. Throws the failures of today and of the load.
    TimesheetPageModel(Database& database, Today today, std::string inspector, std::string job, std::string customer);

    const Sheet& sheet() const noexcept { return sheet_; }
    bool adjusting() const noexcept { return adjusting_; }
    void setAdjusting(bool adjusting) noexcept { adjusting_ = adjusting; }

    // The day number of the shown week's ending.
    std::int32_t weekEndingDay() const;
    // The first and last day the week-ending picker offers: today - 14 and
    // today + 14.
    std::pair<std::int32_t, std::int32_t> choosableDays() const;

    void reload();

    // Where the sheet's page of the crew begins among the crew listed after
    // the inspector (from 0), and whether more of the crew follow it.
    std::size_t crewFirst() const noexcept { return crewFirst_; }
    bool crewContinues() const noexcept { return crewContinues_; }
    // Reloads the week with the page of the crew that begins at first. A
    // page past the end of the crew (it has shrunk) shows the first page.
    void showCrewFrom(std::size_t first);

    // The picked day, whatever its weekday, becomes the week ending. Outside
    // today +- 14 days: "Choose a date within 14 days of today." and the week
    // stays.
    void chooseWeekEnding(std::int32_t day);

    // The shown week to print, for reading with the whole crew. Refuses an
    // inspector name that is empty or only spaces ("Set the Inspector name in
    // Settings first.") and a week ending that today has left more than 14
    // days behind, or that lies more than 14 days ahead ("Choose a date
    // within 14 days of today."). Reads nothing.
    WeekToPrint weekToPrint() const;

    // The entry for a day of the crew default (no employee) or of a row of the
    // sheet; none when no row of the shown page has the employee id.
    std::optional<HourEntry> beginHourEntry(std::int32_t day, std::optional<std::int64_t> employeeId) const;
    // Stores the hours text the user accepted for the entry. A text that is
    // not 0-24 hours in quarters: "Use 0-24 hours in .25, .5 or .75
    // increments." and nothing is stored. A crew day sets that day for
    // everyone; a person's day only theirs.
    void finishHourEntry(const HourEntry& entry, std::string_view text);

    std::vector<TimesheetEmployee> employees() const;
    std::vector<TimesheetEmployee> employeesPage(std::size_t first, std::size_t count) const;
    // Adds a crew member. The inspector's own name (ignoring surrounding spaces
    // and letter case) is not added; the database refuses names other than 1-26
    // letters and spaces ("Use 1-26 letters and spaces for the employee name.")
    // and a name already listed in any letter case (its uniqueness failure).
    // Whether a typed name may be offered at all is isValidEmployeeName. The
    // sheet is not reloaded.
    EmployeeAddition addEmployee(const std::string& name);
    // Removes the crew member and their hours of every week. The sheet is not
    // reloaded.
    void removeEmployee(std::int64_t id);

    // Replaces the shown week's notes; "Notes are limited to 255 characters."
    // from 256 UTF-16 code units on.
    void setNotes(const std::string& notes);

    // Deletes every stored week, crew member, hour and note, then shows the
    // current week in the normal view. What was cleared stays cleared when a
    // later step fails.
    void reset();

private:
    // Loads the week with the page of the crew from crewFirst on and shows
    // it; a failure leaves the shown sheet and page as they were.
    void show(const std::string& weekEnding, std::size_t crewFirst);

    TimesheetStore store_;
    Today today_;
    std::string inspector_;
    std::string job_;
    std::string customer_;
    Sheet sheet_;
    std::size_t crewFirst_ = 0;
    bool crewContinues_ = false;
    bool adjusting_ = false;
};

}  // namespace pole::timesheet
