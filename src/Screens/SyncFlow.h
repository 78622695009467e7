#pragma once

#include "Configuration/DeviceSettings.h"
#include "Sync/SyncCredentials.h"
#include "Sync/SyncRun.h"
#include "Ui/DialogGate.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>

class QWidget;

namespace pole {
class Database;
}

namespace pole::ui {
class ContentDialog;
}

namespace pole::screens {

class ScreenContext;
struct SyncSession;

// One upload of every record to the VESK Server, with its dialogs: each
// network step runs on the thread pool behind a busy dialog without buttons,
// each record the server holds already is a question (replace, skip, or
// cancel the entire operation), and "Sync complete" ends it. The records are
// cleared only after the server's receipt for exactly the uploaded backup has
// been verified; the backup stays in "sync-backup" whatever happens.
class SyncFlow {
public:
    // The dialogs are hosted in window and shown through showDialog; signOut
    // runs when the server no longer accepts the stored sign-in. Only the
    // inspector of the settings is used.
    SyncFlow(QWidget* window, Database& database, std::filesystem::path dataFolder, const DeviceSettings& settings,
             sync::SyncCredentials credentials, std::function<void()> signOut, ui::ShowDialog showDialog);
    SyncFlow(const SyncFlow&) = delete;
    SyncFlow& operator=(const SyncFlow&) = delete;

    // Completes after "Sync complete" has been dismissed, or after a
    // cancellation; any failure of a step arrives as its exception.
    QCoro::Task<void> run();

private:
    // Shows a busy dialog titled with the message while work runs on the
    // thread pool; the work's exception arrives here once the dialog is gone.
    QCoro::Task<void> runBusy(QString message, std::function<void()> work);
    // A new dialog with that title, hosted in the window.
    ui::ContentDialog* dialog(const QString& title);
    QCoro::Task<sync::ConflictChoice> askConflict(QString uid, QString poleNumber);

    QPointer<QWidget> window_;
    sync::SyncRun run_;
    std::function<void()> signOut_;
    ui::ShowDialog showDialog_;
};

// Shows a dialog of the sync run: on a handheld a dialog closed by "Dismiss"
// gets the large picture instead.
QCoro::Task<ui::DialogResult> showSyncDialog(ScreenContext& context, ui::ContentDialog* dialog);

// The SYNC tile: one sync run with the stored sign-in while the application
// counts as busy and refuses to close. Nothing happens while another
// operation, run or dialog is open, or without a stored sign-in. Afterwards
// the newest Draft (else the newest record, else a new one) becomes the
// current record and the screen the run began on (the file screen, else the
// home screen) is shown. A failure is shown under "Sync did not finish" and
// leaves the current record; when it signed out, the file screen is rebuilt
// without its sync tile.
QCoro::Task<void> syncData(ScreenContext& context, SyncSession& session);

}  // namespace pole::screens
