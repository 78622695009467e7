/*
 * Runs the timesheet store against a real SQLite file and checks what it returns as well as what
 * it leaves in the tables. Changes go in through the store, while a separate raw connection reads
 * the rows back and plants data the store itself would refuse. Loading a week also writes: it
 * creates or restamps the week and turns crew defaults into stored hours for people whose days are
 * empty. Hours can therefore be set only for a week that has been loaded. Id 0 stands for the
 * inspector, employees count from 1, and hours set without an id apply to the whole crew.
 */
#include "Timesheets/TimesheetStore.h"

#include "Records/Database.h"
#include "Records/SqliteTestSupport.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {
namespace {

using timesheet::WeekQuarters;

// A Saturday. Day 0 of the week is thus the Sunday before, and day 6 is this date.
constexpr const char* kWeek = "2024-06-15";

// The members depend on each other in the order of declaration: the folder, the file in it, the
// database on the file, the store on the database. Destruction runs in reverse, so the database is
// closed before its folder goes.
class TimesheetTables : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path file = dir / "inspections.sqlite3";
    Database db{file, "Ann Lee", "Eastern Standard Time", false};
    TimesheetStore sheets{db};

    // Opens a connection of its own for each call, so it sees only what the store has committed.
    // Columns are joined by '|' and rows by a line break.
    std::string query(const std::string& sql) const { return test::RawConnection(file).query(sql); }
};

// Days that aren't listed stay empty, which differs from 0. The day is used as an index without a
// check, so it must be 0 to 6.
WeekQuarters days(std::initializer_list<std::pair<int, int>> values) {
    WeekQuarters week;
    for (const auto& [day, quarters] : values) week[static_cast<std::size_t>(day)] = quarters;
    return week;
}

TEST_F(TimesheetTables, LoadingCreatesTheWeekAndStampsItWithTheLatestLoad) {
    const auto sheet = sheets.loadWeek(kWeek, "Ann Lee", "J-1", "Delvaro");
    EXPECT_EQ(sheet.weekEnding, kWeek);
    EXPECT_EQ(sheet.notes, "");
    EXPECT_EQ(sheet.crewDefaults, WeekQuarters{});
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0].employeeId, 0);
    EXPECT_EQ(sheet.rows[0].name, "Ann Lee");
    EXPECT_EQ(sheet.rows[0].quarters, WeekQuarters{});

    sheets.setWeekNotes(kWeek, "rain day");
    // Loading the same week under another inspector, job and customer replaces those three but
    // keeps the notes. The query finds a single row, so the week was updated and not added again.
    const auto again = sheets.loadWeek(kWeek, "Bo Ray", "J-2", "Other");
    EXPECT_EQ(again.notes, "rain day");
    EXPECT_EQ(again.rows[0].name, "Bo Ray");
    EXPECT_EQ(query("SELECT * FROM timesheet_weeks"), "2024-06-15|Bo Ray|J-2|Other|rain day");
}

