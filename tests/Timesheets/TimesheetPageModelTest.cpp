// The timesheet screen's rules on a real records database, with today set by the test.
#include "Timesheets/TimesheetPageModel.h"

#include "Records/Database.h"
#include "Timesheets/QuarterHours.h"
#include "Timesheets/TimesheetStore.h"
#include "Timesheets/WeekEnding.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::timesheet {
namespace {

using test::messageOf;

// Both refusals are compared word for word with the exception's text, so rewording them in the
// model breaks these tests.
constexpr const char* kRangeRefusal = "Choose a date within 14 days of today.";
constexpr const char* kHoursRefusal = "Use 0-24 hours in .25, .5 or .75 increments.";

// Builds an expected week from pairs of day index and quarters. In a week that ends on Saturday,
// index 0 is Sunday and 1 is Monday. Days left out stay empty, which is not the same as a day
// holding 0.
WeekQuarters days(std::initializer_list<std::pair<int, int>> values) {
    WeekQuarters week;
    for (const auto& [day, quarters] : values) week[static_cast<std::size_t>(day)] = quarters;
    return week;
}

// Every test gets its own temporary database. The members depend on their order: the database is
// opened inside dir, and the store works on that database. Tests use sheets to change or read the
// crew without going through the model.
class TimesheetModel : public ::testing::Test {
protected:
    // Wednesday 2026-06-10 unless a test moves it.
    std::int32_t today = parseWeekEnding("2026-06-10");
    test::TempDir dir;
    Database db{dir / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false};
    TimesheetStore sheets{db};

