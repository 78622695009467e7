/*
 * Works the timesheet screen through its visible controls and dialogs, then checks both what the
 * page shows and what the timesheet tables hold. Controls are found by accessible name, so the
 * tests also pin down what a screen reader announces. The clock stands still unless a test moves
 * it, and the save picker is replaced by a function that records the question and returns a
 * prepared path. Hours are entered as decimals but stored as quarters, and a crew entry is written
 * as the week's default and for the people as well. Very large crews, filled in by SQL, check that
 * opening the page or the employee list reads a page of people and that printing reads them off
 * the window's thread.
 */
#include "Screens/TimesheetScreen.h"

#include "Core/Files.h"
#include "Records/Database.h"
#include "Timesheets/TimesheetStore.h"
#include "Ui/ContentDialog.h"
#include "Ui/Flyout.h"
#include "Ui/Style.h"
#include "Ui/TouchCalendar.h"
#include "support/CrewReads.h"
#include "support/FixedClock.h"
#include "support/ImagePdf.h"
#include "support/ScreenFixture.h"
#include "support/StatementSteps.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

// What the save picker was asked.
struct Pick {
    QString name;
    QString title;
};

// The timesheet screen on a temporary database, with the inspector Dana
// Reyes, the job J-100 of North Ridge Power and today Wednesday 2026-06-03 in
// the Central zone. The save picker is played by the test.
class TimesheetScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    // Time zone, job and customer are set before a test calls show(), which works out the week
    // from the zone and stores it with the other two. The picker function reads picked when it is
    // called, so a test may set the path just before it presses GENERATE.
    TimesheetScreenTest() : ScreenFixture("Dana Reyes") {
        context.settings().TimeZone = "Central Standard Time";
        context.inspection().header.jobNumber = "J-100";
        context.inspection().header.customer = "North Ridge Power";
        screen.pickPdf = [this](QWidget*, const QString& name, const QString& title) {
            picks.push_back({name, title});
            return picked;
        };
    }
    // Some tests end with dialogs still open. They are closed here, while the screen and the
    // context they belong to still exist, because GoogleTest runs TearDown before it destroys the
    // fixture.
    void TearDown() override { test::closeDialogs(); }

    // Needs a screen that has been shown: page() is null while a show() has not succeeded.
    std::string weekEnding() const { return screen.page()->sheet().weekEnding; }
    QString title() const { return window.windowTitle(); }

    // The page's controls, as a user finds them.
    QDateEdit* picker() const { return field<QDateEdit>("Week Ending"); }
    QWidget* days(const QString& whose) const {
        // Pending events are handled first so that a page just rebuilt is complete.
        // isVisibleTo(page()) asks whether the panel would show with its page, so it does not
        // depend on the window being on screen. A null result is meaningful too: the ADJUST view
        // must have no panel for "Crew".
        QCoreApplication::processEvents();
        for (QWidget* panel : page()->findChildren<QWidget*>()) {
            if (panel->accessibleName() == QStringLiteral("Days of ") + whose && panel->isVisibleTo(page())) {
                return panel;
            }
        }
        return nullptr;
    }
    // The value line under a day of a panel ("" for a day without a value).
    QString dayValue(const QString& whose, const char* day) const {
        // The texts in brackets mark a missing panel or line, so that a failed comparison says
        // which was missing and is not mistaken for a day without a value.
        QWidget* panel = days(whose);
        if (panel == nullptr) return QStringLiteral("(no panel)");
        auto* line = ui::findByAccessibleName<QLabel>(panel, QString::fromUtf8(day) + QStringLiteral(" value"));
        return line != nullptr ? line->text() : QStringLiteral("(no line)");
    }
    // What a screen reader hears of that value line: its name, then its description.
    QString heardDayValue(const QString& whose, const char* day) const {
        QWidget* panel = days(whose);
        if (panel == nullptr) return QStringLiteral("(no panel)");
        auto* line = ui::findByAccessibleName<QLabel>(panel, QString::fromUtf8(day) + QStringLiteral(" value"));
        // The value is carried by the accessible description, not by the name, hence both are
        // read: "Monday value" and "9.5" give "Monday value: 9.5". A line that was not found has
        // no interface and ends in the marker below.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(line);
        if (face == nullptr) return QStringLiteral("(no interface)");
        return face->text(QAccessible::Name) + QStringLiteral(": ") + face->text(QAccessible::Description);
    }
    void tapDay(const QString& whose, const char* day) {
        QWidget* panel = days(whose);
        // Returns from this helper alone, so the printed name tells which panel the calling test
        // was after.
        ASSERT_NE(panel, nullptr) << whose.toStdString();
        test::click(panel, (std::string(day) + " hours").c_str());
    }
    // The texts of the page's lines, in order.
    std::vector<std::string> lines() const {
        // Collects the totals alone, by their common beginning: one for the crew in the normal
        // view, one per person shown in the ADJUST view.
        QCoreApplication::processEvents();
        std::vector<std::string> texts;
        for (QLabel* label : page()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(page()) && label->text().startsWith("Total Hours")) {
                texts.push_back(label->text().toStdString());
            }
        }
        return texts;
    }
    bool hasLine(const QString& text) const {
        // The whole text of one label has to match, line breaks included, as with the job number
        // and customer that share a label.
        QCoreApplication::processEvents();
        for (QLabel* label : page()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(page()) && label->text() == text) return true;
        }
        return false;
    }
    // The accessible names of the page's buttons, in the order they were built.
    std::vector<std::string> buttons() const {
        QCoreApplication::processEvents();
        std::vector<std::string> names;
        for (QAbstractButton* button : page()->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(page())) names.push_back(button->accessibleName().toStdString());
        }
        return names;
    }

    // Whose day panels the page shows, in order.
    std::vector<std::string> people() const {
        // "Days of " has eight characters, so mid(8) leaves the name behind it.
        QCoreApplication::processEvents();
        std::vector<std::string> whose;
        for (QWidget* panel : page()->findChildren<QWidget*>()) {
            if (panel->accessibleName().startsWith("Days of ") && panel->isVisibleTo(page())) {
                whose.push_back(panel->accessibleName().mid(8).toStdString());
            }
        }
        return whose;
    }
    // Fills the crew table as a restored backup may: count employees named
    // "Crew " and their number's seven digits as the letters a to j
    // (1 is "Crew aaaaaab").
    void storeCrewOf(int count) {
        // printf pads the number to seven digits and the nested replaces turn each digit into a
        // letter, since employee names may hold only letters and spaces. Thirty becomes 0000030
        // and then "Crew aaaaada". The equal length keeps alphabetical and numerical order the
        // same. On an empty table the tests also count on the row id being the number, so row 22
        // is "Crew aaaaacc".
        raw().run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(count) +
                  ") INSERT INTO timesheet_employees(name) SELECT 'Crew ' || "
                  "replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(printf('%07d',i),"
                  "'0','a'),'1','b'),'2','c'),'3','d'),'4','e'),'5','f'),'6','g'),'7','h'),'8','i'),'9','j') FROM n");
    }

    // Clears the open keypad "Hours", types there and accepts.
    void keypad(const char* keys) {
        // The keypad opens with the day's present value, so it is cleared before typing. Every
        // character is pressed as the button of that name, the decimal point included.
        ui::ContentDialog* dialog = test::waitForDialog("Hours");
        ASSERT_NE(dialog, nullptr);
        test::click(dialog, "Clear");
        for (const char* key = keys; *key != '\0'; ++key) test::click(dialog, std::string(1, *key).c_str());
        test::answerDialog("Hours", "Accept");
    }
    // The text the open keypad "Hours" shows.
    std::string keypadValue() {
        ui::ContentDialog* dialog = test::waitForDialog("Hours");
        if (dialog == nullptr) return "(no keypad)";
        auto* value = ui::findByAccessibleName<QLabel>(dialog, "Value");
        return value != nullptr ? value->text().toStdString() : "(no value)";
    }
    // The page's message, answered.
    std::string message(const char* title = "Timesheet") {
        // The text is copied before the dialog is answered, because the dialog may be gone
        // afterwards.
        ui::ContentDialog* dialog = test::waitForDialog(title);
        if (dialog == nullptr) return "(no message)";
        const std::string text = test::dialogMessage(dialog);
        test::answerDialog(title, "Dismiss");
        return text;
    }

    // The answer comes back as one text, with columns separated by "|" and rows by a newline, as
    // in "0|1|38\n1|1|38".
    std::string stored(const std::string& sql) const { return raw().query(sql); }
    // A new store over the screen's own database, for preparing or changing rows without going
    // through the page.
    TimesheetStore store() { return TimesheetStore(*context.database()); }

    // 15:00 UTC is 10:00 in the morning in the Central zone, which is five hours behind in June.
    // Declared before the screen, the clock is built before it and destroyed after it.
    test::FixedClock clock{test::utc(2026y / June / 3, 15h)};
    screens::TimesheetScreen screen{context};
    std::vector<Pick> picks;
    // Left empty, it plays a user who cancels the save picker.
    std::optional<fs::path> picked;
};