TEST_F(TimesheetTables, CrewDefaultOverwritesEveryoneAndFillsLaterEmployeesEmptyDays) {
    sheets.addEmployee("Carl");
    sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    sheets.setHours(kWeek, 1, 20, 1);             // Carl's own Monday
    sheets.setHours(kWeek, 2, 12, 1);             // Carl's own Tuesday
    sheets.setHours(kWeek, 1, 32, std::nullopt);  // crew Monday: overwrites Carl's
    sheets.setHours(kWeek, 2, 40, 0);             // the inspector's own Tuesday
    // Only the crew call left a default. Hours set for one person, the inspector included, don't
    // become one.
    EXPECT_EQ(query("SELECT day,quarters FROM timesheet_defaults"), "1|32");

    // Dee gets id 2 after Monday's 32 was stored. The next call must replace that default with 8
    // and also insert a row for her where none exists to update.
    sheets.addEmployee("Dee");
    sheets.setHours(kWeek, 1, 8, std::nullopt);  // Dee has no row yet for any day
    sheets.setHours(kWeek, 3, 16, std::nullopt);
    sheets.addEmployee("Eve");
    sheets.setHours(kWeek, 5, 4, std::nullopt);
    // Eve, id 3, was added after the Monday and Wednesday defaults, so before the load she has
    // only Friday's row.
    EXPECT_TRUE(query("SELECT day FROM timesheet_hours WHERE employee_id=3").find('1') == std::string::npos);

    const auto sheet = sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    EXPECT_EQ(sheet.crewDefaults, days({{1, 8}, {3, 16}, {5, 4}}));
    ASSERT_EQ(sheet.rows.size(), 4u);
    EXPECT_EQ(sheet.rows[0].quarters, days({{1, 8}, {2, 40}, {3, 16}, {5, 4}}));
    EXPECT_EQ(sheet.rows[1].name, "Carl");
    // Carl keeps his own 12 on Tuesday because no crew value was ever set for that day, while his
    // 20 on Monday went to 32 and then to 8.
    EXPECT_EQ(sheet.rows[1].quarters, days({{1, 8}, {2, 12}, {3, 16}, {5, 4}}));
    // Dee has no Tuesday: neither the inspector's 40 nor Carl's 12 passes to others.
    EXPECT_EQ(sheet.rows[2].quarters, days({{1, 8}, {3, 16}, {5, 4}}));
    // Eve came after the Monday and Wednesday defaults: the load fills them in.
    EXPECT_EQ(sheet.rows[3].employeeId, 3);
    EXPECT_EQ(sheet.rows[3].quarters, days({{1, 8}, {3, 16}, {5, 4}}));
    EXPECT_EQ(query("SELECT count(*) FROM timesheet_hours WHERE employee_id=3"), "3") << "stored by the load";
}

TEST_F(TimesheetTables, EmployeeNamedLikeTheInspectorIsNotListedTwice) {
    sheets.addEmployee("  ann LEE ");
    sheets.addEmployee("Bob");
    // Outer blanks are trimmed when the name is stored, but its letter case is kept. The
    // comparison with the inspector has to ignore case.
    EXPECT_EQ(query("SELECT id,name FROM timesheet_employees"), "1|ann LEE\n2|Bob");
    sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    // Employee 1 is hidden from the sheet as the inspector's namesake, yet hours can still be set
    // for that id, and the last query shows that they remain stored.
    sheets.setHours(kWeek, 0, 4, 1);
    const auto sheet = sheets.loadWeek(kWeek, " Ann Lee", "J", "C");
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.rows[1].name, "Bob");
    EXPECT_EQ(query("SELECT employee_id,day,quarters FROM timesheet_hours"), "1|0|4");
}

