#include "Core/ProtectedFiles.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Screens/FileScreen.h"
#include "Screens/ScreenContext.h"
#include "Ui/Background.h"
#include "Ui/ContentDialog.h"
#include "Ui/VirtualKeyboard.h"

#include <QLabel>
#include <QPointer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace pole::screens {
namespace {

// The application held for one operation: busy, the on-screen keyboard away
// and the page's controls disabled. Released once, controls first, whatever
// happened to the work.
class OperationHold {
public:
    explicit OperationHold(ScreenContext& context) : context_(context), busy_(context.busy().hold()) {
        if (context_.frame() != nullptr && context_.frame()->keyboard != nullptr) context_.frame()->keyboard->hide();
        collectControlStates(controls_, context_.page());
        for (const ControlState& state : controls_) {
            if (state.control != nullptr) state.control->setEnabled(false);
        }
    }
    ~OperationHold() { release(); }
    OperationHold(const OperationHold&) = delete;
    OperationHold& operator=(const OperationHold&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        for (const ControlState& state : controls_) {
            if (state.control != nullptr) state.control->setEnabled(state.enabled);
        }
        busy_.release();
    }

private:
    ScreenContext& context_;
    HeldFlag::Hold busy_;
    std::vector<ControlState> controls_;
    bool released_ = false;
};

QCoro::Task<bool> confirmRestore(ScreenContext& context) {
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
    dialog->setTitle(QStringLiteral("Restore backup?"));
    auto* text = new QLabel(QStringLiteral(
        "This replaces the entire local database, including inspections, timesheets, invoice designs and invoice "
        "history, with the selected backup. Are you sure you want to continue?"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    dialog->setContent(text);
    dialog->setPrimaryButtonText(QStringLiteral("Continue"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    dialog->setDefaultButton(ui::DialogButton::None);
    QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
    const ui::DialogResult result = co_await shown;
    if (dialog != nullptr) dialog->deleteLater();
    co_return result == ui::DialogResult::Primary;
}

// The record a restored database opens with: the newest Draft, else the
// newest record, else a new one that is not stored.
Inspection recordAfterRestore(Database& database) {
    if (std::optional<Inspection> draft = database.latestDraft()) return std::move(*draft);
    std::vector<Inspection> records = database.searchInspections("");
    if (!records.empty()) return std::move(records.front());
    return Inspection{};
}

std::string failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unknown failure.";
    }
}

}  // namespace

QCoro::Task<void> FileScreen::runFileOperation(FileOperation operation) {
    ScreenContext& context = context_;
    const bool launchedOnFileScreen = context.screenKey() == "file";
    if (context.busy() || context.dialogOpen()) {
        QCoro::Task<void> told = context.showMessage(QStringLiteral("Please wait"),
                                                     QStringLiteral("Wait for the current operation to finish."));
        co_await told;
        co_return;
    }
    const FileOperationInfo& info = fileOperationInfo(operation);

    FileOperationJob job;
    std::optional<OperationHold> hold;
    try {
        if (operation == FileOperation::Restore) {
            QCoro::Task<bool> asked = confirmRestore(context);
            if (!co_await asked) co_return;
        }
        const std::optional<fs::path> chosen = chooseTransferFile(context.window(), operation, pickTransferFile);
        if (!chosen) co_return;
        if (context.database() == nullptr) throw std::runtime_error("The records database is not open.");
        if (isProtectedFile(*chosen, context.database()->path(), context.settingsFile())) {
            throw std::runtime_error(kProtectedFileRefusal);
        }
        job.operation = operation;
        job.target = *chosen;
        job.assets = assetsDirectory();
        job.dataFolder = dataDirectory();
        job.progress = progressFromPool();
        hold.emplace(context);
        showProgress(QString::fromUtf8(info.progressText));
    } catch (...) {
        const std::string reason = failureText(std::current_exception());
        endProgress();
        hold.reset();
        context.reportFailure(QStringLiteral("Operation failed"), QString::fromStdString(reason));
        co_return;
    }

    const fs::path target = job.target;
    std::string error;
    // Whether the restored records took the live ones' place, even when the
    // restore failed after that.
    bool restored = false;
    try {
        Database* database = context.database();
        AccessEngine* engine = accessEngine;
        QCoro::Task<void> work = ui::runInBackground([job = std::move(job), database, engine]() mutable {
            performFileOperation(std::move(job), *database, *engine);
        });
        co_await work;
        restored = operation == FileOperation::Restore;
    } catch (const RestoreIncomplete& failure) {
        restored = true;
        error = failure.what();
        if (error.empty()) error = "Unknown failure.";
    } catch (...) {
        error = failureText(std::current_exception());
        if (error.empty()) error = "Unknown failure.";
    }
    endProgress();
    hold->release();

    std::string afterwards;
    if (restored) {
        // The restored records are the records, whatever failed after they
        // took their place: the drawing, the warnings and the record of the
        // old database go, so that nothing of theirs is saved over them.
        context.setDrawing(nullptr);
        context.acknowledgedWarnings().clear();
        context.inspection() = Inspection{};
        try {
            context.inspection() = recordAfterRestore(*context.database());
        } catch (...) {
            afterwards = failureText(std::current_exception());
        }
        try {
            if (launchedOnFileScreen) {
                context.navigation().files();
            } else {
                context.navigation().home(std::nullopt);
            }
        } catch (...) {
            if (afterwards.empty()) afterwards = failureText(std::current_exception());
        }
    }
    if (!error.empty()) {
        QCoro::Task<void> told = context.showMessage(QStringLiteral("Operation failed"), QString::fromStdString(error));
        co_await told;
        co_return;
    }
    if (!afterwards.empty()) {
        context.reportFailure(QStringLiteral("Operation failed"), QString::fromStdString(afterwards));
        co_return;
    }
    QCoro::Task<void> told =
        context.showMessage(QString::fromUtf8(info.successTitle), QString::fromStdString(target.string()));
    co_await told;
}

}  // namespace pole::screens