TEST_F(TimesheetScreenTest, WeekEndsOnTheSaturdayOfTodayInTheInspectionZone) {
    struct Case {
        const char* what;
        system_clock::time_point now;
        const char* zone;
        const char* ending;
    };
    // The zone decides the last two cases. 03:00 UTC on Sunday June 7 is 22:00 on Saturday in
    // Chicago, five hours behind, and 06:00 UTC is 23:00 on Saturday in Los Angeles, seven hours
    // behind. Both therefore still belong to the week ending June 6, while Sunday at 15:00 UTC is
    // Sunday in Chicago too and moves on to June 13.
    for (const Case& c : {
             Case{"a Wednesday", test::utc(2026y / June / 3, 15h), "Central Standard Time", "2026-06-06"},
             Case{"a Saturday is its own week's end", test::utc(2026y / June / 6, 15h), "Central Standard Time",
                  "2026-06-06"},
             Case{"a Sunday begins the next week", test::utc(2026y / June / 7, 15h), "Central Standard Time",
                  "2026-06-13"},
             Case{"Sunday in UTC, Saturday evening in Chicago", test::utc(2026y / June / 7, 3h),
                  "Central Standard Time", "2026-06-06"},
             Case{"Sunday in UTC, Saturday night in Los Angeles", test::utc(2026y / June / 7, 6h),
                  "Pacific Standard Time", "2026-06-06"},
         }) {
        clock.set(c.now);
        context.settings().TimeZone = c.zone;
        // Clock and zone are set first because show() derives the week from them. The five cases
        // leave two stored weeks, four of them sharing June 6, so showing a stored week again does
        // not add a row.
        screen.show();
        ASSERT_NE(screen.page(), nullptr) << c.what;
        EXPECT_EQ(weekEnding(), c.ending) << c.what;
        ASSERT_NE(picker(), nullptr) << c.what;
        EXPECT_EQ(picker()->date().toString(Qt::ISODate).toStdString(), c.ending) << c.what;
    }

    // The week is stored with the inspector, job and customer of the screen.
    EXPECT_EQ(stored("SELECT ending, inspector, job, customer FROM timesheet_weeks ORDER BY ending"),
              "2026-06-06|Dana Reyes|J-100|North Ridge Power\n2026-06-13|Dana Reyes|J-100|North Ridge Power");
    EXPECT_EQ(context.screenKey(), "timesheet");
    EXPECT_EQ(title(), "Orlantic - TIMESHEET");
}

TEST_F(TimesheetScreenTest, NormalViewShowsTheWeekAndItsActionsInOrder) {
    screen.show();
    EXPECT_TRUE(hasLine("Job Number: J-100\nCustomer: North Ridge Power"));
    std::vector<std::string> expected{"Week Ending calendar", "Employees"};
    for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
        expected.push_back(std::string(day) + " hours");
    }
    for (const char* action : {"ADJUST", "NOTES", "GENERATE", "RETURN", "RESET"}) expected.emplace_back(action);
    EXPECT_EQ(buttons(), expected);
    // No crew value yet: empty day lines and a total of 0.
    EXPECT_EQ(dayValue("Crew", "Monday"), "");
    EXPECT_EQ(lines(), std::vector<std::string>{"Total Hours: 0"});
    // The picker offers today - 14 to today + 14.
    EXPECT_EQ(picker()->minimumDate(), QDate(2026, 5, 20));
    EXPECT_EQ(picker()->maximumDate(), QDate(2026, 6, 17));

    // GENERATE is green and RESET red, with white captions.
    const auto fill = [this](const char* name) {
        // Samples the drawn button four pixels in from its left edge at half height, where the
        // fill shows and not the caption.
        QAbstractButton* button = test::button(page(), name);
        return button->grab().toImage().pixelColor(4, button->height() / 2);
    };
    EXPECT_EQ(fill("GENERATE"), QColor(20, 115, 55));
    EXPECT_EQ(fill("RESET"), QColor(190, 0, 0));
    EXPECT_TRUE(screenshot("timesheet-normal.png"));

    test::click(page(), "RETURN");
    EXPECT_EQ(lastVisit(), "home");
}

