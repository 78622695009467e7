/*
 * Runs the timesheet's dialogs as coroutines: each builds a dialog, waits for it to end, applies
 * the answer to the model and then has the page drawn again. The Employees dialog is a loop in
 * which every pass builds a new dialog from the current data. Its buttons change nothing
 * themselves; they note an action in a shared EmployeesChoice and hide the dialog, and employees()
 * carries the action out. The flows started from the page hold a shared pointer to it while they
 * are suspended, and addEmployee and removeEmployee rely on the one held by employees().
 */
#include "Screens/TimesheetPage.h"

#include "Screens/ScreenContext.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/FormFields.h"
#include "Ui/Grid.h"
#include "Ui/MultiLineBox.h"
#include "Ui/Panel.h"
#include "Ui/PlainLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

// The Employees, notes and reset dialogs of the timesheet page.

namespace pole::screens {

namespace {

// offersEmployeeName and the hint in addEmployee carry the same 26 as literals, so all three
// change together.
constexpr int kNameLimit = 26;
constexpr int kNotesLimit = 255;

enum class EmployeesAction { Close, Add, SwitchDeleteMode, Remove, PreviousPage, NextPage };

// Three controls side by side, in columns of the given weights, 8 apart.
ui::Grid* row(std::initializer_list<QWidget*> cells, std::vector<double> weights) {
    auto* grid = new ui::Grid();
    grid->setSpacing(0, 8);
    grid->defineColumns(std::move(weights));
    int column = 0;
    // The cells take columns 0, 1, 2 in list order, so weights needs one entry for each cell.
    for (QWidget* cell : cells) grid->append(cell, 0, column++);
    return grid;
}

}  // namespace

// Shared by the button handlers and the waiting loop, so it outlives whichever of them ends first.
struct TimesheetPage::EmployeesChoice {
    // The default covers a dialog that ends without one of its buttons: the loop then stops.
    EmployeesAction action = EmployeesAction::Close;
    // Set only together with Remove; the other actions leave it at 0.
    std::int64_t selected = 0;
};

// Lists the employees from position first on and wires each button to one action. The caller shows
// the dialog and deletes it.
ui::ContentDialog* TimesheetPage::employeesDialog(bool deleteMode, std::size_t first,
                                                  const std::shared_ptr<EmployeesChoice>& choice) {
    // Read first: a list that cannot be read opens no dialog. One more than a
    // page tells whether another follows.
    std::vector<TimesheetEmployee> crew = model_.employeesPage(first, timesheet::kCrewPerPage + 1);
    const bool more = crew.size() > timesheet::kCrewPerPage;
    // The extra row was only a probe. It is dropped here and becomes the first row of the next
    // page.
    if (more) crew.pop_back();

    ui::ContentDialog* dialog = makeDialog(QStringLiteral("Employees"));
    const QPointer<ui::ContentDialog> closing = dialog;
    // The action is stored before the dialog is hidden, because hiding lets the waiting coroutine
    // go on and read it.
    const auto choose = [choice, closing](EmployeesAction action, std::int64_t selected = 0) {
        choice->action = action;
        choice->selected = selected;
        if (closing != nullptr) closing->hide();
    };

    auto* list = new QWidget();
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    // The inspector comes from the settings and is never removed here.
    textLine(list, QString::fromStdString(sheet().inspector), 16);
    for (const TimesheetEmployee& employee : crew) {
        const QString name = QString::fromStdString(employee.name);
        auto* line = new QWidget();
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(8);
        if (deleteMode) {
            // Copied, since the crew list is gone by the time the button is pressed.
            const std::int64_t id = employee.id;
            lineLayout->addWidget(
                iconButton(QStringLiteral("Delete ") + name, [choose, id] { choose(EmployeesAction::Remove, id); }), 0,
                Qt::AlignVCenter);
        }
        QLabel* label = ui::plainLabel(name);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lineLayout->addWidget(label, 1);
        listLayout->addWidget(line);
    }
    // A crew that fits on one page gets no pager.
    if (first > 0 || more) {
        listLayout->addWidget(crewPager(
            first, crew.size(), more, [choose] { choose(EmployeesAction::PreviousPage); },
            [choose] { choose(EmployeesAction::NextPage); }));
    }
    listLayout->addStretch(1);

    auto* scroller = new QScrollArea();
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidget(list);
    ui::setAccessibleText(scroller, QStringLiteral("Employee list"));

    QPushButton* add = action(
        QStringLiteral("+"), [choose] { choose(EmployeesAction::Add); }, Color::Blue);
    ui::setAccessibleText(add, QStringLiteral("Add employee"));
    QPushButton* done = action(
        QStringLiteral("DONE"), [choose] { choose(EmployeesAction::Close); }, Color::Green);
    QPushButton* remove = action(
        QStringLiteral("-"), [choose] { choose(EmployeesAction::SwitchDeleteMode); }, Color::Red);
    ui::setAccessibleText(remove, QStringLiteral("Remove employees"));

    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(scroller, 1);
    layout->addWidget(row({add, done, remove}, {1, 1, 1}));
    // The list scrolls once the dialog would be taller than the window allows.
    const int windowHeight = context_.window() != nullptr ? context_.window()->height() : 0;
    // A window 800 high allows 550. One 300 high would leave 50, so the floor of 140 applies, as
    // it does without a window.
    const int maxHeight = std::max(windowHeight - 250, 140);
    content->setMaximumHeight(maxHeight);
    // 48 is the height that action() gives its buttons, and 12 the gap above them, so 60 are kept
    // for the button row.
    const int buttonsHeight = 48 + layout->spacing();
    // With 550 allowed, a list 200 high asks for its full 200, while one 900 high asks for 490 and
    // scrolls. At the floor of 140 the list still gets up to 80.
    scroller->setMinimumHeight(std::min(list->sizeHint().height(), maxHeight - buttonsHeight));
    dialog->setContent(content);
    return dialog;
}

// Loops until a dialog ends with Close, and draws the page once after that, not after each change.
QCoro::Task<void> TimesheetPage::employees() {
    const std::shared_ptr<TimesheetPage> self = shared_from_this();
    bool deleteMode = false;
    std::size_t first = 0;
    try {
        while (true) {
            // Made anew for each pass, so that an action from the previous dialog cannot count
            // again.
            const auto choice = std::make_shared<EmployeesChoice>();
            QPointer<ui::ContentDialog> dialog = employeesDialog(deleteMode, first, choice);
            QCoro::Task<ui::DialogResult> shown = context_.showDialog(dialog);
            co_await shown;
            if (dialog != nullptr) dialog->deleteLater();
            if (choice->action == EmployeesAction::Close) break;
            if (choice->action == EmployeesAction::PreviousPage || choice->action == EmployeesAction::NextPage) {
                // The position is unsigned, so going back subtracts at most what is there: from 3
                // with a page size of 10 it gives 0 and does not wrap round. Going forward needs
                // no limit here, because the pager disables that button on the last page.
                first = choice->action == EmployeesAction::NextPage ? first + timesheet::kCrewPerPage
                                                                    : first - std::min(first, timesheet::kCrewPerPage);
                // Paging changes no data, so the reload is skipped and delete mode stays as it is.
                continue;
            }
            if (choice->action == EmployeesAction::SwitchDeleteMode) {
                deleteMode = !deleteMode;
            } else {
                // After an addition or a removal the list comes back without its delete buttons,
                // even if that dialog was cancelled.
                deleteMode = false;
                if (choice->action == EmployeesAction::Add) {
                    QCoro::Task<void> naming = addEmployee();
                    co_await naming;
                } else {
                    QCoro::Task<void> removing = removeEmployee(choice->selected);
                    co_await removing;
                }
            }
            // Brings the model up to date before the next pass builds its list.
            model_.reload();
        }
        model_.reload();
    } catch (const std::exception& failure) {
        // A failed read or removal ends the loop here with a message. A refused addition does not
        // arrive here, as addEmployee shows it itself and the loop goes on.
        showMessage(failure.what());
        co_return;
    }
    renderIfShown();
}

// Asks for a name and tries to add it. A refusal or an error is shown in a second dialog, after
// which the caller's list opens again.
QCoro::Task<void> TimesheetPage::addEmployee() {
    QPointer<ui::ContentDialog> dialog = makeDialog(QStringLiteral("Employee name"));
    dialog->setPrimaryButtonText(QStringLiteral("Accept"));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    dialog->setDefaultButton(ui::DialogButton::Primary);
    // The box starts empty, which is no valid name. The handler below switches the button on and
    // off as the text changes.
    dialog->setPrimaryButtonEnabled(false);

    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QPointer<ui::ContentDialog> offering = dialog;
    QLineEdit* box =
        ui::text(content, QStringLiteral("Name"), "", kNameLimit,
                 [offering](const std::string& typed) {
                     if (offering != nullptr)
                         offering->setPrimaryButtonEnabled(offersEmployeeName(QString::fromStdString(typed)));
                 },
                 false, {});
    box->setMinimumWidth(0);
    box->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    ui::setAccessibleText(box, QStringLiteral("Employee name"));
    layout->addWidget(ui::plainLabel(QStringLiteral("Use letters and spaces only, up to 26 characters."), 13));
    dialog->setContent(content);

    const QPointer<QLineEdit> typing = box;
    // Runs on the next turn of the event loop, after showDialog has been called, so the focus is
    // requested for a box that is being shown. With the box as its context, the timer is dropped
    // if the box is destroyed first.
    QTimer::singleShot(0, box, [typing] {
        if (typing != nullptr) typing->setFocus(Qt::OtherFocusReason);
    });

    QCoro::Task<ui::DialogResult> shown = context_.showDialog(dialog);
    const ui::DialogResult answer = co_await shown;
    // Read before the dialog is scheduled for deletion, since the box goes with it.
    const QString typed = typing != nullptr ? typing->text() : QString();
    if (dialog != nullptr) dialog->deleteLater();
    if (answer != ui::DialogResult::Primary) co_return;

    // The name as typed: the database takes it without its surrounding spaces.
    QString title;
    QString text;
    try {
        // Both kinds of refusal are only noted as texts here, because the dialog that shows them
        // cannot be awaited inside the catch block.
        if (model_.addEmployee(typed.toStdString()) == timesheet::EmployeeAddition::InspectorAlreadyIncluded) {
            title = QStringLiteral("Employee already included");
            text = QStringLiteral("The inspector is already the first employee.");
        }
    } catch (const std::exception& failure) {
        title = QStringLiteral("Employee not added");
        text = QString::fromUtf8(failure.what());
    }
    // An empty title means that the name was added and there is nothing to tell.
    if (title.isEmpty()) co_return;
    QPointer<ui::ContentDialog> refusal = messageDialog(title, text);
    QCoro::Task<ui::DialogResult> told = context_.showDialog(refusal);
    co_await told;
    if (refusal != nullptr) refusal->deleteLater();
}

// Exceptions from the model are not caught here; they reach employees(), which shows them and ends
// its loop.
QCoro::Task<void> TimesheetPage::removeEmployee(std::int64_t id) {
    QPointer<ui::ContentDialog> dialog = makeDialog(QStringLiteral("Are you sure?"));
    dialog->setContent(ui::plainLabel(QStringLiteral("Remove this employee and their saved timesheet hours?")));
    dialog->setPrimaryButtonText(QStringLiteral("Confirm"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    QCoro::Task<ui::DialogResult> shown = context_.showDialog(dialog);
    const ui::DialogResult answer = co_await shown;
    if (dialog != nullptr) dialog->deleteLater();
    if (answer == ui::DialogResult::Primary) model_.removeEmployee(id);
}

QCoro::Task<void> TimesheetPage::notes() {
    const std::shared_ptr<TimesheetPage> self = shared_from_this();
    QPointer<ui::ContentDialog> dialog = makeDialog(QStringLiteral("Notes"));
    // Accept and Dismiss are ordinary buttons in the content and both merely hide the dialog, so
    // its result cannot tell them apart. This flag does, and any other way of closing leaves it
    // false.
    const auto accepted = std::make_shared<bool>(false);

    auto* box = new ui::MultiLineBox();
    box->setMaxLength(kNotesLimit);
    box->setText(QString::fromStdString(sheet().notes));
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setMinimumHeight(120);
    box->setMaximumHeight(220);
    ui::setAccessibleText(box, QStringLiteral("Timesheet notes"));
    const QPointer<ui::MultiLineBox> typing = box;
    const QPointer<ui::ContentDialog> closing = dialog;

    QPushButton* accept = action(
        QStringLiteral("Accept"),
        [accepted, closing] {
            *accepted = true;
            if (closing != nullptr) closing->hide();
        },
        Color::Green);
    QPushButton* dismiss = action(
        QStringLiteral("Dismiss"),
        [closing] {
            if (closing != nullptr) closing->hide();
        },
        Color::Standard);
    // Clearing stores nothing yet: Accept does.
    QPushButton* clear = iconButton(QStringLiteral("Clear notes"), [typing] {
        // The dialog stays open after clearing, with the cursor back in the box for new text.
        if (typing == nullptr) return;
        typing->clear();
        typing->setFocus(Qt::OtherFocusReason);
    });

    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(box);
    ui::Grid* buttons = row({accept, dismiss, clear}, {1, 1, 0});
    layout->addWidget(buttons);
    dialog->setContent(content);

    QCoro::Task<ui::DialogResult> shown = context_.showDialog(dialog);
    co_await shown;
    // Taken while the box still exists, before the dialog is scheduled for deletion.
    const QString text = typing != nullptr ? typing->text() : QString();
    if (dialog != nullptr) dialog->deleteLater();
    // Without Accept the typed or cleared text is dropped and the stored notes stay.
    if (!*accepted) co_return;
    try {
        model_.setNotes(text.toStdString());
    } catch (const std::exception& failure) {
        showMessage(failure.what());
        co_return;
    }
    renderIfShown();
}

// The model is touched only after the Reset button; every other ending leaves the timesheet as it
// was.
QCoro::Task<void> TimesheetPage::confirmReset() {
    const std::shared_ptr<TimesheetPage> self = shared_from_this();
    QPointer<ui::ContentDialog> dialog = makeDialog(QStringLiteral("Reset timesheet?"));
    dialog->setContent(
        ui::plainLabel(QStringLiteral("Remove all timesheet employees, hours and notes for every saved week? The "
                                      "inspector assigned in Settings and inspection records will be kept.")));
    dialog->setPrimaryButtonText(QStringLiteral("Reset"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    QCoro::Task<ui::DialogResult> shown = context_.showDialog(dialog);
    const ui::DialogResult answer = co_await shown;
    if (dialog != nullptr) dialog->deleteLater();
    if (answer != ui::DialogResult::Primary) co_return;
    try {
        model_.reset();
    } catch (const std::exception& failure) {
        showMessage(failure.what());
        co_return;
    }
    renderIfShown();
}

}  // namespace pole::screens
