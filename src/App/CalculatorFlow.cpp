/*
 * Runs the decay calculator for the inspection in memory and stores its result. The coroutine
 * checks the original circumference, loads the reference table and shows the calculator dialog;
 * the dialog calls back into saveCalculatorResult, which writes the bitmap first and the record
 * after it. The pole screen is rebuilt only once the dialog has closed with a committed result.
 * The record id taken at the start ties the steps together, because the inspection can change
 * while a dialog is awaited.
 */
#include "App/App.h"

#include "App/MainWindow.h"
#include "Calculators/CalculatorResult.h"
#include "Calculators/DecayOutline.h"
#include "Calculators/DecayReference.h"
#include "Core/DrawingStrokes.h"
#include "Core/Files.h"
#include "Core/Text.h"
#include "Documentation/DrawingBitmap.h"
#include "Platform/AppFolders.h"
#include "Ui/ContentDialog.h"
#include "Ui/DecayCalculator.h"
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

namespace pole {
namespace {

const QString kReferenceCaption = QStringLiteral("RUS 1730B-121");

// An empty calculatorAssets stands for the installed assets folder. The PDF and the CSV are both
// found under the path returned here, so an override moves them together.
fs::path calculatorAssetsOf(const App& app) {
    return app.calculatorAssets.empty() ? assetsDirectory() : app.calculatorAssets;
}

bool openWith(const App& app, const fs::path& file) {
    return app.openDocument ? app.openDocument(file) : ui::openDocument(file);
}

QPushButton* noCircumferenceButton(const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    button->setMinimumWidth(0);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The record has no whole-inch original circumference: the user may read up
// on measuring it in the reference document.
QCoro::Task<void> showNoCircumference(App& app, fs::path document) {
    // The guarded pointer turns null if the dialog is destroyed with its parent window during the
    // wait, which the check before deleteLater depends on.
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(app.window.get());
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

    // Shared with the click handler, so that the choice can still be read when the dialog is gone.
    // The handler only records it; the PDF is opened after the wait, with no dialog in front.
    auto openReference = std::make_shared<bool>(false);
    QObject::connect(dismiss, &QPushButton::clicked, dialog, [dialog] { dialog->hide(); });
    QObject::connect(reference, &QPushButton::clicked, dialog, [dialog, openReference] {
        *openReference = true;
        dialog->hide();
    });

    co_await app.showDialog(dialog);
    if (dialog != nullptr) dialog->deleteLater();
    if (*openReference && !openWith(app, document)) {
        app.setStatus("Could not open RUS 1730B-121. Check the file and default PDF viewer.");
    }
}

QCoro::Task<void> runCalculator(App& app) {
    if (app.dialogOpen || app.busy) {
        app.setStatus("Wait for the current operation to finish.");
        co_return;
    }
    const std::int64_t id = app.inspection.id;
    try {
        const fs::path assets = calculatorAssetsOf(app);
        const fs::path document = assets / "circumferencevalidator" / "UEP_Bulletin_1730B-121.pdf";
        const std::optional<std::int32_t> original = parseDigits(inspectionFieldValue(app.inspection, "original"));
        if (!original) {
            co_await showNoCircumference(app, document);
            co_return;
        }
        // Both ends are accepted: 14 and 120 go on to the calculator, 13 and 121 get the message.
        if (*original < 14 || *original > 120) {
            co_await app.showMessage(QStringLiteral("Circumference Calculator"),
                                     QStringLiteral("Enter original circumference from 14 to 120 whole inches."));
            co_return;
        }
        decay::DecayReferenceSet references =
            decay::loadDecayReference(assets / "reference-data" / "decay-v1.csv");

        // The calculator and its dialog live until the dialog has closed.
        auto calculator = std::make_shared<ui::DecayCalculator>(
            app.window.get(), document, *original, std::move(references),
            [&app, id](const ui::DecayPlan& plan) { return app.saveCalculatorResult(id, plan); },
            [&app](const fs::path& file) { return openWith(app, file); });
        co_await app.showDialog(calculator->dialog());

        // Another record or screen may have come up while the dialog was open.
        if (calculator->committed() && app.inspection.id == id && app.screenKey == "pole") app.showPole(false);
    } catch (const std::exception& failure) {
        app.setStatus(std::string("Calculator unavailable: ") + failure.what());
    }
}

}  // namespace

// Nobody awaits the task, so control comes back at its first suspension and the rest runs from the
// event loop. That is why runCalculator catches exceptions itself and turns them into status text.
void App::editCalculator() {
    runCalculator(*this);
}

bool App::saveCalculatorResult(std::int64_t recordId, const ui::DecayPlan& plan) {
    // The plan was worked out for one record and must not land in another that has since been
    // loaded.
    if (inspection.id != recordId) return false;
    std::optional<fs::path> bitmap;
    try {
        if (database == nullptr) throw std::runtime_error("The records database is not open.");
        // All changes go into a copy. The record in memory is replaced only after savePole has
        // succeeded, so a failure leaves it as it was.
        Inspection updated = inspection;
        applyCalculatorResult(updated, plan);
        if (plan.writeDiagram) {
            // A new file for every result; the files of earlier ones stay.
            const fs::path folder = database->mediaFolder() / std::to_string(updated.id);
            createPrivateDirectories(folder);
            // The path is kept outside the try block so that the handler can remove a file left by
            // a failed write or a failed savePole.
            bitmap = makeTempSibling(folder / "calculator.bmp");
            saveDrawingBitmap(*bitmap, parseDrawingStrokes(inspectionFieldValue(updated, "drawing_strokes")),
                              readCalculatorLayer(updated), fs::path());
            updated.fields["drawing_path"] = pathToUtf8(*bitmap);
        }
        // Saved after the bitmap, so that the stored record does not name a drawing file that was
        // never written.
        database->savePole(updated);
        inspection = std::move(updated);
        setStatus("Calculator result saved. Eff Circ and drawing remain editable.");
        return true;
    } catch (const std::exception& failure) {
        if (bitmap) {
            // The error_code overload keeps a failed removal from throwing inside the handler,
            // which would hide the first failure.
            std::error_code ignored;
            fs::remove(*bitmap, ignored);
        }
        setStatus(std::string("Calculator not applied: ") + failure.what());
        return false;
    }
}

}  // namespace pole
