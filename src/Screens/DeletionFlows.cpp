#include "Screens/DeletionFlows.h"

#include "Documentation/DrawingModel.h"
#include "Inspection/RecordMaintenance.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Ui/ContentDialog.h"
#include "Ui/MessageDialogs.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace pole::screens {
namespace {

// A dialog whose content is a wrapping text above the picture buttons of a
// graphic confirmation.
QWidget* questionPanel(const QString& question) {
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* text = new QLabel(question);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    return panel;
}

}  // namespace

QCoro::Task<void> deleteRecord(ScreenContext& context, std::int64_t id, std::string uuid, std::string poleNumber,
                               std::optional<std::int64_t> neighbour) {
    if (context.busy() || context.dialogOpen()) co_return;
    try {
        const fs::path icons = assetsDirectory() / "icons" / "handheld" / "optimized";
        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
        dialog->setTitle(QStringLiteral("Delete record?"));
        QWidget* panel = questionPanel(
            QString::fromStdString("This action will permanently remove " + deleteRecordName(poleNumber, id) +
                                   " from this device. This action is not reversible. Are you sure?"));
        const std::shared_ptr<bool> confirmed = ui::graphicalConfirmation(
            dialog, panel, icons / "delete record.png", QStringLiteral("Confirm delete"), icons / "cancel button.png");
        QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
        co_await shown;
        if (dialog != nullptr) dialog->deleteLater();
        if (!*confirmed) co_return;

        const RecordDeletion result =
            deleteInspectionRecord(*context.database(), id, uuid, context.inspection().id, neighbour);
        if (!result.deleted) {
            context.navigation().home(std::nullopt);
            context.reportFailure(QStringLiteral("Record unavailable"),
                                  QStringLiteral("The selected record no longer exists."));
            co_return;
        }
        if (result.replacement) {
            context.inspection() = *result.replacement;
            context.setDrawing(nullptr);
        }
        context.navigation().home(neighbour);
    } catch (const std::exception& failure) {
        context.reportFailure(QStringLiteral("Cannot delete record"), QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<void> clearAllRecords(ScreenContext& context) {
    if (context.busy()) {
        QCoro::Task<void> told =
            context.showMessage(QStringLiteral("Clear"),
                                QStringLiteral("Wait for GPS or camera operation to finish before clearing records."));
        co_await told;
        co_return;
    }
    const bool fromFileScreen = context.screenKey() == "file";
    try {
        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
        dialog->setTitle(QStringLiteral("Clear all inspection records?"));
        QWidget* panel = questionPanel(QStringLiteral(
            "This deletes all completed and draft inspections, drawings, and photographs on this device. Inspector "
            "assignment, settings.xml, reference data, timesheets, invoice designs and saved invoice history are "
            "kept."));
        const std::shared_ptr<bool> confirmed = ui::graphicalConfirmation(
            dialog, panel, assetsDirectory() / "icons" / "handheld" / "filescreen" / "optimized" / "yes clear.png",
            QStringLiteral("Confirm clearing all inspection records"), {});
        QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
        co_await shown;
        if (dialog != nullptr) dialog->deleteLater();
        if (!*confirmed) co_return;

        // A refusal, or records that could not be deleted, leave everything as
        // it was: the current record stays and the user is told.
        const ClearAllOutcome outcome = clearAllInspections(*context.database(), dataDirectory());
        if (outcome.cleared) {
            context.inspection() = Inspection{};
            context.setDrawing(nullptr);
            if (fromFileScreen) {
                context.navigation().files();
            } else {
                context.navigation().home(std::nullopt);
            }
        }
        context.setStatus(outcome.status);
        if (!outcome.reportTitle.empty()) {
            context.reportFailure(QString::fromStdString(outcome.reportTitle),
                                  QString::fromStdString(outcome.reportText));
        }
    } catch (const std::exception& failure) {
        context.setStatus(std::string("Clear failed: ") + failure.what());
        context.reportFailure(QStringLiteral("Clear failed"), QString::fromUtf8(failure.what()));
    }
}

}  // namespace pole::screens
