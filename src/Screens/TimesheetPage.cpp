/*
 * Draws the timesheet page from its model and replaces the whole view after a change instead of
 * updating single controls. A control changes the model directly or launches a dialog coroutine,
 * and both ways end in renderIfShown. render() asks the model whether the week view or the
 * adjustment view is due and builds it before the old one goes. Buttons and the date picker hold
 * only weak references to the page, while running coroutines hold shared ones, so the object may
 * outlive its time on screen. After leave(), renderIfShown draws nothing more.
 */
#include "Screens/TimesheetPage.h"

#include "Records/Database.h"
#include "Screens/ScreenContext.h"
#include "Screens/ScreenFrame.h"
#include "Timesheets/QuarterHours.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/PlainLabel.h"
#include "Ui/Style.h"
#include "Ui/TouchCalendar.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace pole::screens {

namespace {

// The Employees dialog reckons its button row with the same 48 as a literal, so the two must be
// changed together.
constexpr int kActionHeight = 48;
constexpr int kDialogWidth = 320;
// Indexed by day, with 0 for Sunday. S and T each occur twice, so the accessible names come from
// kDayNames.
constexpr std::array<const char*, 7> kDayLetters{"S", "M", "T", "W", "T", "F", "S"};
constexpr std::array<const char*, 7> kDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};

// The model counts days from this date: day 0 is 1 January 1970 and day 7 is 8 January 1970.
const QDate kDayZero(1970, 1, 1);

QDate dateOfDay(std::int32_t day) { return kDayZero.addDays(day); }

// Standard gives an invalid colour, so action() tests for it first and leaves such a button
// unstyled.
QColor fillOf(TimesheetPage::Color color) {
    switch (color) {
        case TimesheetPage::Color::Blue:
            return {0, 103, 192};
        case TimesheetPage::Color::Green:
            return {20, 115, 55};
        case TimesheetPage::Color::Red:
            return {190, 0, 0};
        case TimesheetPage::Color::Standard:
            break;
    }
    return {};
}

QString hoursText(std::int32_t quarters) { return QString::fromStdString(timesheet::formatQuarterHours(quarters)); }

QWidget* verticalPanel(int spacing) {
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return panel;
}

}  // namespace

// Works on the UTF-8 bytes, so an accented letter is refused. "Ann Lee" passes, "O'Neil" fails on
// the apostrophe and a name of spaces fails for lack of a letter. Surrounding spaces count towards
// the 26.
bool offersEmployeeName(const QString& typed) {
    const std::string name = typed.toStdString();
    if (name.empty() || name.size() > 26) return false;
    bool letter = false;
    for (const char c : name) {
        const bool isLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!isLetter && c != ' ') return false;
        letter = letter || isLetter;
    }
    return letter;
}

// Throws if no database is open, since the model needs one. The model takes today from callbacks_
// and not from the parameter, which has been moved from by then, so callbacks_ must be declared
// before model_.
TimesheetPage::TimesheetPage(ScreenContext& context, std::filesystem::path iconPath, Callbacks callbacks,
                             std::string inspector, std::string job, std::string customer)
    : context_(context),
      iconPath_(std::move(iconPath)),
      callbacks_(std::move(callbacks)),
      model_(context.database() != nullptr ? *context.database()
                                           : throw std::runtime_error("The records database is not open."),
             callbacks_.today, std::move(inspector), std::move(job), std::move(customer)) {}

TimesheetPage::~TimesheetPage() = default;

// Only sets the flag. A dialog flow that is still waiting can finish its work on the model, but no
// longer draws.
void TimesheetPage::leave() { left_ = true; }

void TimesheetPage::render() {
    QWidget* host = context_.page();
    if (host == nullptr) return;
    // Built aside first: a view that cannot be built leaves the shown one.
    auto* root = verticalPanel(12);
    root->setContentsMargins(0, 10, 0, 0);
    root->setAccessibleName(adjusting() ? QStringLiteral("Timesheet adjustments") : QStringLiteral("Timesheet"));
    try {
        if (adjusting()) {
            renderAdjustView(root);
        } else {
            renderNormalView(root);
        }
    } catch (...) {
        // The new view has no parent yet, so nobody else would delete it; its children go with it.
        delete root;
        throw;
    }
    if (root_ != nullptr) {
        // A handler of the old controls may be running: they leave the page
        // now and go once control is back in the event loop.
        ui::panelLayout(host)->removeWidget(root_);
        root_->hide();
        root_->setParent(nullptr);
        root_->deleteLater();
    }
    // Reached only when the new view is complete, so a failed build changes neither the screen's
    // title nor root_.
    context_.setScreen("timesheet", adjusting() ? "TIMESHEET - ADJUST" : "TIMESHEET");
    root_ = root;
    ui::appendToPanel(host, root);
}

