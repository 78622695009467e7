/*
 * Takes the current record from its original circumference to a saved calculator result. A missing
 * value leads to a dialog offering the reference document, a value out of range to a message, and
 * a usable one to the calculator. The calculator calls back into saveCalculatorResult, which works
 * on a copy of the record and replaces the current one only after the database has accepted it.
 * Failures are reported in the status line.
 */
#include "Screens/CalculatorFlow.h"

#include "Calculators/CalculatorResult.h"
#include "Calculators/DecayOutline.h"
#include "Calculators/DecayReference.h"
#include "Core/DrawingStrokes.h"
#include "Core/Files.h"
#include "Core/MediaFolders.h"
#include "Core/Text.h"
#include "Documentation/DrawingBitmap.h"
#include "FeatureUi/DecayCalculator.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Ui/ContentDialog.h"
#include "Ui/OpenDocument.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace pole::screens {
namespace {

const QString kReferenceCaption = QStringLiteral("RUS 1730B-121");

// The zero minimum width lets both buttons shrink with their equal columns whatever their
// captions. Switching off auto-default keeps the Enter key from pressing one of them by accident.
QPushButton* noCircumferenceButton(const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    button->setMinimumWidth(0);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

CalculatorFlow::CalculatorFlow(ScreenContext& context) : context_(context) {}

// Evaluated on each call, so a folder assigned after construction still takes effect.
fs::path CalculatorFlow::assets() const { return calculatorAssets.empty() ? assetsDirectory() : calculatorAssets; }

bool CalculatorFlow::open(const fs::path& file) const {
    return openDocument ? openDocument(file) : ui::openDocument(file);
}

// The record has no whole-inch original circumference: the user may read up
// on measuring it in the reference document.
QCoro::Task<void> CalculatorFlow::showNoCircumference(fs::path document) {
    ScreenContext& context = context_;
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
    dialog->setTitle(QStringLiteral("No Circumference"));

    auto* buttons = new QWidget();
    auto* layout = new QGridLayout(buttons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    QPushButton* dismiss = noCircumferenceButton(QStringLiteral("Dismiss"));
    QPushButton* reference = noCircumferenceButton(kReferenceCaption);
    reference->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 4px; font-size: 12px; }"));
    layout->addWidget(dismiss, 0, 0);
    layout->addWidget(reference, 0, 1);
    dialog->setContent(buttons);

    // The handler only records the choice; the document is opened after the dialog has closed.
    auto openReference = std::make_shared<bool>(false);
    // The dialog is the connection's context object, so the handler cannot run once it is
    // destroyed and needs no null check.
    QObject::connect(dismiss, &QPushButton::clicked, dialog, [dialog] { dialog->hide(); });
    QObject::connect(reference, &QPushButton::clicked, dialog, [dialog, openReference] {
        *openReference = true;
        dialog->hide();
    });

    QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
    co_await shown;
    if (dialog != nullptr) dialog->deleteLater();
    // The flag is tested first, so dismissing the dialog never tries to open the document.
    if (*openReference && !open(document)) {
        context.setStatus("Could not open RUS 1730B-121. Check the file and default PDF viewer.");
    }
}

// The callbacks given to the calculator capture this object, so it must stay alive until the task
// has finished.
QCoro::Task<void> CalculatorFlow::run() {
    ScreenContext& context = context_;
    if (context.dialogOpen() || context.busy()) {
        context.setStatus("Wait for the current operation to finish.");
        co_return;
    }
    // Remembered because the current record can change while a dialog is open; both the save and
    // the later screen refresh compare against it.
    const std::int64_t id = context.inspection().id;
    try {
        const fs::path folder = assets();
        const fs::path document = folder / "circumferencevalidator" / "UEP_Bulletin_1730B-121.pdf";
        const std::optional<std::int32_t> original =
            parseDigits(inspectionFieldValue(context.inspection(), "original"));
        if (!original) {
            QCoro::Task<void> told = showNoCircumference(document);
            co_await told;
            co_return;
        }
        // Both limits are allowed: 14 and 120 open the calculator, while 13 and 121 get the
        // message.
        if (*original < 14 || *original > 120) {
            QCoro::Task<void> told =
                context.showMessage(QStringLiteral("Circumference Calculator"),
                                    QStringLiteral("Enter original circumference from 14 to 120 whole inches."));
            co_await told;
            co_return;
        }
        // Loaded before any calculator window exists, so an exception from here ends in the status
        // line without a dialog appearing.
        decay::DecayReferenceSet references = decay::loadDecayReference(folder / "reference-data" / "decay-v1.csv");

        // The calculator and its dialog live until the dialog has closed.
        auto calculator = std::make_shared<ui::DecayCalculator>(
            context.window(), document, *original, std::move(references),
            [this, id](const ui::DecayPlan& plan) { return saveCalculatorResult(id, plan); },
            [this](const fs::path& file) { return open(file); });
        QCoro::Task<ui::DialogResult> shown = context.showDialog(calculator->dialog());
        co_await shown;

        // Another record or screen may have come up while the dialog was open.
        if (calculator->committed() && context.inspection().id == id && context.screenKey() == "pole") {
            context.navigation().pole();
        }
    } catch (const std::exception& failure) {
        context.setStatus(std::string("Calculator unavailable: ") + failure.what());
    }
}

// Every change is made to a copy, so a failure needs no rollback of the record in memory; only a
// newly written bitmap has to be removed.
bool CalculatorFlow::saveCalculatorResult(std::int64_t recordId, const ui::DecayPlan& plan) {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    // Returns without a status message, before anything has been written.
    if (inspection.id != recordId) return false;
    // Stays empty until a file name has been obtained, which tells the handler below whether there
    // is a file to delete.
    std::optional<fs::path> bitmap;
    try {
        if (context.database() == nullptr) throw std::runtime_error("The records database is not open.");
        Inspection updated = inspection;
        applyCalculatorResult(updated, plan);
        if (plan.writeDiagram) {
            // A new file for every result; the files of earlier ones stay.
            const fs::path folder = makeMediaFolder(context.database()->mediaFolder(), std::to_string(updated.id));
            // Assigned before the drawing is written, so that a partly written file is also
            // removed on failure.
            bitmap = makeTempSibling(folder / "calculator.bmp");
            // Strokes and calculator layer are read from the updated copy, after the plan has been
            // applied, so the picture matches the record about to be saved.
            saveDrawingBitmap(*bitmap, parseDrawingStrokes(inspectionFieldValue(updated, "drawing_strokes")),
                              readCalculatorLayer(updated), fs::path());
            updated.fields["drawing_path"] = pathToUtf8(*bitmap);
        }
        // The save must come before the current record is replaced: if it throws, memory still
        // holds the old values and the handler deletes the new bitmap.
        context.database()->savePole(updated);
        inspection = std::move(updated);
        context.setStatus("Calculator result saved. Eff Circ and drawing remain editable.");
        return true;
    } catch (const std::exception& failure) {
        if (bitmap) {
            std::error_code ignored;
            // The error code overload keeps a failed removal from throwing out of the handler, so
            // the original failure is still reported.
            fs::remove(*bitmap, ignored);
        }
        context.setStatus(std::string("Calculator not applied: ") + failure.what());
        return false;
    }
}

}  // namespace pole::screens