// A page of the crew holds the people after the inspector from its first on,
// in id order, counting only the ones listed: the pages of any size tile the
// whole list. Only the people read get the crew's days.
TEST_F(TimesheetTables, PagesOfTheCrewTileTheListWithoutTheInspector) {
    // With namesakes of the inspector (3 and 5), as a restored table may hold them.
    test::RawConnection(file).run(
        "INSERT INTO timesheet_employees(id,name) VALUES(1,'Bo'),(2,'Cy'),(3,'  ann LEE '),(4,'Di'),(5,'ANN LEE'),"
        "(6,'Ed'),(7,'Flo'),(8,'Gus'),(9,'Ann Leex'),(10,'Hal')");
    // The week must exist before the crew's Tuesday can be set, since hours refer to it.
    sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    sheets.setHours(kWeek, 2, 8, std::nullopt);
    // Removes the crew's rows but leaves the default in place. Any row that reappears must then
    // come from one of the loads below, which shows whom each load read.
    test::RawConnection(file).run("DELETE FROM timesheet_hours WHERE employee_id>0");

    const auto namesOf = [](const timesheet::Sheet& sheet) {
        std::string names;
        for (const auto& row : sheet.rows) names += std::to_string(row.employeeId) + ":" + row.name + " ";
        return names;
    };
    // The page is the position of the first person and how many to take. Three from position 0 are
    // ids 1, 2 and 4: the namesake 3 is passed over without using up a place.
    EXPECT_EQ(namesOf(sheets.loadWeek(kWeek, "Ann Lee", "J", "C", {0, 3})), "0:Ann Lee 1:Bo 2:Cy 4:Di ");
    EXPECT_EQ(query("SELECT DISTINCT employee_id FROM timesheet_hours ORDER BY 1"), "0\n1\n2\n4");
    // Eight people are listed besides the inspector. {3, 3} skips 1, 2 and 4 and gives 6, 7 and 8;
    // {6, 3} finds only 9 and 10; {8, 3} lies past the end and leaves the inspector alone. The
    // default page takes everyone. "Ann Leex" is listed because only the whole name counts as a
    // match.
    const struct {
        CrewPage page;
        const char* names;
    } cases[] = {
        {{3, 3}, "0:Ann Lee 6:Ed 7:Flo 8:Gus "},
        {{6, 3}, "0:Ann Lee 9:Ann Leex 10:Hal "},
        {{8, 3}, "0:Ann Lee "},
        {{1, 1}, "0:Ann Lee 2:Cy "},
        {{0, 0}, "0:Ann Lee "},
        {{}, "0:Ann Lee 1:Bo 2:Cy 4:Di 6:Ed 7:Flo 8:Gus 9:Ann Leex 10:Hal "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        EXPECT_EQ(namesOf(sheets.loadWeek(kWeek, "Ann Lee", "J", "C", c.page)), c.names);
    }
    // Everyone listed has the crew's Tuesday now; the namesakes were never read.
    EXPECT_EQ(query("SELECT group_concat(employee_id) FROM (SELECT employee_id FROM timesheet_hours "
                    "WHERE day=2 AND quarters=8 ORDER BY employee_id)"),
              "0,1,2,4,6,7,8,9,10");
}

TEST_F(TimesheetTables, EmployeeNames) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"Carl", true},
        {"Mary Ann Smith", true},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},    // 26 letters
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZa", false},  // 27
        {"", false},
        {"   ", false},
        {"Ann\tLee", false},
        {"O'Neil", false},
        {"Jo-Ann", false},
        {"Zo\xc3\xab", false},
        {"R2D2", false},
    };
    // The check and addEmployee must agree, so each invalid name is tried on both. Accented
    // letters are refused like digits and punctuation.
    for (const auto& c : cases) {
        EXPECT_EQ(isValidEmployeeName(c.name), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_THAT([&] { sheets.addEmployee(c.name); }, test::ThrowsWithText<std::invalid_argument>(
                                                                 "Use 1-26 letters and spaces for the employee name."));
        }
    }
    sheets.addEmployee(" Carl ");
    // The id is 1 although several names were refused before, so a refused name uses up no id.
    EXPECT_EQ(query("SELECT name FROM timesheet_employees WHERE id=1"), "Carl") << "blanks trimmed";
    // Uniqueness ignores letter case. The constraint in the table enforces it, so its own message
    // comes through.
    EXPECT_THAT([&] { sheets.addEmployee("CARL"); },
                test::ThrowsWithText("UNIQUE constraint failed: timesheet_employees.name"));
    ASSERT_EQ(sheets.employees().size(), 1u);
    EXPECT_EQ(sheets.employees()[0].name, "Carl");
}