// The handlers capture this without a check of their own, because action() runs them only while
// the page exists.
void TimesheetPage::renderNormalView(QWidget* root) {
    const timesheet::Sheet& week = sheet();
    textLine(root, QString::fromStdString("Job Number: " + week.job + "\nCustomer: " + week.customer), 16);
    ui::appendToPanel(root, weekPicker());
    ui::appendToPanel(root,
                      action(
                          QStringLiteral("Employees"), [this] { launch(&TimesheetPage::employees); }, Color::Standard));
    // No employee is given, so these buttons edit the crew's default hours and not one person's.
    days(root, week.crewDefaults, std::nullopt, QStringLiteral("Crew"));
    textLine(root, QStringLiteral("Total Hours: ") + hoursText(timesheet::totalQuarters(week.crewDefaults)), 16);
    ui::appendToPanel(root, action(
                                QStringLiteral("ADJUST"), [this] { showView(true); }, Color::Standard));
    ui::appendToPanel(root, action(
                                QStringLiteral("NOTES"), [this] { launch(&TimesheetPage::notes); }, Color::Standard));
    if (!week.notes.empty()) textLine(root, QString::fromStdString(week.notes), 14);
    ui::appendToPanel(root, action(
                                QStringLiteral("GENERATE"), [this] { generate(); }, Color::Green));
    ui::appendToPanel(root, action(
                                QStringLiteral("RETURN"),
                                [this] {
                                    if (callbacks_.onReturn) callbacks_.onReturn();
                                },
                                Color::Standard));
    ui::appendToPanel(root, action(
                                QStringLiteral("RESET"), [this] { launch(&TimesheetPage::confirmReset); }, Color::Red));
}

// Gives each row of the sheet a heading, seven day buttons and a total, with the employee's id
// passed on to the buttons.
void TimesheetPage::renderAdjustView(QWidget* root) {
    for (const timesheet::EmployeeHours& row : sheet().rows) {
        const QString name = QString::fromStdString(row.name);
        QLabel* heading = textLine(root, name, 16);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        days(root, row.quarters, row.employeeId, name);
        textLine(root, QStringLiteral("Total Hours: ") + hoursText(timesheet::totalQuarters(row.quarters)), 16);
    }
    const std::size_t first = model_.crewFirst();
    if (first > 0 || model_.crewContinues()) {
        // One row is left out of the count, because the inspector is listed besides the crew and
        // the pager counts the crew only. Six rows from position 0 read "1-5".
        const std::size_t shown = sheet().rows.size() - 1;
        ui::appendToPanel(root, crewPager(
                                    first, shown, model_.crewContinues(),
                                    [this, first] { showCrewFrom(first - std::min(first, timesheet::kCrewPerPage)); },
                                    [this, first] { showCrewFrom(first + timesheet::kCrewPerPage); }));
    }
    ui::appendToPanel(root, action(
                                QStringLiteral("RETURN"), [this] { showView(false); }, Color::Standard));
}

// Moves the adjustment view to another part of the crew. If the model refuses, the shown people
// and the scroll position stay.
void TimesheetPage::showCrewFrom(std::size_t first) {
    if (left_) return;
    try {
        model_.showCrewFrom(first);
    } catch (const std::exception& failure) {
        showMessage(failure.what());
        return;
    }
    renderIfShown();
    // The next people begin at the top, where the page starts.
    if (context_.frame() != nullptr && context_.frame()->pageScroller != nullptr) {
        context_.frame()->pageScroller->verticalScrollBar()->setValue(0);
    }
}

// The choice of view is kept in the model, so later redraws stay in the same view until this is
// called again.
void TimesheetPage::showView(bool adjusting) {
    model_.setAdjusting(adjusting);
    renderIfShown();
}

// Turns a failed redraw into a message, so that button handlers and coroutines can call it last
// without a try block. The old view then remains.
void TimesheetPage::renderIfShown() {
    if (left_) return;
    try {
        render();
    } catch (const std::exception& failure) {
        showMessage(failure.what());
    }
}

void TimesheetPage::showMessage(const std::string& text) {
    context_.reportFailure(QStringLiteral("Timesheet"), QString::fromUtf8(text));
}

// Takes a member function or a lambda. The captured pointer holds the page until the flow is
// called; the flow receives a plain reference, so each one takes its own shared pointer before it
// first suspends.
void TimesheetPage::launch(std::function<QCoro::Task<void>(TimesheetPage&)> flow) {
    context_.start(QStringLiteral("Timesheet"),
                   [self = shared_from_this(), flow = std::move(flow)] { return flow(*self); });
}