TEST_F(TimesheetScreenTest, CrewHoursEnteredOnTheKeypadGoToEveryoneAndAdjustedDaysStayApart) {
    // Added before the screen is shown, so the page starts with two people; the first row of the
    // table gives Sam Ortiz the id 1.
    store().addEmployee("Sam Ortiz");
    screen.show();

    // A crew day: the crew default and every person's day.
    tapDay("Crew", "Monday");
    EXPECT_EQ(keypadValue(), "");
    test::screenshotOf(test::waitForDialog("Hours"), "timesheet-hours.png");
    keypad("9.5");
    EXPECT_EQ(dayValue("Crew", "Monday"), "9.5");
    EXPECT_EQ(heardDayValue("Crew", "Monday"), "Monday value: 9.5");
    EXPECT_EQ(lines(), std::vector<std::string>{"Total Hours: 9.5"});
    // Monday is day 1, and 9.5 hours are 9.5 * 4 = 38 quarters.
    EXPECT_EQ(stored("SELECT day, quarters FROM timesheet_defaults"), "1|38");
    // The one entry wrote a row for both people. Id 0 is the inspector, who has no row in
    // timesheet_employees.
    EXPECT_EQ(stored("SELECT employee_id, day, quarters FROM timesheet_hours ORDER BY employee_id"), "0|1|38\n1|1|38");

    // The keypad opens with the day's value; dismissing it changes nothing.
    tapDay("Crew", "Monday");
    EXPECT_EQ(keypadValue(), "9.5");
    test::answerDialog("Hours", "Back");
    EXPECT_EQ(stored("SELECT day, quarters FROM timesheet_defaults"), "1|38");

    // A person's day in the ADJUST view is theirs alone.
    test::click(page(), "ADJUST");
    EXPECT_EQ(title(), "Orlantic - TIMESHEET - ADJUST");
    tapDay("Sam Ortiz", "Monday");
    keypad("5");
    EXPECT_EQ(dayValue("Sam Ortiz", "Monday"), "5");
    EXPECT_EQ(heardDayValue("Sam Ortiz", "Monday"), "Monday value: 5");
    EXPECT_EQ(dayValue("Dana Reyes", "Monday"), "9.5");
    // The inspector's total comes first, as in the list of employees.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Total Hours: 9.5", "Total Hours: 5"}));
    // Sam's 5 hours did not feed back into the default, which still holds the crew's 38 quarters.
    EXPECT_EQ(stored("SELECT day, quarters FROM timesheet_defaults"), "1|38");
    EXPECT_TRUE(screenshot("timesheet-adjust.png"));

    // A crew day entered afterwards overwrites the adjusted one.
    test::click(page(), "RETURN");
    EXPECT_EQ(title(), "Orlantic - TIMESHEET");
    // Entered through the crew's panel, the 8 hours replace Sam's own 5 as well as the inspector's
    // 9.5.
    tapDay("Crew", "Monday");
    keypad("8");
    test::click(page(), "ADJUST");
    EXPECT_EQ(dayValue("Sam Ortiz", "Monday"), "8");
    EXPECT_EQ(dayValue("Dana Reyes", "Monday"), "8");
}

TEST_F(TimesheetScreenTest, AdjustViewHoldsOnePanelPerPersonAndReturns) {
    screen.show();
    test::click(page(), "ADJUST");
    EXPECT_NE(days("Dana Reyes"), nullptr);
    // The crew's common panel is gone in this view, so a tap on a day here can concern just one
    // person.
    EXPECT_EQ(days("Crew"), nullptr);
    std::vector<std::string> expected;
    for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
        expected.push_back(std::string(day) + " hours");
    }
    // The inspector is the only person, so seven day buttons and RETURN are all there is: no week
    // picker and none of the normal view's actions.
    expected.emplace_back("RETURN");
    EXPECT_EQ(buttons(), expected);
    EXPECT_EQ(picker(), nullptr);
    test::click(page(), "RETURN");
    EXPECT_FALSE(screen.page()->adjusting());
    EXPECT_NE(picker(), nullptr);
    EXPECT_EQ(lastVisit(), "") << "RETURN of the ADJUST view stays on the screen";
}

TEST_F(TimesheetScreenTest, HoursTheWeekCannotTakeAreRefusedAndNothingIsStored) {
    std::string answer = "8.3";
    // Stands in for the keypad and hands back the text at once. The answer is captured by
    // reference, so the loop below changes what the next tap receives. An optional holding an
    // empty text is an entry of nothing, not a dismissal, and must be refused like the others.
    screen.promptHours = [&](std::string, QString) -> QCoro::Task<std::optional<QString>> {
        co_return QString::fromStdString(answer);
    };
    screen.show();
    // 8.3 is no multiple of a quarter, "8." has a point without decimals, 24.25 is one quarter
    // beyond the day and 25 a whole hour.
    for (const char* refused : {"8.3", "8.", "24.25", "25", ""}) {
        answer = refused;
        tapDay("Crew", "Friday");
        EXPECT_EQ(message(), "Use 0-24 hours in .25, .5 or .75 increments.") << refused;
    }
    // The two counts are joined as text, so "00" means that both tables are empty.
    EXPECT_EQ(stored("SELECT count(*) FROM timesheet_hours") + stored("SELECT count(*) FROM timesheet_defaults"), "00");
    EXPECT_EQ(dayValue("Crew", "Friday"), "");
}

TEST_F(TimesheetScreenTest, WeekPickerTakesAnyDayWithinTwoWeeksOfToday) {
    screen.show();
    // A Wednesday two weeks ahead becomes the week's end, whatever its weekday.
    picker()->setDate(QDate(2026, 6, 17));
    EXPECT_EQ(weekEnding(), "2026-06-17");
    EXPECT_EQ(picker()->date(), QDate(2026, 6, 17));
    EXPECT_EQ(stored("SELECT count(*) FROM timesheet_weeks WHERE ending='2026-06-17'"), "1");

    // A day later, the first day the page offered lies 15 days back.
    clock.advance(24h);
    // The picker's own limits date from the day before, when May 20 was the earliest choice. The
    // refusal therefore has to come from a check made when the date is taken, against June 4.
    picker()->setDate(QDate(2026, 5, 20));
    test::screenshotOf(test::waitForDialog("Timesheet"), "timesheet-message.png");
    EXPECT_EQ(message(), "Choose a date within 14 days of today.");
    EXPECT_EQ(weekEnding(), "2026-06-17");
    EXPECT_EQ(picker()->date(), QDate(2026, 6, 17)) << "the picker goes back to the week shown";
    // Today - 14 is still accepted.
    picker()->setDate(QDate(2026, 5, 21));
    EXPECT_EQ(weekEnding(), "2026-05-21");
}

