#pragma once

#include "Core/Inspection.h"
#include "Screens/FileOperation.h"
#include "Screens/FilePickers.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QObject;
class QProgressBar;
class QWidget;

namespace pole {
class AccessEngine;
}

namespace pole::screens {

class ScreenContext;
struct SyncSession;

// The file screen: the tiles of the report PDF, the exports, the timesheet,
// backup and restore, sync and clear-all. The screen keeps nothing between
// builds; the operations it starts run on the thread pool while the
// application counts as busy, and the screen shows their progress below the
// tiles.
class FileScreen {
public:
    // The sync tile's run goes through the session.
    FileScreen(ScreenContext& context, SyncSession& sync);
    ~FileScreen();
    FileScreen(const FileScreen&) = delete;
    FileScreen& operator=(const FileScreen&) = delete;

    // Builds the screen; in the Tablet device mode the home screen comes instead.
    void show();

    // A backup, restore or export, from the confirmation and the picker to the
    // message that tells how it went. The screen's controls are disabled while
    // the work runs and get their own states back afterwards.
    QCoro::Task<void> runFileOperation(FileOperation operation);

    // The inspection report of the Completed records as a PDF: the layout and
    // reject choice, the output file, then the pages drawn on the pool.
    QCoro::Task<void> exportReportPdf();

    // Where the pickers get their answers and which Access engine writes the
    // Access export: the system's, unless a test puts its own in.
    TransferPicker pickTransferFile;
    PdfPicker pickPdfFile;
    AccessEngine* accessEngine;

private:
    QWidget* tile(const char* icon, const QString& tooltip, const QString& caption, std::function<void()> action);
    QWidget* syncTile();

    // The progress line under the tiles: the text of the running work and a
    // bar, moving until the work tells how far it is.
    void showProgress(const QString& text);
    void showProgressStep(std::uint64_t done, std::uint64_t total);
    void endProgress();
    // Shows the closing sentence under the running work's bar; false when no
    // work of this screen runs.
    bool showClosingNotice(const QString& text);
    // Passes a step from the pool thread to the screen.
    std::function<void(std::uint64_t, std::uint64_t)> progressFromPool();

    ScreenContext& context_;
    SyncSession& sync_;
    QPointer<QWidget> progressRow_;
    QPointer<QLabel> progressText_;
    QPointer<QProgressBar> progressBar_;
    // Under the bar: the window waits for the running work to close.
    QPointer<QLabel> closingText_;
    // Lives on the UI thread as long as the screen: steps reported from the
    // pool are delivered through it.
    std::unique_ptr<QObject> progressRelay_;
};

}  // namespace pole::screens
