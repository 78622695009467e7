/*
 * Puts the timesheet page on the screen and prints its week as a PDF. Showing builds a new page
 * around a set of callbacks, through which the page asks for hours, goes home, reads today's date
 * and sends a week to print. An export picks and checks the file on the UI thread, reads and draws
 * the week in the background, then tells how it ended. Showing and exporting both start only when
 * the application is neither busy nor has a dialog open.
 */
#include "Screens/TimesheetScreen.h"

#include "Core/Clock.h"
#include "Core/Files.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Screens/NumberPrompt.h"
#include "Screens/ScreenContext.h"
#include "Screens/WhileBusy.h"
#include "Timesheets/TimesheetPdf.h"
#include "Timesheets/WeekChoice.h"
#include "Ui/ProgressNotice.h"
#include "Ui/VirtualKeyboard.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace pole::screens {

TimesheetScreen::TimesheetScreen(ScreenContext& context) : context_(context) {
    // Flows of a page that has left the screen do not build it again.
    context_.onLeavePage([this](const std::string&) {
        if (page_ != nullptr) page_->leave();
    });
}

TimesheetPage::Callbacks TimesheetScreen::callbacks() {
    TimesheetPage::Callbacks calls;
    // promptHours is looked up at every call, so a prompt put in after the page was built is used
    // too.
    calls.promptHours = [this](std::string value, QString title) {
        return promptHours ? promptHours(std::move(value), std::move(title))
                           : promptNumber(context_, std::move(value), std::move(title));
    };
    calls.onReturn = [this] { context_.navigation().home(std::nullopt); };
    calls.onGenerate = [this](timesheet::WeekToPrint week) {
        // exportTimesheetPdf takes the week by value, so the running export holds its own copy and
        // needs nothing of this lambda.
        context_.start(QStringLiteral("Timesheet export failed"),
                       [this, week = std::move(week)] { return exportTimesheetPdf(week); });
    };
    // The zone is read at every call: a change in the settings counts at once.
    calls.today = [this] { return timesheet::todayInTimeZone(context_.settings().TimeZone, currentTime()); };
    return calls;
}

void TimesheetScreen::show() {
    ScreenContext& context = context_;
    if (context.busy() || context.dialogOpen()) return;
    try {
        context.setScreen("timesheet", "TIMESHEET");
        // The old page must hear that it has left while page_ still points to it. A dialog flow
        // can keep that page alive past the reset, and it would otherwise build itself again
        // beside the new one.
        context.leavePage();
        page_.reset();
        const Inspection& record = context.inspection();
        page_ = std::make_shared<TimesheetPage>(context, assetsDirectory() / "trash_icon.svg", callbacks(),
                                                context.settings().Inspector, record.header.jobNumber,
                                                record.header.customer);
        page_->render();
    } catch (const std::exception& failure) {
        // page_ is null here when the page's constructor threw and set when render did; a page
        // that failed in render must count as left before home follows.
        if (page_ != nullptr) page_->leave();
        context.reportFailure(QStringLiteral("Timesheet unavailable"), QString::fromUtf8(failure.what()));
        context.navigation().home(std::nullopt);
    }
}

QCoro::Task<void> TimesheetScreen::exportTimesheetPdf(timesheet::WeekToPrint week) {
    ScreenContext& context = context_;
    if (context.busy() || context.dialogOpen()) co_return;
    const QString failed = QStringLiteral("Timesheet export failed");

    fs::path output;
    fs::path logo;
    try {
        if (context.frame() != nullptr && context.frame()->keyboard != nullptr) context.frame()->keyboard->hide();
        const std::optional<fs::path> chosen = choosePdfSaveFile(context.window(), QStringLiteral("Timesheet.pdf"),
                                                                 QStringLiteral("Save timesheet"), pickPdf);
        if (!chosen) co_return;
        output = *chosen;
        if (context.database() == nullptr) throw std::runtime_error("The records database is not open.");
        const fs::path assets = assetsDirectory();
        // No result is looked at, so a refusal can only come as an exception, which ends the
        // export before anything is written.
        timesheet::checkTimesheetOutput(output, context.database()->path(), context.settingsFile(), assets);
        logo = assets / "haldrinLogo_Color.png";
    } catch (const std::exception& failure) {
        context.reportFailure(failed, QString::fromUtf8(failure.what()));
        co_return;
    }

    std::size_t pages = 0;
    // The failure is kept for later because a catch block cannot contain co_await, and the notice
    // has to close before the message opens.
    std::optional<QString> failure;
    // The notice covers the reading too: with a large crew the read takes
    // longer than the drawing, and the window keeps answering meanwhile.
    ui::ProgressNotice notice(context.window(), context.dialogPresenter(), QStringLiteral("Saving timesheet"),
                              QString::fromStdString(pathToUtf8(output)), progressDelay);
    try {
        Database* database = context.database();
        // The worker gets copies of the paths and the week but only a pointer to the database,
        // which must therefore stay open until the task ends.
        QCoro::Task<std::size_t> writing = whileBusy(context, [output, logo, database, week = std::move(week)] {
            const timesheet::Sheet sheet = week.read(*database);
            return timesheet::writeTimesheetPdf(output, logo, sheet);
        });
        pages = co_await writing;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    QCoro::Task<void> closing = notice.close();
    co_await closing;

    if (failure) {
        QCoro::Task<void> told = context.showMessage(failed, *failure);
        co_await told;
        co_return;
    }
    QCoro::Task<void> saved = context.showMessage(QStringLiteral("Timesheet saved"),
                                                  QString::fromStdString(timesheet::timesheetSavedText(pages, output)));
    co_await saved;
}

}  // namespace pole::screens