// The week's end picked with a finger: the calendar opens in the window, where
// screen readers find it, every day a touch target; a tapped day becomes the
// week's end.
TEST_F(TimesheetScreenTest, TheCalendarsDaysAreTouchTargetsInTheWindowForScreenReaders) {
    screen.show();
    test::click(page(), "Week Ending calendar");
    // Searched from the main window down, so a calendar in a top-level window of its own outside
    // that tree would not be found.
    QCalendarWidget* calendar = ui::findByAccessibleName<QCalendarWidget>(&window, "Week Ending calendar");
    ASSERT_NE(calendar, nullptr);
    // Turns null by itself if the calendar is destroyed, so the last check works whether choosing
    // a day hides the calendar or deletes it.
    const QPointer<QCalendarWidget> opened(calendar);
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->window(), &window);
    // The whole rectangle is mapped into the window's coordinates: a calendar cut off at an edge
    // would leave days out of reach.
    EXPECT_TRUE(window.rect().contains(QRect(calendar->mapTo(&window, QPoint()), calendar->size())));
    // QCalendarWidget draws its days in an inner QTableView, which is what offers the size and the
    // place of a single day.
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    // Each day as drawn, inside the grid's lines.
    for (int row = 0; row < days->model()->rowCount(); ++row) {
        for (int column = 0; column < days->model()->columnCount(); ++column) {
            const QRect cell = days->visualRect(days->model()->index(row, column));
            EXPECT_GE(cell.width(), ui::kTouchMinimum) << row << ", " << column;
            EXPECT_GE(cell.height(), ui::kTouchMinimum) << row << ", " << column;
        }
    }
    // The pop-up the calendar stands in is heard by its name.
    auto* popUp = qobject_cast<ui::Flyout*>(calendar->parentWidget());
    ASSERT_NE(popUp, nullptr);
    QAccessibleInterface* popUpFace = QAccessible::queryAccessibleInterface(popUp);
    ASSERT_NE(popUpFace, nullptr);
    EXPECT_EQ(popUpFace->text(QAccessible::Name), "Week Ending calendar pop-up");
    for (auto* control : calendar->findChildren<QAbstractButton*>()) {
        // Hidden controls cannot be touched, so their size does not matter.
        if (!control->isVisible()) continue;
        EXPECT_GE(control->width(), ui::kTouchMinimum) << control->objectName().toStdString();
        EXPECT_GE(control->height(), ui::kTouchMinimum) << control->objectName().toStdString();
    }
    // Reached from the window down, as a screen reader walks the tree.
    std::function<bool(QAccessibleInterface*)> reaches = [&](QAccessibleInterface* face) {
        if (face == nullptr) return false;
        if (face->object() == days) return true;
        for (int i = 0; i < face->childCount(); ++i) {
            if (reaches(face->child(i))) return true;
        }
        return false;
    };
    EXPECT_TRUE(reaches(QAccessible::queryAccessibleInterface(&window)));
    EXPECT_TRUE(screenshot("timesheet-calendar.png"));

    // Tuesday June 16 is tapped.
    const QModelIndex cell = [&] {
        for (int row = 0; row < days->model()->rowCount(); ++row) {
            for (int column = 0; column < days->model()->columnCount(); ++column) {
                const QModelIndex index = days->model()->index(row, column);
                // Row 0 holds the weekday names. The number 16 occurs once among the days, since
                // the grid spills over just into the end of May and the beginning of July.
                if (row > 0 && index.data().toInt() == 16) return index;
            }
        }
        return QModelIndex();
    }();
    ASSERT_TRUE(cell.isValid());
    // The click goes to the viewport, since item views take mouse events there and visualRect() is
    // given in its coordinates.
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(cell).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(weekEnding(), "2026-06-16");
    // Choosing a day has to end the calendar; either hidden or deleted will do.
    EXPECT_FALSE(opened != nullptr && opened->isVisible());
}

TEST_F(TimesheetScreenTest, GenerateRefusesWithoutInspectorOrOnAWeekTodayHasLeft) {
    struct Case {
        const char* what;
        const char* inspector;
        hours later;
        const char* refusal;
    };
    for (const Case& c : {
             Case{"an inspector of spaces", "   ", 0h, "Set the Inspector name in Settings first."},
             Case{"fifteen days after the week's end", "Dana Reyes", 24h * 18,
                  "Choose a date within 14 days of today."},
         }) {
        // The clock returns to June 3 for each case and is moved on only after show(), so the page
        // keeps the week ending June 6. Eighteen days later it is June 21, fifteen days after that
        // end and one more than allowed.
        clock.set(test::utc(2026y / June / 3, 15h));
        context.settings().Inspector = c.inspector;
        screen.show();
        clock.advance(c.later);
        test::click(page(), "GENERATE");
        EXPECT_EQ(message(), c.refusal) << c.what;
    }
    // The refusals come before the save picker is asked.
    EXPECT_TRUE(picks.empty()) << "nothing is printed";
}

TEST_F(TimesheetScreenTest, NameDialogOffersOnlyLettersAndSpacesUpToTwentySixBytes) {
    screen.show();
    test::click(page(), "Employees");
    ASSERT_NE(test::waitForDialog("Employees"), nullptr);
    test::answerDialog("Employees", "Add employee");
    ui::ContentDialog* naming = test::waitForDialog("Employee name");
    ASSERT_NE(naming, nullptr);
    QAbstractButton* accept = test::button(naming, "Accept");
    ASSERT_NE(accept, nullptr);
    EXPECT_FALSE(accept->isEnabled());
    struct Case {
        const char* typed;
        bool offered;
    };
    auto* box = ui::findByAccessibleName<QLineEdit>(naming, "Employee name");
    ASSERT_NE(box, nullptr);
    // Spaces around a name do no harm, but spaces alone are no name. The alphabet is 26 letters
    // and 26 bytes, which is exactly the limit. The last case has 26 characters too, but its final
    // letter takes two bytes in UTF-8, which makes 27; that letter is also refused by itself, as
    // the case before the spaced name shows.
    for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{"Sam1", false}, Case{"Sa-m", false},
                          Case{"Jos\xc3\xa9", false}, Case{"  Ann Lee  ", true},
                          Case{"Abcdefghijklmnopqrstuvwxyz", true}, Case{"Abcdefghijklmnopqrstuvwxy\xc3\xa9", false}}) {
        // Pasted over what was there, as the keyboard cannot type every letter.
        box->selectAll();
        box->insert(QString::fromUtf8(c.typed));
        // The empty case has nothing to insert, so the selected text is deleted explicitly.
        if (*c.typed == '\0') box->del();
        EXPECT_EQ(accept->isEnabled(), c.offered) << c.typed;
    }
    // Ends on a valid name, so the picture shows the dialog with Accept enabled; the dialogs are
    // left for TearDown to close.
    box->selectAll();
    box->insert(QStringLiteral("Ann Lee"));
    test::screenshotOf(naming, "timesheet-employee-name.png");
}

