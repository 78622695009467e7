/*
 * Uploads the records in one coroutine chain that stays on the UI thread while the slow calls run
 * on the thread pool. syncData is the way in: it takes the credentials, holds the two busy flags,
 * builds a SyncFlow and awaits its run. The run signs in, prepares, asks about each conflict and
 * commits, in that order, because all of these steps work on the same SyncRun. runBusy wraps the
 * slow steps in a dialog that cannot be closed by hand. Failures travel as exceptions up to
 * syncData, which turns them into text and shows it once the flags are released.
 */
#include "Screens/SyncFlow.h"

#include "Documentation/DrawingModel.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Screens/ScreenContext.h"
#include "Screens/SyncState.h"
#include "Sync/SyncTransport.h"
#include "Ui/Background.h"
#include "Ui/ContentDialog.h"
#include "Ui/MessageDialogs.h"
#include "Ui/PlainLabel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace pole::screens {
namespace {

// Keeps a busy dialog up until its work has ended: Escape and the window's
// close are refused, and only the flow hides it.
class StaysOpen : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true keeps the event from the dialog. Calling hide() sends no Close event, so the
    // flow's own hiding passes.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            // A close event starts out accepted, so swallowing it without this call would still
            // let the window close.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Deletes a dialog of the flow once the flow is done with it, however that ends.
struct Disposal {
    // Becomes null if the dialog is destroyed first, so the destructor never reaches a dead
    // object.
    QPointer<ui::ContentDialog> dialog;
    ~Disposal() {
        // Deferred to the event loop, since the coroutine may have been resumed from within one of
        // the dialog's own events.
        if (dialog != nullptr) dialog->deleteLater();
    }
};

}  // namespace

SyncFlow::SyncFlow(QWidget* window, Database& database, std::filesystem::path dataFolder,
                   const DeviceSettings& settings, sync::SyncCredentials credentials, std::function<void()> signOut,
                   ui::ShowDialog showDialog)
    : window_(window),
      // The sign-out touches the screens: it runs here on the UI thread, not
      // in the sign-in step on the thread pool.
      run_(database, std::move(dataFolder), settings.Inspector, std::move(credentials), {}),
      signOut_(std::move(signOut)),
      showDialog_(std::move(showDialog)) {}

// The callers in this file hand the result to a Disposal, which deletes it on every way out.
ui::ContentDialog* SyncFlow::dialog(const QString& title) {
    auto* made = new ui::ContentDialog(window_);
    made->setTitle(title);
    return made;
}

// Both parameters are taken by value because the coroutine outlives the call expression that
// supplies them.
QCoro::Task<void> SyncFlow::runBusy(QString message, std::function<void()> work) {
    Disposal busy{dialog(message)};
    busy.dialog->setWorkNotice(true);
    // The filter is a child of the dialog and is deleted with it.
    busy.dialog->installEventFilter(new StaysOpen(busy.dialog));
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* ring = new QProgressBar();
    ring->setRange(0, 0);  // no known end: the bar keeps moving
    ring->setTextVisible(false);
    ring->setAccessibleName(QStringLiteral("Working"));
    layout->addWidget(ring);
    layout->addWidget(ui::plainLabel(QStringLiteral("Please wait. Keep the application open.")));
    busy.dialog->setContent(panel);

    // The task is kept and not awaited yet: it ends only when the dialog is hidden, which happens
    // after the work. Awaiting it here would wait forever.
    QCoro::Task<ui::DialogResult> shown = showDialog_(busy.dialog);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> working = ui::runInBackground(std::move(work));
        co_await working;
    } catch (...) {
        // Stored and not handled here, because co_await is not allowed inside a catch block and
        // the dialog must be taken down first.
        failure = std::current_exception();
    }
    if (busy.dialog != nullptr) busy.dialog->hide();
    // Waits until the dialog has really ended, so that the next step's dialog does not open on top
    // of it.
    co_await shown;
    if (failure) std::rethrow_exception(failure);
}

// Replace and Skip need their own button; every other way of ending the question counts as
// cancelling the whole upload.
QCoro::Task<sync::ConflictChoice> SyncFlow::askConflict(QString uid, QString poleNumber) {
    Disposal question{dialog(QStringLiteral("Record already exists"))};
    question.dialog->setContent(
        ui::plainLabel(QStringLiteral("Pole: ") + poleNumber + QStringLiteral("\nUID: ") + uid));
    question.dialog->setPrimaryButtonText(QStringLiteral("Replace"));
    question.dialog->setSecondaryButtonText(QStringLiteral("Skip"));
    question.dialog->setCloseButtonText(QStringLiteral("Cancel entire operation"));
    QCoro::Task<ui::DialogResult> shown = showDialog_(question.dialog);
    const ui::DialogResult answer = co_await shown;
    switch (answer) {
        case ui::DialogResult::Primary:
            co_return sync::ConflictChoice::Replace;
        case ui::DialogResult::Secondary:
            co_return sync::ConflictChoice::Skip;
        case ui::DialogResult::None:
            break;
    }
    co_return sync::ConflictChoice::Cancel;
}