TEST_F(TimesheetTables, HoursAndDatesOutOfRangeAreRefused) {
    sheets.addEmployee("Carl");
    sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    // Both ends of the range are accepted: 96 quarters are 24 hours, and 0 is stored as a value.
    // Day 6 is the last valid day.
    sheets.setHours(kWeek, 6, 96, 1);
    sheets.setHours(kWeek, 0, 0, std::nullopt);
    const std::string hours = "Hours must be 0-24 in quarter-hour increments.";
    const struct {
        int day;
        int quarters;
    } refused[] = {{7, 0}, {0, 97}, {-1, 4}, {1, -1}};
    // Each bad pair is tried for one employee and for the whole crew. A day outside 0 to 6 gives
    // the same message as bad hours.
    for (const auto& r : refused) {
        EXPECT_THAT([&] { sheets.setHours(kWeek, r.day, r.quarters, 1); },
                    test::ThrowsWithText<std::invalid_argument>(hours));
        EXPECT_THAT([&] { sheets.setHours(kWeek, r.day, r.quarters, std::nullopt); },
                    test::ThrowsWithText<std::invalid_argument>(hours));
    }
    // The date must be exactly YYYY-MM-DD and exist in the calendar; a missing zero or a trailing
    // blank is enough to refuse it.
    for (const char* date : {"2024-02-30", "2024-6-15", "2024/06/15", "", "2024-06-15 "}) {
        EXPECT_THAT([&] { sheets.loadWeek(date, "A", "J", "C"); },
                    test::ThrowsWithText<std::invalid_argument>("Invalid week ending date."));
        EXPECT_THAT([&] { sheets.setHours(date, 1, 4, 1); },
                    test::ThrowsWithText<std::invalid_argument>("Invalid week ending date."));
    }
    EXPECT_THAT([&] { sheets.setHours(kWeek, 1, 4, 9); },
                test::ThrowsWithText<std::invalid_argument>("Employee no longer exists."));
    // Exactly the rows of the two accepted calls remain, so none of the refused ones wrote
    // anything.
    EXPECT_EQ(query("SELECT employee_id,day,quarters FROM timesheet_hours ORDER BY 1,2"), "0|0|0\n1|0|0\n1|6|96");
    EXPECT_EQ(query("SELECT count(*) FROM timesheet_weeks"), "1");

    // A week that was never loaded cannot take hours, and the crew default
    // written before the failure is rolled back with it.
    EXPECT_THAT([&] { sheets.setHours("2024-06-22", 1, 4, std::nullopt); },
                test::ThrowsWithText("FOREIGN KEY constraint failed"));
    // The one default left is Sunday's 0 from the start of the test.
    EXPECT_EQ(query("SELECT count(*) FROM timesheet_defaults"), "1");
}

TEST_F(TimesheetTables, RemovingAnEmployeeTakesHisHoursWithHim) {
    sheets.addEmployee("Carl");
    sheets.addEmployee("Dee");
    sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    sheets.loadWeek("2024-06-22", "Ann Lee", "J", "C");
    sheets.setHours(kWeek, 1, 4, std::nullopt);
    sheets.setHours("2024-06-22", 2, 8, 1);
    // One row comes from the crew's Monday in the first week, the other from his own Tuesday in
    // the second, so the removal has to reach across weeks.
    EXPECT_EQ(query("SELECT count(*) FROM timesheet_hours WHERE employee_id=1"), "2");

    sheets.removeEmployee(1);
    EXPECT_EQ(query("SELECT count(*) FROM timesheet_hours WHERE employee_id=1"), "0");
    EXPECT_EQ(query("SELECT employee_id,day FROM timesheet_hours ORDER BY 1"), "0|1\n2|1");
    EXPECT_EQ(query("SELECT id,name FROM timesheet_employees"), "2|Dee");
    EXPECT_THAT([&] { sheets.setHours(kWeek, 1, 4, 1); },
                test::ThrowsWithText<std::invalid_argument>("Employee no longer exists."));
    EXPECT_EQ(sheets.loadWeek(kWeek, "Ann Lee", "J", "C").rows.size(), 2u);

    // Ids of 0 and below are refused outright, since the inspector is not a row in the employee
    // table.
    for (std::int64_t id : {0, -3}) {
        EXPECT_THAT([&] { sheets.removeEmployee(id); },
                    test::ThrowsWithText<std::invalid_argument>("The inspector is assigned in Settings."));
    }
    // Removing a positive id that doesn't exist is no error and changes nothing, as the two counts
    // show.
    sheets.removeEmployee(77);
    EXPECT_EQ(query("SELECT count(*) FROM timesheet_employees"), "1");
    EXPECT_EQ(query("SELECT count(*) FROM timesheet_hours"), "2");
}