TEST_F(TimesheetScreenTest, InspectorAndListedNamesAreRefusedAndTheListGrows) {
    screen.show();
    test::click(page(), "Employees");
    // Expects the list of employees to be open and stops after accepting the name. What comes up
    // next, the list or a refusal, is for the caller to check.
    const auto add = [](const char* name) {
        test::answerDialog("Employees", "Add employee");
        ui::ContentDialog* naming = test::waitForDialog("Employee name");
        ASSERT_NE(naming, nullptr);
        test::type(naming, "Employee name", name);
        test::answerDialog("Employee name", "Accept");
    };

    // Compared without regard to case or surrounding spaces, this is the inspector Dana Reyes, who
    // is on the sheet without being an employee row.
    add(" dana REYES ");
    EXPECT_EQ(test::dialogMessage(test::waitForDialog("Employee already included")),
              "The inspector is already the first employee.");
    test::answerDialog("Employee already included", "Dismiss");

    add("  Sam Ortiz ");
    ASSERT_NE(test::waitForDialog("Employees"), nullptr);
    add("SAM ORTIZ");
    ui::ContentDialog* refused = test::waitForDialog("Employee not added");
    ASSERT_NE(refused, nullptr);
    // This refusal comes from the table's own constraint, which ignores case here, and the dialog
    // passes on the database's message with the word UNIQUE in it.
    EXPECT_THAT(test::dialogMessage(refused), ::testing::HasSubstr("UNIQUE"));
    test::answerDialog("Employee not added", "Dismiss");

    // The list: the inspector's line, then the crew.
    ui::ContentDialog* list = test::waitForDialog("Employees");
    ASSERT_NE(list, nullptr);
    // The helper joins the lines of the dialog with "|". The spaces typed around Sam Ortiz are
    // gone, here and in the stored name below.
    EXPECT_EQ(test::dialogMessage(list), "Dana Reyes|Sam Ortiz");
    test::screenshotOf(list, "timesheet-employees.png");
    EXPECT_EQ(stored("SELECT name FROM timesheet_employees"), "Sam Ortiz");
}

// A crew of a million (a restored backup may hold anything) is listed a page
// at a time: the list opens at once and pages forward and back.
TEST_F(TimesheetScreenTest, EmployeesOfAVeryLargeCrewAreListedAPageAtATime) {
    // Shown while the crew is still empty, so that the reading measured below is that of the list
    // and not of the week.
    screen.show();
    // Names of letters only, one per number: its digits as the letters a to j.
    raw().run(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000000) "
        "INSERT INTO timesheet_employees(name) SELECT 'Crew ' || "
        "replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(printf('%07d',i),"
        "'0','a'),'1','b'),'2','c'),'3','d'),'4','e'),'5','f'),'6','g'),'7','h'),'8','i'),'9','j') FROM n");
    // Created after the million rows are in, which keeps the insert itself out of the count.
    const test::StatementSteps read(context.database()->connection(), "timesheet_employees");
    test::click(page(), "Employees");
    ui::ContentDialog* list = test::waitForDialog("Employees");
    ASSERT_NE(list, nullptr);
    // A page of the crew, not the crew: a million rows read take a million steps at least.
    EXPECT_LT(read.total(), 100'000);
    // The inspector's line, then twenty names, then the range. The names run from number 1,
    // aaaaaab, to number 20, aaaaaca.
    EXPECT_EQ(test::dialogMessage(list),
              "Dana Reyes|Crew aaaaaab|Crew aaaaaac|Crew aaaaaad|Crew aaaaaae|Crew aaaaaaf|Crew aaaaaag|Crew aaaaaah|"
              "Crew aaaaaai|Crew aaaaaaj|Crew aaaaaba|Crew aaaaabb|Crew aaaaabc|Crew aaaaabd|Crew aaaaabe|Crew "
              "aaaaabf|Crew aaaaabg|Crew aaaaabh|Crew aaaaabi|Crew aaaaabj|Crew aaaaaca|1-20");
    EXPECT_FALSE(test::button(list, "Previous employees")->isEnabled());
    test::screenshotOf(list, "timesheet-employees-paged.png");

    // The second page runs from number 21, aaaaacb, to number 40, aaaaaea, again below the
    // inspector's line.
    test::answerDialog("Employees", "Next employees");
    list = test::waitForDialog("Employees");
    ASSERT_NE(list, nullptr);
    EXPECT_THAT(test::dialogMessage(list), ::testing::StartsWith("Dana Reyes|Crew aaaaacb|"));
    EXPECT_THAT(test::dialogMessage(list), ::testing::EndsWith("|Crew aaaaaea|21-40"));
    test::answerDialog("Employees", "Previous employees");
    list = test::waitForDialog("Employees");
    EXPECT_THAT(test::dialogMessage(list), ::testing::EndsWith("|Crew aaaaaca|1-20"));
    EXPECT_TRUE(test::button(list, "Next employees")->isEnabled());

    // Closing reloads the week, which lists everyone: the crew goes first.
    raw().run("DELETE FROM timesheet_employees WHERE id > 25");
    test::answerDialog("Employees", "Next employees");
    list = test::waitForDialog("Employees");
    EXPECT_THAT(test::dialogMessage(list), ::testing::EndsWith("|Crew aaaaacf|21-25"));
    EXPECT_FALSE(test::button(list, "Next employees")->isEnabled());
}

