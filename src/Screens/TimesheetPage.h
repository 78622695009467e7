#pragma once

#include "Timesheets/Sheet.h"
#include "Timesheets/TimesheetPageModel.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QDateEdit;
class QLabel;
class QPushButton;
class QWidget;

namespace pole::ui {
class ContentDialog;
}

namespace pole::screens {

class ScreenContext;

// The weekly payroll timesheet of the inspector and the crew: one week, Sunday
// to Saturday, named by its week-ending date. The normal view shows the job
// and customer, the week-ending picker, the Employees dialog, the crew's hours
// per day with their total, ADJUST, NOTES, GENERATE, RETURN and RESET; the
// ADJUST view one day panel per person, the inspector and a page of the crew
// with previous and next when the crew is longer, and RETURN. Every change is
// stored at once and the page is then built again from the stored week.
//
// Flows of the page (hour entry, the dialogs) hold the page while they run, so
// a page that its screen has let go lives until its last dialog has closed; a
// page that has left the screen is not built again.
class TimesheetPage : public std::enable_shared_from_this<TimesheetPage> {
public:
    // The colour of an action button: the theme's, or a fill with white text
    // that stays while hovered and pressed.
    enum class Color { Standard, Blue, Green, Red };

    // What the page reaches outside itself.
    struct Callbacks {
        // The hour prompt opening with the value: the accepted text, or
        // nothing when it was dismissed.
        std::function<QCoro::Task<std::optional<QString>>(std::string value, QString title)> promptHours;
        // Leaves the screen.
        std::function<void()> onReturn;
        // Prints the week named; the week is read where it is printed.
        std::function<void(timesheet::WeekToPrint)> onGenerate;
        // Today's day number (days since 1970-01-01) in the inspection time
        // zone; may throw.
        timesheet::TimesheetPageModel::Today today;
    };

    // Loads the week that holds today (creating it on first use) for the
    // inspector, job and customer given, which stay with the page for every
    // week it shows. Throws the failures of today and of the load. The page is
    // built into the context's page panel by render.
    TimesheetPage(ScreenContext& context, std::filesystem::path iconPath, Callbacks callbacks, std::string inspector,
                  std::string job, std::string customer);
    ~TimesheetPage();
    TimesheetPage(const TimesheetPage&) = delete;
    TimesheetPage& operator=(const TimesheetPage&) = delete;

    // Takes the page's controls off the page panel and builds the current
    // view from the shown week. Throws when today or the week's date cannot
    // be read.
    void render();
    // The page has left the screen: running flows end without building it again.
    void leave();
    bool onScreen() const { return !left_; }

    const timesheet::Sheet& sheet() const { return model_.sheet(); }
    bool adjusting() const { return model_.adjusting(); }

    // The user's actions. Refusals and failures are shown in the page's
    // message ("Timesheet"); the flows never throw.
    void chooseWeekEnding(QDate date);
    void generate();
    QCoro::Task<void> editHours(int day, std::optional<std::int64_t> employeeId);
    QCoro::Task<void> employees();
    QCoro::Task<void> notes();
    QCoro::Task<void> confirmReset();

private:
    void renderNormalView(QWidget* root);
    void renderAdjustView(QWidget* root);
    // The ADJUST view or the normal one.
    void showView(bool adjusting);
    void renderIfShown();
    void showMessage(const std::string& text);
    // Starts a flow of the page that nobody awaits; it keeps the page alive.
    void launch(std::function<QCoro::Task<void>(TimesheetPage&)> flow);

    // The builders of the page and of its dialogs.
    QPushButton* action(const QString& label, std::function<void()> click, Color color);
    QPushButton* iconButton(const QString& name, std::function<void()> click);
    QLabel* textLine(QWidget* panel, const QString& text, int fontSize);
    QWidget* weekPicker();
    // The seven day buttons with their values, of the crew (no employee) or of one person.
    void days(QWidget* panel, const timesheet::WeekQuarters& values, std::optional<std::int64_t> employeeId,
              const QString& whose);
    // Previous, which of the crew are shown (from the first-th, counted from 0)
    // and next, as the ADJUST view and the Employees dialog page the crew.
    QWidget* crewPager(std::size_t first, std::size_t shown, bool more, std::function<void()> previous,
                       std::function<void()> next);
    // The ADJUST view with the page of the crew that begins at first.
    void showCrewFrom(std::size_t first);
    ui::ContentDialog* makeDialog(const QString& title);
    ui::ContentDialog* messageDialog(const QString& title, const QString& text);

    // The steps of the Employees dialog.
    struct EmployeesChoice;
    ui::ContentDialog* employeesDialog(bool deleteMode, std::size_t first,
                                       const std::shared_ptr<EmployeesChoice>& choice);
    QCoro::Task<void> addEmployee();
    QCoro::Task<void> removeEmployee(std::int64_t id);

    ScreenContext& context_;
    std::filesystem::path iconPath_;
    Callbacks callbacks_;
    timesheet::TimesheetPageModel model_;
    // The page's controls on the page panel, and its week-ending picker.
    QPointer<QWidget> root_;
    QPointer<QDateEdit> weekPicker_;
    bool left_ = false;
};

// Whether the name dialog offers a typed name: 1 to 26 bytes of the letters
// A-Z, a-z and spaces, not only spaces.
bool offersEmployeeName(const QString& typed);

}  // namespace pole::screens
