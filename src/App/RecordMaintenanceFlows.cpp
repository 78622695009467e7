#include "App/App.h"

#include "App/MainWindow.h"
#include "Documentation/DrawingModel.h"
#include "Inspection/RecordMaintenance.h"
#include "Platform/AppFolders.h"
#include "Ui/ContentDialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace pole {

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

QCoro::Task<void> App::copyPreviousRecord() {
    try {
        const std::int64_t id = inspection.id;
        const std::optional<Inspection> previous = database->previousInspection(id);
        if (!previous) {
            co_await showMessage(QStringLiteral("Copy previous"), QStringLiteral("No previous record exists."));
            co_return;
        }
        if (hasIdentificationFields(inspection)) {
            QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(window.get());
            dialog->setTitle(QStringLiteral("Overwrite pole identification and characteristics?"));
            auto* text = new QLabel(QStringLiteral("Only location, pole number, vintage, preservative, original "
                                                   "circumference, species, class, and height will be copied."));
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            dialog->setContent(text);
            dialog->setPrimaryButtonText(QStringLiteral("Copy"));
            dialog->setCloseButtonText(QStringLiteral("Cancel"));
            const ui::DialogResult answer = co_await showDialog(dialog);
            if (dialog != nullptr) dialog->deleteLater();
            // Another record may have become current while the question was open.
            if (answer != ui::DialogResult::Primary || inspection.id != id) co_return;
        }
        const Inspection kept = inspection;
        copyIdentificationFields(inspection, *previous);
        if (saveInspection()) {
            showPole(false);
        } else {
            inspection = kept;
        }
    } catch (const std::exception& failure) {
        setStatus(failure.what());
    }
}

QCoro::Task<void> App::deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                    std::optional<std::int64_t> neighbour) {
    if (busy || dialogOpen) co_return;
    try {
        const fs::path icons = assetsDirectory() / "icons" / "handheld" / "optimized";
        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(window.get());
        dialog->setTitle(QStringLiteral("Delete record?"));
        QWidget* panel = questionPanel(QString::fromStdString(
            "This action will permanently remove " + deleteRecordName(poleNumber, id) +
            " from this device. This action is not reversible. Are you sure?"));
        const std::shared_ptr<bool> confirmed = graphicalConfirmation(
            dialog, panel, icons / "delete record.png", QStringLiteral("Confirm delete"), icons / "cancel button.png");
        co_await showDialog(dialog);
        if (dialog != nullptr) dialog->deleteLater();
        if (!*confirmed) co_return;

        const RecordDeletion result = deleteInspectionRecord(*database, id, uuid, inspection.id, neighbour);
        if (!result.deleted) {
            showHome();
            reportFailure(QStringLiteral("Record unavailable"),
                          QStringLiteral("The selected record no longer exists."));
            co_return;
        }
        if (result.replacement) {
            inspection = *result.replacement;
            drawing.reset();
        }
        showHome(neighbour);
    } catch (const std::exception& failure) {
        reportFailure(QStringLiteral("Cannot delete record"), QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<void> App::clearAllRecords() {
    if (busy) {
        co_await showMessage(QStringLiteral("Clear"),
                             QStringLiteral("Wait for GPS or camera operation to finish before clearing records."));
        co_return;
    }
    const bool fromFileScreen = screenKey == "file";
    try {
        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(window.get());
        dialog->setTitle(QStringLiteral("Clear all inspection records?"));
        QWidget* panel = questionPanel(QStringLiteral(
            "This deletes all completed and draft inspections, drawings, and photographs on this device. Inspector "
            "assignment, settings.xml, reference data, timesheets, invoice designs and saved invoice history are "
            "kept."));
        const std::shared_ptr<bool> confirmed = graphicalConfirmation(
            dialog, panel, assetsDirectory() / "icons" / "handheld" / "filescreen" / "optimized" / "yes clear.png",
            QStringLiteral("Confirm clearing all inspection records"));
        co_await showDialog(dialog);
        if (dialog != nullptr) dialog->deleteLater();
        if (!*confirmed) co_return;

        // A refusal, or records that could not be deleted, leave everything as
        // it was: the current record stays and the user is told.
        const ClearAllOutcome outcome = clearAllInspections(*database, dataDirectory());
        if (outcome.cleared) {
            inspection = Inspection{};
            drawing.reset();
            if (fromFileScreen) {
                showFiles();
            } else {
                showHome();
            }
        }
        setStatus(outcome.status);
        if (!outcome.reportTitle.empty()) {
            reportFailure(QString::fromStdString(outcome.reportTitle), QString::fromStdString(outcome.reportText));
        }
    } catch (const std::exception& failure) {
        setStatus(std::string("Clear failed: ") + failure.what());
        reportFailure(QStringLiteral("Clear failed"), QString::fromUtf8(failure.what()));
    }
}

}  // namespace pole