QPushButton* TimesheetPage::action(const QString& label, std::function<void()> click, Color color) {
    auto* button = new QPushButton(label);
    button->setAccessibleName(label);
    button->setMinimumWidth(0);
    button->setMinimumHeight(kActionHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (color != Color::Standard) {
        button->setStyleSheet(ui::fixedButtonStyleSheet(
            fillOf(color), Qt::white, QStringLiteral("border: none; border-radius: 4px; padding: 6px 12px;")));
    }
    // The page may be gone by the time a click arrives from the event queue.
    ui::onClick(button, [page = weak_from_this(), click = std::move(click)] {
        // The locked pointer lasts for the whole call, so the page survives a handler that gives
        // up the last other reference to it.
        if (const std::shared_ptr<TimesheetPage> alive = page.lock()) click();
    });
    return button;
}

// Unlike action(), this adds no check that the page still exists, so a handler passed in must
// guard what it touches. The ones in the dialogs use guarded pointers and shared state.
QPushButton* TimesheetPage::iconButton(const QString& name, std::function<void()> click) {
    ui::GraphicButton* button = ui::graphicButton(iconPath_, name, 22);
    button->setFixedSize(ui::kTouchMinimum, ui::kTouchMinimum);
    ui::onClick(button, std::move(click));
    return button;
}

// Used by the adjustment view and the Employees dialog alike. Both arrows are always there, and
// one is disabled where the crew ends.
QWidget* TimesheetPage::crewPager(std::size_t first, std::size_t shown, bool more, std::function<void()> previous,
                                  std::function<void()> next) {
    QPushButton* back = action(QStringLiteral("<"), std::move(previous), Color::Standard);
    ui::setAccessibleText(back, QStringLiteral("Previous employees"));
    back->setEnabled(first > 0);
    QPushButton* forward = action(QStringLiteral(">"), std::move(next), Color::Standard);
    ui::setAccessibleText(forward, QStringLiteral("Next employees"));
    forward->setEnabled(more);
    // Positions count from 0 but are shown from 1: first 10 with 5 shown reads "11-15".
    QLabel* which = ui::plainLabel(QStringLiteral("%1-%2").arg(first + 1).arg(first + shown));
    which->setAlignment(Qt::AlignCenter);
    ui::setAccessibleText(which, QStringLiteral("Employees shown"));

    auto* grid = new ui::Grid();
    grid->setSpacing(0, 8);
    grid->defineColumns({1, 1, 1});
    grid->append(back, 0, 0);
    grid->append(which, 0, 1);
    grid->append(forward, 0, 2);
    return grid;
}

QLabel* TimesheetPage::textLine(QWidget* panel, const QString& text, int fontSize) {
    QLabel* line = ui::plainLabel(text, fontSize);
    ui::appendToPanel(panel, line);
    return line;
}

// Builds the date box for the week's end. Its handler passes a new date to chooseWeekEnding, which
// redraws the page and with it this picker.
QWidget* TimesheetPage::weekPicker() {
    auto* panel = verticalPanel(4);
    auto* header = new QLabel(QStringLiteral("Week Ending"));
    header->setTextFormat(Qt::PlainText);
    ui::appendToPanel(panel, header);

    auto* picker = new QDateEdit();
    picker->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    picker->setDisplayFormat(QStringLiteral("ddd, MMM d, yyyy"));
    picker->setMinimumHeight(kActionHeight);
    picker->setMinimumWidth(0);
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::setAccessibleText(picker, QStringLiteral("Week Ending"));
    // A typed date counts once it is complete (Return or leaving the box).
    picker->setKeyboardTracking(false);
    const auto [first, last] = model_.choosableDays();
    const std::int32_t shown = model_.weekEndingDay();
    // A week chosen earlier stays visible after today has moved on from it.
    picker->setDateRange(dateOfDay(std::min(first, shown)), dateOfDay(std::max(last, shown)));
    // QDateEdit keeps its date inside the range, so the range above has to include the shown week.
    // With days 100 to 200 to choose from and day 90 shown, it runs from 90 to 200.
    picker->setDate(dateOfDay(shown));
    // Attached after the date is set, so that building the page picks nothing.
    QObject::connect(picker, &QDateEdit::dateChanged, picker, [page = weak_from_this()](QDate date) {
        if (const std::shared_ptr<TimesheetPage> alive = page.lock()) alive->chooseWeekEnding(date);
    });
    // Kept so that chooseWeekEnding can set the date back when the model refuses a week.
    weekPicker_ = picker;
    // The days to pick from open in the window, a finger's size each.
    ui::appendToPanel(panel, ui::touchDateRow(picker));
    return panel;
}

// Draws a button and a value for each day of one week. Without an employee id the buttons edit the
// crew's defaults.
void TimesheetPage::days(QWidget* panel, const timesheet::WeekQuarters& values, std::optional<std::int64_t> employeeId,
                         const QString& whose) {
    auto* grid = new ui::Grid();
    // Seven days side by side, each a touch target, in the handheld's width.
    grid->setSpacing(0, 1);
    grid->defineColumns(std::vector<double>(7, 1.0));
    grid->setAccessibleName(QStringLiteral("Days of ") + whose);
    for (int day = 0; day < 7; ++day) {
        auto* column = verticalPanel(4);
        QPushButton* button = action(
            QString::fromLatin1(kDayLetters[day]),
            [this, day, employeeId] {
                // The flow works on the page it is handed and captures only the day and the id, so
                // it does not depend on this.
                launch([day, employeeId](TimesheetPage& page) { return page.editHours(day, employeeId); });
            },
            Color::Standard);
        // Narrows the side padding so that a single letter fits into a seventh of the width.
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 0px; }"));
        // Overrides the zero minimum width that action() has just set.
        button->setMinimumWidth(ui::kTouchMinimum);
        button->setAccessibleName(QString::fromLatin1(kDayNames[day]) + QStringLiteral(" hours"));
        ui::appendToPanel(column, button);
        const std::optional<std::int32_t>& value = values.at(static_cast<std::size_t>(day));
        // A day without an entry stays blank, which keeps it apart from a day entered as zero
        // hours.
        QLabel* line = textLine(column, value ? hoursText(*value) : QString(), 13);
        line->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // A blank value takes the same height as a filled one, which keeps the columns level.
        line->setMinimumHeight(20);
        line->setAccessibleName(QString::fromLatin1(kDayNames[day]) + QStringLiteral(" value"));
        grid->append(column, 0, day);
    }
    ui::appendToPanel(panel, grid);
}