// A crew of a million restored from a backup: the screen reads only the
// people it shows, so it opens at once, and the ADJUST view pages the crew in
// the order of the list, the inspector heading every page.
TEST_F(TimesheetScreenTest, TheWeekOfAVeryLargeCrewOpensAtOnceAndItsPeoplePageInOrder) {
    storeCrewOf(1000000);
    // The inspector's namesake is not listed twice, and the pages close up over it.
    raw().run("UPDATE timesheet_employees SET name=' dana REYES' WHERE id=22");
    // Monday gets a default of 32 quarters, 8 hours, and no rows for the people. What the page
    // shows for a person on Monday must then come from the default.
    raw().run(
        "INSERT INTO timesheet_weeks(ending,inspector,job,customer) VALUES('2026-06-06','Dana Reyes','J-100','N');"
        "INSERT INTO timesheet_defaults(ending,day,quarters) VALUES('2026-06-06',1,32)");
    // Counting starts after the table has been filled, so just the opening of the screen is
    // measured.
    const test::StatementSteps read(context.database()->connection(), "timesheet_employees");
    screen.show();
    // A page of the crew, not the crew: a million rows read take a million steps at least.
    EXPECT_LT(read.total(), 100'000);
    EXPECT_NE(picker(), nullptr);
    EXPECT_EQ(dayValue("Crew", "Monday"), "8");

    test::click(page(), "ADJUST");
    // The first page in full: the inspector and numbers 1 to 20. It is compared again later, after
    // paging forward and back.
    std::vector<std::string> expected{"Dana Reyes"};
    for (const char* name : {"aaaaaab", "aaaaaac", "aaaaaad", "aaaaaae", "aaaaaaf", "aaaaaag", "aaaaaah",
                             "aaaaaai", "aaaaaaj", "aaaaaba", "aaaaabb", "aaaaabc", "aaaaabd", "aaaaabe",
                             "aaaaabf", "aaaaabg", "aaaaabh", "aaaaabi", "aaaaabj", "aaaaaca"}) {
        expected.push_back(std::string("Crew ") + name);
    }
    EXPECT_EQ(people(), expected);
    EXPECT_EQ(field<QLabel>("Employees shown")->text(), "1-20");
    EXPECT_FALSE(field<QPushButton>("Previous employees")->isEnabled());
    // The people shown receive the crew's Monday.
    EXPECT_EQ(dayValue("Crew aaaaaca", "Monday"), "8");
    EXPECT_TRUE(screenshot("timesheet-adjust-paged.png"));
    test::screenshotOf(field<QLabel>("Employees shown")->parentWidget(), "timesheet-adjust-pager.png");

    test::click(page(), "Next employees");
    EXPECT_EQ(field<QLabel>("Employees shown")->text(), "21-40");
    // The inspector heads the page in addition to its twenty employees.
    ASSERT_EQ(people().size(), 21u);
    EXPECT_EQ(people()[0], "Dana Reyes");
    EXPECT_EQ(people()[1], "Crew aaaaacb");
    EXPECT_EQ(people()[2], "Crew aaaaacd") << "the namesake, 22nd of the table, is left out";
    // Number 22 is skipped, so the fortieth employee shown is number 41, which is written aaaaaeb.
    EXPECT_EQ(people()[20], "Crew aaaaaeb");
    EXPECT_TRUE(field<QPushButton>("Previous employees")->isEnabled());

    // A day entered on the second page stays with the page, and is that person's alone.
    tapDay("Crew aaaaacd", "Tuesday");
    // Accepting the hours refreshes the page, which must not fall back to the first twenty people;
    // the range checked next shows that.
    keypad("7");
    EXPECT_EQ(field<QLabel>("Employees shown")->text(), "21-40");
    EXPECT_EQ(dayValue("Crew aaaaacd", "Tuesday"), "7");
    // Seven hours are 28 quarters, and the name aaaaacd is number 23, hence the id.
    EXPECT_EQ(stored("SELECT quarters FROM timesheet_hours WHERE employee_id=23 AND day=2"), "28");
    // No other person gets a Tuesday row, not even those on the same page.
    EXPECT_EQ(stored("SELECT count(*) FROM timesheet_hours WHERE day=2"), "1");

    test::click(page(), "Previous employees");
    EXPECT_EQ(people(), expected);
    EXPECT_FALSE(field<QPushButton>("Previous employees")->isEnabled());

    // The last page: what is left, and no next.
    raw().run("DELETE FROM timesheet_employees WHERE id > 45");
    test::click(page(), "Next employees");
    test::click(page(), "Next employees");
    EXPECT_EQ(field<QLabel>("Employees shown")->text(), "41-44");
    EXPECT_EQ(people(),
              (std::vector<std::string>{"Dana Reyes", "Crew aaaaaec", "Crew aaaaaed", "Crew aaaaaee", "Crew aaaaaef"}));
    EXPECT_FALSE(field<QPushButton>("Next employees")->isEnabled());
}

TEST_F(TimesheetScreenTest, DeleteModeShowsDeleteButtonsForTheCrewAndRemovesAfterConfirmation) {
    store().addEmployee("Sam Ortiz");
    store().addEmployee("Lee Park");
    const std::string week = "2026-06-06";
    screen.show();
    // Gives Sam Ortiz, id 1, 16 quarters on Tuesday, so that the end of the test can show that the
    // hours go with the employee. The week they belong to has been stored by show().
    store().setHours(week, 2, 16, 1);
    test::click(page(), "Employees");
    ui::ContentDialog* list = test::waitForDialog("Employees");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(test::button(list, "Delete Sam Ortiz"), nullptr);

    test::answerDialog("Employees", "Remove employees");
    list = test::waitForDialog("Employees");
    EXPECT_NE(test::button(list, "Delete Sam Ortiz"), nullptr);
    EXPECT_NE(test::button(list, "Delete Lee Park"), nullptr);
    EXPECT_EQ(test::button(list, "Delete Dana Reyes"), nullptr) << "the inspector is never removed here";
    test::screenshotOf(list, "timesheet-employees-delete.png");
    // The same button leaves the delete mode again.
    test::answerDialog("Employees", "Remove employees");
    EXPECT_EQ(test::button(test::waitForDialog("Employees"), "Delete Sam Ortiz"), nullptr) << "pressed again";

    // "+" ends the delete mode too.
    test::answerDialog("Employees", "Remove employees");
    test::answerDialog("Employees", "Add employee");
    test::answerDialog("Employee name", "Dismiss");
    EXPECT_EQ(test::button(test::waitForDialog("Employees"), "Delete Sam Ortiz"), nullptr);

    // Cancel removes nothing and reopens the list without delete buttons.
    test::answerDialog("Employees", "Remove employees");
    test::answerDialog("Employees", "Delete Sam Ortiz");
    EXPECT_EQ(test::dialogMessage(test::waitForDialog("Are you sure?")),
              "Remove this employee and their saved timesheet hours?");
    // Cancelling leads back to the list in its plain state, so the delete mode has to be switched
    // on again before the second attempt.
    test::answerDialog("Are you sure?", "Cancel");
    EXPECT_EQ(test::button(test::waitForDialog("Employees"), "Delete Sam Ortiz"), nullptr);
    EXPECT_EQ(stored("SELECT count(*) FROM timesheet_employees"), "2");

    test::answerDialog("Employees", "Remove employees");
    test::answerDialog("Employees", "Delete Sam Ortiz");
    test::answerDialog("Are you sure?", "Confirm");
    EXPECT_EQ(test::dialogMessage(test::waitForDialog("Employees")), "Dana Reyes|Lee Park");
    EXPECT_EQ(stored("SELECT name FROM timesheet_employees"), "Lee Park");
    // The confirmation promises that the saved hours go too; the 16 quarters stored above are what
    // would be left otherwise.
    EXPECT_EQ(stored("SELECT count(*) FROM timesheet_hours WHERE employee_id=1"), "0");
    test::answerDialog("Employees", "DONE");
}

TEST_F(TimesheetScreenTest, AfterDoneTheNewMemberHasTheCrewHours) {
    screen.show();
    // Without an employee the hours are for the whole crew, 32 quarters being 8 hours. Lee Park is
    // not in it yet, so the Monday value seen at the end can only come from the week's default.
    store().setHours("2026-06-06", 1, 32, std::nullopt);
    test::click(page(), "ADJUST");
    EXPECT_EQ(days("Lee Park"), nullptr);
    test::click(page(), "RETURN");
    test::click(page(), "Employees");
    test::answerDialog("Employees", "Add employee");
    test::type(test::waitForDialog("Employee name"), "Employee name", "Lee Park");
    test::answerDialog("Employee name", "Accept");
    test::answerDialog("Employees", "DONE");
    test::click(page(), "ADJUST");
    EXPECT_EQ(dayValue("Lee Park", "Monday"), "8");
    // No default was set for Tuesday, so the new member has an empty day and not a zero.
    EXPECT_EQ(dayValue("Lee Park", "Tuesday"), "");
}

TEST_F(TimesheetScreenTest, NotesAreStoredOnlyOnAccept) {
    // The notes are a column of the week's row, so the week is loaded, and with that stored,
    // before they are set.
    store().loadWeek("2026-06-06", "Dana Reyes", "J-100", "North Ridge Power");
    store().setWeekNotes("2026-06-06", "Crew of two");
    screen.show();
    EXPECT_TRUE(hasLine("Crew of two"));

    // Looked up at each use, because NOTES is opened several times and a pointer from an earlier
    // dialog could be stale.
    const auto box = [] {
        ui::ContentDialog* dialog = test::waitForDialog("Notes");
        return dialog != nullptr ? ui::findByAccessibleName<QPlainTextEdit>(dialog, "Timesheet notes") : nullptr;
    };
    // Edited, then dismissed: nothing is stored.
    test::click(page(), "NOTES");
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->toPlainText(), "Crew of two");
    box()->setFocus();
    QTest::keyClicks(box(), " and a dog");
    test::answerDialog("Notes", "Dismiss");
    EXPECT_EQ(stored("SELECT notes FROM timesheet_weeks"), "Crew of two");

    // Several lines, accepted.
    test::click(page(), "NOTES");
    box()->setFocus();
    // Moves the cursor behind the existing text, so that the new line is appended and not put
    // before it.
    QTest::keyClick(box(), Qt::Key_End, Qt::ControlModifier);
    // Return starts a new line in the notes; it must not accept the dialog.
    QTest::keyClick(box(), Qt::Key_Return);
    QTest::keyClicks(box(), "Rain on Friday");
    test::screenshotOf(test::waitForDialog("Notes"), "timesheet-notes.png");
    test::answerDialog("Notes", "Accept");
    EXPECT_EQ(stored("SELECT notes FROM timesheet_weeks"), "Crew of two\nRain on Friday");
    EXPECT_TRUE(hasLine("Crew of two\nRain on Friday"));

    // Cleared and dismissed keeps them; cleared and accepted empties them.
    test::click(page(), "NOTES");
    // "Clear notes" empties the box alone. The stored text goes only with Accept, which the two
    // rounds below tell apart.
    test::click(test::waitForDialog("Notes"), "Clear notes");
    EXPECT_EQ(box()->toPlainText(), "");
    test::answerDialog("Notes", "Dismiss");
    EXPECT_EQ(stored("SELECT notes FROM timesheet_weeks"), "Crew of two\nRain on Friday");
    test::click(page(), "NOTES");
    test::click(test::waitForDialog("Notes"), "Clear notes");
    test::answerDialog("Notes", "Accept");
    EXPECT_EQ(stored("SELECT notes FROM timesheet_weeks"), "");
    EXPECT_FALSE(hasLine("Crew of two\nRain on Friday"));

    // A paste beyond the limit keeps the first 255 characters.
    test::click(page(), "NOTES");
    // The notes are empty at this point, so the 300 characters are the whole text and 255 of them
    // remain. They are inserted in one go, as a paste is, which a limit applied to single key
    // presses would not catch.
    box()->insertPlainText(QString(300, QLatin1Char('x')));
    test::answerDialog("Notes", "Accept");
    EXPECT_EQ(stored("SELECT length(notes) FROM timesheet_weeks"), "255");
}

