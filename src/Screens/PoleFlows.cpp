#include "Screens/PoleScreen.h"

#include "Configuration/CustomFieldLayout.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Inspection/ContinueChecks.h"
#include "Inspection/RecordMaintenance.h"
#include "Screens/ScreenContext.h"
#include "Ui/ContentDialog.h"

#include <QLabel>
#include <QPointer>

#include <exception>
#include <string>

namespace pole::screens {

QCoro::Task<void> PoleScreen::copyPreviousRecord() {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    try {
        const std::int64_t id = inspection.id;
        const std::optional<Inspection> previous = context.database()->previousInspection(id);
        if (!previous) {
            QCoro::Task<void> told =
                context.showMessage(QStringLiteral("Copy previous"), QStringLiteral("No previous record exists."));
            co_await told;
            co_return;
        }
        if (hasIdentificationFields(inspection)) {
            QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
            dialog->setTitle(QStringLiteral("Overwrite pole identification and characteristics?"));
            auto* text =
                new QLabel(QStringLiteral("Only location, pole number, vintage, preservative, original "
                                          "circumference, species, class, and height will be copied."));
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            dialog->setContent(text);
            dialog->setPrimaryButtonText(QStringLiteral("Copy"));
            dialog->setCloseButtonText(QStringLiteral("Cancel"));
            QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
            const ui::DialogResult answer = co_await shown;
            if (dialog != nullptr) dialog->deleteLater();
            // Another record may have become current while the question was open.
            if (answer != ui::DialogResult::Primary || inspection.id != id) co_return;
        }
        const Inspection kept = inspection;
        copyIdentificationFields(inspection, *previous);
        if (context.saveInspection()) {
            context.navigation().pole();
        } else {
            inspection = kept;
        }
    } catch (const std::exception& failure) {
        context.setStatus(failure.what());
    }
}

QCoro::Task<void> PoleScreen::continueToNotes() {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    // The dialogs below suspend the flow; it goes on only for the record it began with.
    const std::int64_t id = inspection.id;
    const std::string errors = continueErrorText(inspection, [] { return loadCustomFieldLayout(); });
    if (!errors.empty()) {
        QCoro::Task<void> told =
            context.showMessage(QStringLiteral("Required fields and validation"), QString::fromStdString(errors));
        co_await told;
        co_return;
    }

    ReferenceCheck groundline;
    ReferenceCheck screening;
    try {
        groundline = context.database()->groundlineDimensionCheck(inspection);
    } catch (const std::exception& failure) {
        context.setStatus(failure.what());
        co_return;
    }
    const std::int32_t percent = context.settings().EffectiveCircumferenceWarningPercent;
    const std::string warnings = continueWarningText(inspection, percent, groundline);
    const std::string signature = warningSignature(inspection, percent, groundline.message);
    if (warningsNeedAcknowledgement(inspection, warnings, signature)) {
        QCoro::Task<void> told = context.showMessage(QString::fromUtf8("Inspection warning \xE2\x80\x94 may continue"),
                                                     QString::fromStdString(warnings));
        co_await told;
        if (inspection.id != id) co_return;
        inspection.fields[kWarningAcknowledgementField] = signature;
    }

    bool tableInstalled = true;
    try {
        screening = context.database()->circumferenceReference(inspection);
        if (screening.status == 0) tableInstalled = context.database()->hasCircumferenceReference();
    } catch (const std::exception& failure) {
        context.setStatus(failure.what());
        co_return;
    }
    auto dialog = screeningDialog(screening, circumferenceWarning);
    // Without the table no record can be screened: that is said once per start
    // (and logged), not at every record. With it, every record gets its answer.
    if (dialog && !tableInstalled) {
        if (circumferenceTableMissingTold) {
            dialog.reset();
        } else {
            circumferenceTableMissingTold = true;
            logDiagnostic(
                "Circumference check unavailable on this device: no circumference reference table is "
                "installed. " +
                dialog->second);
        }
    }
    if (dialog) {
        QCoro::Task<void> told =
            context.showMessage(QString::fromStdString(dialog->first), QString::fromStdString(dialog->second));
        co_await told;
        if (inspection.id != id) co_return;
    }

    // The record is stored before the next screen is built: a failure there
    // reaches whoever started the flow, with the record already safe.
    if (context.saveInspection()) context.navigation().documentation();
}

}  // namespace pole::screens