    // The model gets a function for today, not a date, so a test that changes the today member
    // also moves the day for a model already open. The function captures the fixture, so the model
    // must not outlive it. A second call opens another model on the same stored data, which is how
    // tests check what was saved.
    std::unique_ptr<TimesheetPageModel> open(const std::string& inspector = "Ann Lee") {
        return std::make_unique<TimesheetPageModel>(
            db, [this] { return today; }, inspector, "J-7", "Delvaro");
    }
    // Keeps the order of the rows on the sheet, where the inspector comes first and the crew
    // follows.
    std::vector<std::string> names(const TimesheetPageModel& model) const {
        std::vector<std::string> out;
        for (const EmployeeHours& row : model.sheet().rows) out.push_back(row.name);
        return out;
    }
};

// Weeks end on Saturday here: Saturday June 6 closes its own week, while Sunday June 7 already
// belongs to the one ending June 13. With no crew stored, the sheet still has one row, the
// inspector, under employee id 0.
TEST_F(TimesheetModel, OpensTheWeekThatHoldsToday) {
    const struct {
        const char* today;
        const char* weekEnding;
    } cases[] = {{"2026-06-06", "2026-06-06"}, {"2026-06-07", "2026-06-13"}, {"2026-06-10", "2026-06-13"}};
    for (const auto& c : cases) {
        today = parseWeekEnding(c.today);
        const auto model = open();
        EXPECT_EQ(model->sheet().weekEnding, c.weekEnding) << c.today;
        EXPECT_EQ(model->sheet().job, "J-7");
        EXPECT_EQ(model->sheet().customer, "Delvaro");
        EXPECT_FALSE(model->adjusting());
        ASSERT_EQ(model->sheet().rows.size(), 1u);
        EXPECT_EQ(model->sheet().rows[0].employeeId, 0);
        EXPECT_EQ(model->sheet().rows[0].name, "Ann Lee");
    }
    // The last case left today at June 10, so the choosable days run from May 27 to June 24, both
    // ends included.
    const auto model = open();
    EXPECT_EQ(model->choosableDays(), std::make_pair(today - 14, today + 14));
    EXPECT_EQ(model->weekEndingDay(), parseWeekEnding("2026-06-13"));
}

// The constructor asks for today to find its week, so an exception from that function comes out of
// the constructor with its text unchanged.
TEST_F(TimesheetModel, ATodayThatFailsFailsTheScreen) {
    const auto failing = []() -> std::int32_t { throw std::runtime_error("Select a supported US time zone."); };
    EXPECT_EQ(messageOf([&] { TimesheetPageModel(db, failing, "Ann Lee", "J", "C"); }),
              "Select a supported US time zone.");
}

// A chosen day is taken as the week ending itself and is not moved to a Saturday: offset 0 gives
// Wednesday June 10. The limits are inclusive, so 14 days either way is accepted and 15 is
// refused.
TEST_F(TimesheetModel, AnyDayWithinFourteenDaysBecomesTheWeekEnding) {
    const auto model = open();
    model->setAdjusting(true);
    const struct {
        std::int32_t offset;
        const char* weekEnding;  // none: refused, the week stays
    } cases[] = {{-15, nullptr},     {-14, "2026-05-27"}, {0, "2026-06-10"},
                 {14, "2026-06-24"}, {15, nullptr},       {3, "2026-06-13"}};
    // The cases share one model, so a refused choice must keep the week of the case before it.
    // Offset 15, for instance, leaves June 24 from offset 14 in place.
    for (const auto& c : cases) {
        const std::string before = model->sheet().weekEnding;
        const std::string message = messageOf([&] { model->chooseWeekEnding(today + c.offset); });
        EXPECT_EQ(message, c.weekEnding ? "(no exception)" : kRangeRefusal) << c.offset;
        EXPECT_EQ(model->sheet().weekEnding, c.weekEnding ? c.weekEnding : before) << c.offset;
    }
    // messageOf compares just the text, so the exception's type is checked separately.
    EXPECT_THROW(model->chooseWeekEnding(today - 15), std::invalid_argument);
    EXPECT_TRUE(model->adjusting()) << "the view stays";
}

// A screen without an inspector name still opens, and the refusal comes when printing is asked
// for. A name of nothing but spaces counts as missing.
TEST_F(TimesheetModel, PrintingNeedsAnInspectorAndAWeekStillWithinReach) {
    EXPECT_EQ(messageOf([&] { open("   ")->weekToPrint(); }), "Set the Inspector name in Settings first.");
    EXPECT_EQ(messageOf([&] { open("")->weekToPrint(); }), "Set the Inspector name in Settings first.");

    const auto model = open();
    model->chooseWeekEnding(today - 14);
    model->setNotes("wet");
    // weekToPrint checks the name and the date, and the sheet itself is then read from the
    // database. The notes therefore have to be stored by the time of the read.
    const Sheet printed = model->weekToPrint().read(db);
    EXPECT_EQ(printed.weekEnding, "2026-05-27");
    EXPECT_EQ(printed.notes, "wet");
    // A day later the chosen week has slipped out of reach.
    ++today;
    // The range is checked again at printing, against the new today: May 27 was 14 days before
    // June 10 but is 15 days before June 11.
    EXPECT_EQ(messageOf([&] { model->weekToPrint(); }), kRangeRefusal);
}

// Hour entry takes two steps: beginHourEntry returns the day's current text, and finishHourEntry
// takes that entry back with the new text. Without an employee id the entry is for the crew's day,
// with an id it is for one person.
TEST_F(TimesheetModel, HourEntryOpensWithTheDaysTextAndStoresOnlyQuarterHours) {
    sheets.addEmployee("Carl Diaz");
    const auto model = open();
    model->reload();
    const std::int64_t carl = model->sheet().rows.at(1).employeeId;

    // The crew's Monday.
    auto crew = model->beginHourEntry(1, std::nullopt);
    ASSERT_TRUE(crew);
    EXPECT_EQ(crew->currentText, "");
    model->finishHourEntry(*crew, "8.5");
    EXPECT_EQ(model->sheet().crewDefaults, days({{1, 34}}));
    EXPECT_EQ(model->beginHourEntry(1, std::nullopt)->currentText, "8.5");
    // The crew's entry was also written to Carl's own day, so his entry opens with the same text.
    EXPECT_EQ(model->beginHourEntry(1, carl)->currentText, "8.5");

    // Refused texts store nothing.
    for (const char* text : {"", "8.", "8.3", "24.25", "25", "abc"}) {
        // The refused texts go to Tuesday, so the check after the loop, which expects Monday's 34
        // alone, would show anything stored by mistake.
        const auto entry = model->beginHourEntry(2, carl);
        EXPECT_EQ(messageOf([&] { model->finishHourEntry(*entry, text); }), kHoursRefusal) << text;
        EXPECT_THROW(model->finishHourEntry(*entry, text), std::invalid_argument);
    }
    EXPECT_EQ(model->sheet().rows.at(1).quarters, days({{1, 34}}));

    // No such row: nothing to enter.
    EXPECT_EQ(model->beginHourEntry(1, 999), std::nullopt);
    EXPECT_THROW(model->beginHourEntry(7, std::nullopt), std::out_of_range);
}

// The last write to a day wins. Carl's 5 hours (20 quarters) give way to the crew's 8 (32), and
// the inspector's later 10 (40) changes neither Carl's row nor the crew's default.
TEST_F(TimesheetModel, CrewDaysOverwriteEveryoneAndPersonalDaysOnlyTheirOwn) {
    sheets.addEmployee("Carl Diaz");
    const auto model = open();
    const std::int64_t carl = model->sheet().rows.at(1).employeeId;

    model->finishHourEntry(*model->beginHourEntry(1, carl), "5");
    model->finishHourEntry(*model->beginHourEntry(1, std::nullopt), "8");
    EXPECT_EQ(model->sheet().rows.at(1).quarters, days({{1, 32}})) << "the crew day replaces Carl's own";

    model->finishHourEntry(*model->beginHourEntry(1, 0), "10");
    EXPECT_EQ(model->sheet().rows.at(0).quarters, days({{1, 40}}));
    EXPECT_EQ(model->sheet().rows.at(1).quarters, days({{1, 32}}));
    EXPECT_EQ(model->sheet().crewDefaults, days({{1, 32}}));

    // An entry begun before the employee was removed elsewhere.
    const auto late = model->beginHourEntry(2, carl);
    sheets.removeEmployee(carl);
    EXPECT_EQ(messageOf([&] { model->finishHourEntry(*late, "4"); }), "Employee no longer exists.");
}

// Names are compared without regard to case or to spaces at either end. A match is reported
// through the return value, not as an exception, and stores nothing.
TEST_F(TimesheetModel, TheInspectorIsNeverAddedAgain) {
    const auto model = open("Ann Lee");
    for (const char* name : {"Ann Lee", "ann lee", "  ANN LEE  ", "Ann Lee "}) {
        EXPECT_EQ(model->addEmployee(name), EmployeeAddition::InspectorAlreadyIncluded) << name;
    }
    EXPECT_TRUE(model->employees().empty());
    // Another spacing inside the name is another name.
    EXPECT_EQ(model->addEmployee("Ann  Lee"), EmployeeAddition::Added);
    EXPECT_EQ(model->employees().size(), 1u);
}

// The cases build on each other in one database: "BO RAY" is refused because "Bo Ray" was added
// first. That refusal is SQLite's own constraint message passed on unchanged, so it depends on the
// table and column names. An accented letter is refused too, so letters here means A to Z in
// either case.
TEST_F(TimesheetModel, CrewNamesAreOneToTwentySixLettersAndSpacesOnceInAnyCase) {
    const auto model = open();
    const struct {
        std::string name;
        const char* refusal;  // none: added
    } cases[] = {
        {"Bo Ray", nullptr},
        {"  Cy Dunn  ", nullptr},  // stored without the spaces around it
        {std::string(26, 'z'), nullptr},
        {std::string(27, 'z'), "Use 1-26 letters and spaces for the employee name."},
        {"", "Use 1-26 letters and spaces for the employee name."},
        {"   ", "Use 1-26 letters and spaces for the employee name."},
        {"R2 D2", "Use 1-26 letters and spaces for the employee name."},
        {"Mary-Jo", "Use 1-26 letters and spaces for the employee name."},
        {"Jos\xC3\xA9", "Use 1-26 letters and spaces for the employee name."},
        {"Tab\tName", "Use 1-26 letters and spaces for the employee name."},
        {"BO RAY", "UNIQUE constraint failed: timesheet_employees.name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { model->addEmployee(c.name); }), c.refusal ? c.refusal : "(no exception)") << c.name;
    }
    std::vector<std::string> stored;
    for (const TimesheetEmployee& employee : model->employees()) stored.push_back(employee.name);
    EXPECT_EQ(stored, (std::vector<std::string>{"Bo Ray", "Cy Dunn", std::string(26, 'z')}));
    // Adding an employee changes the stored crew but not the sheet already loaded, so callers need
    // reload() before the new rows appear.
    EXPECT_EQ(names(*model), std::vector<std::string>{"Ann Lee"}) << "not reloaded by the crew changes";
    model->reload();
    EXPECT_EQ(names(*model), (std::vector<std::string>{"Ann Lee", "Bo Ray", "Cy Dunn", std::string(26, 'z')}));
}

TEST_F(TimesheetModel, ANewCrewMemberStartsWithTheCrewsHoursAndARemovedOneLeavesNoHours) {
    const auto model = open();
    model->finishHourEntry(*model->beginHourEntry(1, std::nullopt), "8");
    model->finishHourEntry(*model->beginHourEntry(3, std::nullopt), "4.75");
    model->addEmployee("Dee Fox");
    model->reload();
    ASSERT_EQ(model->sheet().rows.size(), 2u);
    EXPECT_EQ(model->sheet().rows[1].quarters, days({{1, 32}, {3, 19}}));

    model->removeEmployee(model->sheet().rows[1].employeeId);
    model->reload();
    EXPECT_EQ(names(*model), std::vector<std::string>{"Ann Lee"});
    // Id 0 stands for the inspector's row, which is not a crew member and cannot be removed here.
    EXPECT_EQ(messageOf([&] { model->removeEmployee(0); }), "The inspector is assigned in Settings.");
}

// The screen holds the inspector and one page of the crew; paging, reloads
// and hour entry keep to the page, and the printed week lists everyone.
TEST_F(TimesheetModel, TheSheetHoldsAPageOfTheCrewAndThePrintedWeekEveryone) {
    // Spells the number in letters, since crew names may not hold digits. Adding 100 gives every
    // number three digits, so the names sort in numeric order: 1 becomes 101 and "Crew bab", 45
    // becomes 145 and "Crew bef".
    const auto nameOf = [](int i) {
        std::string name = "Crew ";
        for (const char digit : std::to_string(100 + i)) name += static_cast<char>('a' + (digit - '0'));
        return name;
    };
    for (int i = 1; i <= 45; ++i) sheets.addEmployee(nameOf(i));
    const auto model = open();
    // A page holds 20 crew members and the inspector's row comes on top, so the sheet has 21 rows.
    ASSERT_EQ(model->sheet().rows.size(), kCrewPerPage + 1);
    EXPECT_EQ(model->sheet().rows[1].name, nameOf(1));
    EXPECT_EQ(model->sheet().rows[20].name, nameOf(20));
    EXPECT_EQ(model->crewFirst(), 0u);
    EXPECT_TRUE(model->crewContinues());

    // The position counts crew members from 0, so 40 starts at the 41st. Five are left, and the
    // inspector stays in the first row.
    model->showCrewFrom(40);
    EXPECT_EQ(names(*model),
              (std::vector<std::string>{"Ann Lee", nameOf(41), nameOf(42), nameOf(43), nameOf(44), nameOf(45)}));
    EXPECT_FALSE(model->crewContinues());
    // Only the people of the page can be entered.
    const std::int64_t last = model->sheet().rows.back().employeeId;
    model->finishHourEntry(*model->beginHourEntry(4, last), "6");
    EXPECT_EQ(model->crewFirst(), 40u) << "the page stays after the entry";
    EXPECT_EQ(model->sheet().rows.back().quarters, days({{4, 24}}));
    // Ids were handed out from 1 in the order of adding, so 6 is a stored employee. The entry is
    // refused because the loaded page does not list them.
    EXPECT_FALSE(model->beginHourEntry(4, std::int64_t{6})) << "someone of the first page";

    const Sheet printed = model->weekToPrint().read(db);
    ASSERT_EQ(printed.rows.size(), 46u);
    EXPECT_EQ(printed.rows[0].name, "Ann Lee");
    EXPECT_EQ(printed.rows[45].name, nameOf(45));
    EXPECT_EQ(printed.rows[45].quarters, days({{4, 24}}));
    EXPECT_EQ(model->sheet().rows.size(), 6u) << "printing leaves the page shown";

    // A crew that shrank below the page shows its first page again.
    for (int id = 21; id <= 45; ++id) model->removeEmployee(id);
    model->reload();
    EXPECT_EQ(model->crewFirst(), 0u);
    EXPECT_EQ(model->sheet().rows.size(), 21u);
    EXPECT_FALSE(model->crewContinues());
}

TEST_F(TimesheetModel, NotesAreStoredWithTheWeekUpTo255Characters) {
    const auto model = open();
    model->setNotes("line one\nline two");
    EXPECT_EQ(model->sheet().notes, "line one\nline two");
    // A newly opened model has to read the notes from the database, which shows they were saved
    // and not just held by the first model.
    EXPECT_EQ(open()->sheet().notes, "line one\nline two") << "stored";

    // 255 UTF-16 units: two-unit characters count twice.
    const std::string longest = std::string(253, 'n') + "\xF0\x9F\x98\x80";
    model->setNotes(longest);
    EXPECT_EQ(model->sheet().notes, longest);
    EXPECT_EQ(messageOf([&] { model->setNotes(longest + "n"); }), "Notes are limited to 255 characters.");
    EXPECT_EQ(model->sheet().notes, longest);

    model->setNotes("");
    EXPECT_EQ(open()->sheet().notes, "");
}

// Two weeks are filled, one with crew hours and one with the inspector's own, to show that reset
// reaches beyond the week on screen. The inspection record shares the database and has to survive.
TEST_F(TimesheetModel, ResetClearsEveryWeekAndReturnsToTheCurrentWeekInTheNormalView) {
    const Inspection record = db.createInspection(std::nullopt);
    sheets.addEmployee("Bo Ray");
    const auto model = open();
    model->finishHourEntry(*model->beginHourEntry(2, std::nullopt), "8");
    model->setNotes("this week");
    model->chooseWeekEnding(today - 10);
    model->finishHourEntry(*model->beginHourEntry(4, 0), "6");
    model->setNotes("a past week");
    model->setAdjusting(true);

    model->reset();
    EXPECT_FALSE(model->adjusting());
    EXPECT_EQ(model->sheet().weekEnding, "2026-06-13");
    EXPECT_EQ(model->sheet().notes, "");
    EXPECT_EQ(model->sheet().crewDefaults, WeekQuarters{});
    ASSERT_EQ(model->sheet().rows.size(), 1u);
    EXPECT_EQ(model->sheet().rows[0].name, "Ann Lee");
    EXPECT_EQ(model->sheet().rows[0].quarters, WeekQuarters{});
    EXPECT_TRUE(model->employees().empty());
    // The week on screen after the reset is the current one, so the past week must be chosen again
    // to see that its notes and hours are gone.
    model->chooseWeekEnding(today - 10);
    EXPECT_EQ(model->sheet().notes, "") << "the past week is gone too";
    EXPECT_EQ(model->sheet().rows[0].quarters, WeekQuarters{});
    EXPECT_EQ(db.loadInspection(record.id).id, record.id) << "records are kept";
}

// Reset clears the stored timesheets before it asks for today. When that question fails, the
// exception reaches the caller and the clearing is not rolled back.
TEST_F(TimesheetModel, AResetWhoseTodayFailsKeepsWhatItCleared) {
    sheets.addEmployee("Bo Ray");
    // The flag is captured by reference and set after construction, because the constructor asks
    // for today as well and would fail first.
    bool broken = false;
    TimesheetPageModel model(
        db,
        [&]() -> std::int32_t {
            if (broken) throw std::runtime_error("Select a supported US time zone.");
            return today;
        },
        "Ann Lee", "J", "C");
    broken = true;
    EXPECT_EQ(messageOf([&] { model.reset(); }), "Select a supported US time zone.");
    EXPECT_TRUE(sheets.employees().empty());
}

}  // namespace
}  // namespace pole::timesheet