TEST_F(TimesheetScreenTest, ResetClearsEveryWeekAndShowsTheCurrentOne) {
    store().addEmployee("Sam Ortiz");
    screen.show();
    // May 30 lies four days before today, so the picker takes it, and it differs from the current
    // week. Only so can the reset be seen to change the week shown.
    picker()->setDate(QDate(2026, 5, 30));
    store().setHours("2026-05-30", 1, 32, std::nullopt);
    store().setWeekNotes("2026-05-30", "Storm week");

    test::click(page(), "RESET");
    ASSERT_NE(test::waitForDialog("Reset timesheet?"), nullptr);
    test::screenshotOf(test::waitForDialog("Reset timesheet?"), "timesheet-reset.png");
    test::answerDialog("Reset timesheet?", "Cancel");
    // After Cancel the chosen week is still on the page and the crew is still stored.
    EXPECT_EQ(weekEnding(), "2026-05-30");
    EXPECT_EQ(stored("SELECT count(*) FROM timesheet_employees"), "1");

    test::click(page(), "RESET");
    test::answerDialog("Reset timesheet?", "Reset");
    EXPECT_EQ(weekEnding(), "2026-06-06");
    EXPECT_EQ(picker()->date(), QDate(2026, 6, 6));
    // The week of May 30 is gone with its notes. The one row left is the current week, which the
    // page stores when it is shown again.
    EXPECT_EQ(stored("SELECT ending FROM timesheet_weeks"), "2026-06-06");
    // The three counts are joined as text, so "000" means that employees, hours and defaults are
    // all empty.
    EXPECT_EQ(stored("SELECT count(*) FROM timesheet_employees") + stored("SELECT count(*) FROM timesheet_hours") +
                  stored("SELECT count(*) FROM timesheet_defaults"),
              "000");
    // The inspector stays on the sheet because the name comes from the settings, which the reset
    // does not touch.
    ASSERT_EQ(screen.page()->sheet().rows.size(), 1u);
    EXPECT_EQ(screen.page()->sheet().rows[0].name, "Dana Reyes");
    EXPECT_EQ(context.settings().Inspector, "Dana Reyes");
}

