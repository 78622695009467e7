#include "App/App.h"

#include "App/MainWindow.h"
#include "Documentation/DrawingModel.h"
#include "Inspection/RecordMaintenance.h"
#include "Screens/RecordMaintenance.h"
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
    return screens::deleteRecord(context, id, std::move(uuid), std::move(poleNumber), neighbour);
}

QCoro::Task<void> App::clearAllRecords() {
    return screens::clearAllRecords(context);
}

}  // namespace pole