TEST_F(TimesheetTables, NotesAreCountedInUtf16Units) {
    sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    std::string notes;
    // 127 trees make 254 units, so "x" brings the notes to the limit of 255 and "xy" to 256. In
    // UTF-8 the accepted text has 127 * 4 + 1 = 509 bytes, so a limit on bytes would refuse it.
    for (int i = 0; i < 127; ++i) notes += "\xf0\x9f\x8c\xb2";  // a tree: two UTF-16 units
    sheets.setWeekNotes(kWeek, notes + "x");                    // 255 units
    EXPECT_EQ(sheets.loadWeek(kWeek, "Ann Lee", "J", "C").notes, notes + "x");
    EXPECT_THAT([&] { sheets.setWeekNotes(kWeek, notes + "xy"); },
                test::ThrowsWithText<std::invalid_argument>("Notes are limited to 255 characters."));
    EXPECT_THAT([&] { sheets.setWeekNotes(kWeek, std::string(256, 'a')); },
                test::ThrowsWithText<std::invalid_argument>("Notes are limited to 255 characters."));
    sheets.setWeekNotes(kWeek, "line one\nline two");
    EXPECT_EQ(sheets.loadWeek(kWeek, "Ann Lee", "J", "C").notes, "line one\nline two");
    // Notes for a week that was never loaded are dropped without an exception and create no week,
    // unlike hours, which fail on the foreign key.
    sheets.setWeekNotes("2030-01-05", "nobody reads me");
    EXPECT_EQ(query("SELECT count(*) FROM timesheet_weeks"), "1");
}

TEST_F(TimesheetTables, StoredHoursOutOfRangeAreReported) {
    sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    // employee, day, quarters, written past the table's own checks
    for (const char* values : {"0,7,4", "0,1,97", "0,-1,4", "0,1,'x'", "0,'1x',4"}) {
        // The table is emptied in each round so that the load meets only the one bad row. The
        // values cover a day and a quarter count just past the range, a negative day, and text in
        // place of either number.
        test::RawConnection(file).run(std::string("PRAGMA ignore_check_constraints=ON; DELETE FROM timesheet_hours;"
                                                  "INSERT INTO timesheet_hours(ending,employee_id,day,quarters) "
                                                  "VALUES('2024-06-15',") +
                                      values + ");");
        EXPECT_THAT([&] { sheets.loadWeek(kWeek, "Ann Lee", "J", "C"); },
                    test::ThrowsWithText("Invalid stored timesheet hours."));
    }
}

// Ids 1 and 2 were given out before the clearing, so the next employee gets 3 even though the
// table is empty. An id kept from earlier can't come to mean another person.
TEST_F(TimesheetTables, ClearingEmptiesEveryTableButNeverReusesAnId) {
    sheets.addEmployee("Carl");
    sheets.addEmployee("Dee");
    sheets.loadWeek(kWeek, "Ann Lee", "J", "C");
    sheets.setHours(kWeek, 1, 4, std::nullopt);
    sheets.clearTimesheets();
    for (const char* table : {"timesheet_hours", "timesheet_defaults", "timesheet_weeks", "timesheet_employees"}) {
        EXPECT_EQ(query(std::string("SELECT count(*) FROM ") + table), "0") << table;
    }
    sheets.addEmployee("Carl");
    ASSERT_EQ(sheets.employees().size(), 1u);
    EXPECT_EQ(sheets.employees()[0].id, 3);
}

}  // namespace
}  // namespace pole