TEST_F(TimesheetScreenTest, ScreenStaysShutWhileBusyAndAFailedStartGoesHome) {
    // While another operation holds the busy flag, show() must do nothing at all: no page is built
    // and the screen key stays as it was.
    HeldFlag::Hold busyHold = context.busy().hold();
    screen.show();
    EXPECT_EQ(screen.page(), nullptr);
    EXPECT_NE(context.screenKey(), "timesheet");
    // Released by hand, since the second half needs the context free; otherwise that show() would
    // be turned away as well.
    busyHold.release();

    // Today, and with it the week, cannot be worked out in an unknown zone. The screen explains
    // this and goes home instead of staying open without a week.
    context.settings().TimeZone = "Mars Standard Time";
    screen.show();
    EXPECT_EQ(message("Timesheet unavailable"), "Select a supported US time zone.");
    EXPECT_EQ(lastVisit(), "home");
}

TEST_F(TimesheetScreenTest, GenerateSavesTheWeekAsAPdfAndSaysWhere) {
    store().addEmployee("Sam Ortiz");
    store().loadWeek("2026-06-06", "Dana Reyes", "J-100", "North Ridge Power");
    // The crew's Monday is 34 quarters, 8.5 hours, and the next line gives employee 1 a Tuesday of
    // 33 quarters, 8.25 hours, so the sheet has a shared and a personal value to print.
    store().setHours("2026-06-06", 1, 34, std::nullopt);
    store().setHours("2026-06-06", 2, 33, 1);
    store().setWeekNotes("2026-06-06", "Truck 4 in the shop on Tuesday");
    screen.show();
    picked = data.path() / "week.pdf";
    test::click(page(), "GENERATE");
    ui::ContentDialog* saved = test::waitForDialog("Timesheet saved");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(test::dialogMessage(saved), "1 page(s) saved.\n" + pathToUtf8(*picked));
    test::answerDialog("Timesheet saved", "Dismiss");
    // The picker was asked once, with a suggested file name and its own title; the path it
    // returned is the one used.
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].name, "Timesheet.pdf");
    EXPECT_EQ(picks[0].title, "Save timesheet");
    EXPECT_FALSE(context.busy());
    // One page of 612 by 792 points, which is US Letter. The image is 1836 by 2376, three times as
    // much in both directions.
    test::expectImagePagePdf(*picked, 1, 612, 792, 1836, 2376);
    // With this variable set, the PDF is copied to the folder it names for viewing; without it
    // nothing is copied.
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR")) {
        fs::copy_file(*picked, fs::path(folder) / "timesheet-generated.pdf", fs::copy_options::overwrite_existing);
    }
}

// GENERATE reads the whole crew to print it: with a large crew that takes
// long, and the window keeps answering meanwhile under the notice.
TEST_F(TimesheetScreenTest, GenerateReadsALargeCrewOffTheWindowsThreadUnderItsNotice) {
    storeCrewOf(30);
    // With no delay the notice comes up at once, so the test need not wait for a slow export.
    screen.progressDelay = 0ms;
    screen.show();
    picked = data.path() / "crew.pdf";
    // Set up after show(), so that the page's own reading of the crew is neither counted nor held
    // up.
    test::CrewReads reads(context.database()->connection());
    test::click(page(), "GENERATE");
    EXPECT_EQ(reads.onWindowThread(), 0) << "the crew was read on the window's thread";
    // The reading has begun on another thread and is now held at the gate. Everything up to the
    // release is checked in that state.
    ASSERT_TRUE(test::waitUntil([&] { return reads.gate.entered(); }));

    // Held there, the window answers: its timers run and the notice shows.
    bool answered = false;
    // The timer can fire only if the window's event loop is running, which a read on this thread
    // would prevent.
    QTimer::singleShot(0, [&answered] { answered = true; });
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    ui::ContentDialog* notice = test::waitForDialog("Saving timesheet");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(test::dialogMessage(notice), pathToUtf8(*picked));
    EXPECT_TRUE(context.busy());
    // The chosen path stays untouched while the crew is still being read.
    EXPECT_FALSE(fs::exists(*picked));

    // Has to come before the wait for the closing message, as the export cannot finish while it is
    // held at the gate.
    reads.gate.release();
    // Thirty-one people, thirteen a page.
    EXPECT_EQ(message("Timesheet saved"), "3 page(s) saved.\n" + pathToUtf8(*picked));
    EXPECT_EQ(reads.onWindowThread(), 0);
    EXPECT_FALSE(context.busy());
    test::expectImagePagePdf(*picked, 3, 612, 792, 1836, 2376);
}

TEST_F(TimesheetScreenTest, ExportRefusesAppDataAndLeavesTheChosenFileOnFailure) {
    screen.show();
    // Lists whatever lies in the output folder, so that a temporary file left behind would show up
    // next to the expected name.
    const auto files = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data.path() / "out")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    fs::create_directories(data.path() / "out");

    // Cancelled: nothing at all.
    picked.reset();
    test::click(page(), "GENERATE");
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(test::openDialog("Timesheet export failed"), nullptr);
    // The picker was asked, so the export got that far and ended on the cancelled choice without a
    // message.
    EXPECT_EQ(picks.size(), 1u);

    // The records database is not a place for a timesheet, nor are its
    // write-ahead log (committed records not yet in the file) and its index.
    const std::uintmax_t size = fs::file_size(databaseFile());
    const long long records = raw().number("SELECT count(*) FROM inspections");
    // The empty suffix stands for the database file itself; SCOPED_TRACE adds the suffix to any
    // failure message.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        picked = fs::path(databaseFile().string() + suffix);
        // The file must really be there, otherwise the refusal would be tested against a mere
        // name.
        ASSERT_TRUE(fs::exists(*picked));
        test::click(page(), "GENERATE");
        EXPECT_EQ(message("Timesheet export failed"),
                  "Choose a filename other than application data or the source form.");
    }
    EXPECT_EQ(fs::file_size(databaseFile()), size);
    EXPECT_EQ(raw().number("SELECT count(*) FROM inspections"), records);

    // A folder in the way of the finished file: the folder stays, and no
    // temporary file is left beside it.
    picked = data.path() / "out" / "Timesheet.pdf";
    // A folder with the name of the target makes the last step, putting the finished file in
    // place, fail. That is the moment at which a temporary file could be left over.
    fs::create_directory(*picked);
    test::click(page(), "GENERATE");
    EXPECT_EQ(message("Timesheet export failed"),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_TRUE(fs::is_directory(*picked));
    EXPECT_EQ(files(), std::vector<std::string>{"Timesheet.pdf"});
    EXPECT_FALSE(context.busy());

    // While the application is busy GENERATE starts nothing.
    const std::size_t asked = picks.size();
    HeldFlag::Hold busyHold = context.busy().hold();
    test::click(page(), "GENERATE");
    // Gives an export that started anyway time to reach the picker before the count is compared.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(picks.size(), asked);
    busyHold.release();
}

}  // namespace
}  // namespace pole