ui::ContentDialog* TimesheetPage::makeDialog(const QString& title) {
    auto* dialog = new ui::ContentDialog(context_.window());
    dialog->setTitle(title);
    // As wide as the window allows, up to a comfortable reading width.
    const int width = context_.window() != nullptr ? context_.window()->width() : 0;
    const int widest = std::max(width - 24, 200);
    dialog->setMaximumWidth(widest);
    // The minimum never exceeds the maximum: a window 360 wide gives 320 to 336, one 300 wide
    // gives 276 for both, and without a window both are 200.
    dialog->setMinimumWidth(std::min(kDialogWidth, widest));
    return dialog;
}

// Only builds the dialog; the caller shows it and deletes it afterwards.
ui::ContentDialog* TimesheetPage::messageDialog(const QString& title, const QString& text) {
    ui::ContentDialog* dialog = makeDialog(title);
    dialog->setContent(ui::plainLabel(text));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    return dialog;
}

void TimesheetPage::chooseWeekEnding(QDate date) {
    if (!date.isValid() || left_) return;
    try {
        // The reverse of dateOfDay: 8 January 1970 becomes day 7.
        model_.chooseWeekEnding(static_cast<std::int32_t>(kDayZero.daysTo(date)));
    } catch (const std::exception& failure) {
        // The picker goes back to the week that is still shown.
        if (weekPicker_ != nullptr) {
            // Without the blocker, setting the date back would emit dateChanged and call this
            // method again. It ends with this block, so later picks are noticed.
            const QSignalBlocker quiet(weekPicker_);
            weekPicker_->setDate(dateOfDay(model_.weekEndingDay()));
        }
        showMessage(failure.what());
        return;
    }
    renderIfShown();
}

// Collects the week and hands it to the callback. Only a failure to collect it is caught here; an
// exception from onGenerate goes on to the caller.
void TimesheetPage::generate() {
    timesheet::WeekToPrint printed;
    try {
        printed = model_.weekToPrint();
    } catch (const std::exception& failure) {
        showMessage(failure.what());
        return;
    }
    if (callbacks_.onGenerate) callbacks_.onGenerate(std::move(printed));
}

// Opens an entry in the model, asks for the hours and finishes the same entry with the answer.
// Nothing is asked if the model gives no entry or no prompt was supplied.
QCoro::Task<void> TimesheetPage::editHours(int day, std::optional<std::int64_t> employeeId) {
    const std::shared_ptr<TimesheetPage> self = shared_from_this();
    const std::optional<timesheet::HourEntry> entry = model_.beginHourEntry(day, employeeId);
    if (!entry || !callbacks_.promptHours) co_return;
    QCoro::Task<std::optional<QString>> asked = callbacks_.promptHours(entry->currentText, QStringLiteral("Hours"));
    const std::optional<QString> typed = co_await asked;
    // No value means that the prompt was given up and the hours stay. An empty text is an answer
    // and goes to the model.
    if (!typed) co_return;
    try {
        model_.finishHourEntry(*entry, typed->toStdString());
    } catch (const std::exception& failure) {
        // If the model refuses the text, the message is shown and the page keeps the view it has.
        showMessage(failure.what());
        co_return;
    }
    renderIfShown();
}

}  // namespace pole::screens