QCoro::Task<void> SyncFlow::run() {
    // The lambdas below capture this reference to a member, so the flow must stay alive until the
    // coroutine has ended.
    sync::SyncRun& run = run_;
    try {
        QCoro::Task<void> signingIn =
            runBusy(QStringLiteral("Checking VESK Server credentials"), [&run] { run.signIn(); });
        co_await signingIn;
    } catch (const sync::HttpError& error) {
        // Only the sign-in's refusal means the stored sign-in is no longer accepted.
        if (error.status() == 401 && signOut_) signOut_();
        // Passed on whatever the status, so prepare is not reached and syncData reports the
        // failure.
        throw;
    }

    QCoro::Task<void> preparing = runBusy(QStringLiteral("Backing up and preparing upload"), [&run] { run.prepare(); });
    co_await preparing;

    // The conflicts stay as prepare left them while the user answers.
    const sync::SyncConflicts conflicts = run.conflicts();
    // With three conflicts and Cancel as the second answer, the first has been decided, the third
    // is never asked and commit is not reached.
    for (const auto& [uid, poleNumber] : conflicts) {
        QCoro::Task<sync::ConflictChoice> asking =
            askConflict(QString::fromStdString(uid), QString::fromStdString(poleNumber));
        const sync::ConflictChoice choice = co_await asking;
        if (choice == sync::ConflictChoice::Cancel) {
            QCoro::Task<void> cancelling = runBusy(QStringLiteral("Cancelling upload"), [&run] { run.cancel(); });
            co_await cancelling;
            // A cancellation ends normally, without an exception, so syncData goes on as after a
            // finished upload and shows no failure message.
            co_return;
        }
        // Skip is passed as false. No work is running on the thread pool at this moment.
        run.decide(uid, choice == sync::ConflictChoice::Replace);
    }

    QCoro::Task<void> committing = runBusy(QStringLiteral("Uploading and verifying records"), [&run] { run.commit(); });
    co_await committing;

    Disposal done{dialog(QStringLiteral("Sync complete"))};
    done.dialog->setContent(
        ui::plainLabel(QStringLiteral("Upload verified. Device inspection records cleared.\nBackup retained:\n") +
                       QString::fromStdString(run.backup().path.string())));
    done.dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    QCoro::Task<ui::DialogResult> shown = showDialog_(done.dialog);
    co_await shown;
}

QCoro::Task<ui::DialogResult> showSyncDialog(ScreenContext& context, ui::ContentDialog* dialog) {
    // The dialog is recognised by its button text alone. In this flow only "Sync complete" uses
    // "Dismiss", so the two texts must be changed together.
    if (context.settings().Mode == "Handheld" && dialog != nullptr &&
        dialog->closeButton()->text() == QStringLiteral("Dismiss")) {
        ui::graphicalDismiss(dialog);
    }
    return context.showDialog(dialog);
}

QCoro::Task<void> syncData(ScreenContext& context, SyncSession& session) {
    // Nothing between this check and the two holds below suspends, so a second tap cannot start
    // another run in the gap.
    if (context.busy() || session.running || context.dialogOpen() || context.database() == nullptr) co_return;
    std::optional<sync::SyncCredentials> credentials = readSyncCredentials(context, session);
    if (!credentials) co_return;

    const bool fromFiles = context.screenKey() == "file";
    std::string failure;
    {
        // Both holds end with this block, before the navigation and the failure message that
        // follow it.
        const HeldFlag::Hold busy = context.busy().hold();
        const HeldFlag::Hold run = session.running.hold();
        try {
            SyncFlow flow(
                context.window(), *context.database(), dataDirectory(), context.settings(), std::move(*credentials),
                [&context, &session] { signOutSync(context, session); },
                [&context](ui::ContentDialog* dialog) { return showSyncDialog(context, dialog); });
            // The optional still contains the moved-from object; it is dropped before the long run
            // starts.
            credentials.reset();
            QCoro::Task<void> running = flow.run();
            co_await running;
        } catch (const std::exception& error) {
            failure = error.what();
            // An empty text means success further down, so an exception without a message needs
            // some text of its own.
            if (failure.empty()) failure = "Unknown failure.";
        }
    }

    if (failure.empty()) {
        // Whatever the screens kept of the former current record goes with it.
        context.setDrawing(nullptr);
        try {
            context.inspection() = context.database()->startupRecord().value_or(Inspection{});
        } catch (...) {
            // If the read fails, a blank record takes the place of the former one before the
            // exception leaves.
            context.inspection() = Inspection{};
            throw;
        }
        if (fromFiles) {
            context.navigation().files();
        } else {
            context.navigation().home(std::nullopt);
        }
        co_return;
    }
    if (fromFiles && !hasSyncCredentials(context, session)) context.navigation().files();
    QCoro::Task<void> told = context.showMessage(
        QStringLiteral("Sync did not finish"),
        QString::fromStdString(failure +
                               "\nAny backup created for this upload is retained in the sync-backup folder."));
    co_await told;
}

}  // namespace pole::screens
