/*
 * Saves the drawing of the current inspection and clears it on request. Saving stores the strokes
 * text in the record first and then writes the drawing files; the outcome stays in
 * drawingSaveFailed, which completeInspection reads to decide whether it may go on. Clearing
 * changes the model, whose report leads back into a save.
 */
#include "App/App.h"

#include "App/MainWindow.h"
#include "Core/DrawingStrokes.h"
#include "Documentation/DrawingModel.h"
#include "Documentation/DrawingSave.h"
#include "Ui/ContentDialog.h"

#include <QLabel>
#include <QPointer>

#include <exception>
#include <string>
#include <vector>

namespace pole {

void App::saveDrawing(const std::string& strokesText) {
    inspection.fields["drawing_strokes"] = strokesText;
    saveInspection();  // reports its own outcome, which the drawing's replaces

    // Without a drawing (the documentation screen was not built for this
    // record) the stored strokes are what there is to draw.
    std::vector<DrawingStroke> strokes;
    CalculatorLayer layer;
    if (drawing != nullptr) {
        strokes = drawing->strokes();
        layer = drawing->calculatorLayer();
    } else {
        strokes = parseDrawingStrokes(strokesText);
    }
    // The flag is set before leaving, so that completing the inspection also stops when there is
    // no database.
    if (database == nullptr) {
        drawingSaveFailed = true;
        setStatus("Drawing save failed: The records database is not open.");
        return;
    }
    const DrawingSaveOutcome outcome = saveDrawingFiles(inspection, *database, strokes, layer);
    drawingSaveFailed = !outcome.saved;
    setStatus(outcome.status);
}

QCoro::Task<void> App::clearDrawing() {
    if (dialogOpen || drawing == nullptr) co_return;
    const std::int64_t id = inspection.id;
    try {
        // Only a calculator diagram calls for a confirmation; manual marks alone are cleared at
        // once.
        if (inspectionFieldValue(inspection, "calculator_layer") == "1") {
            QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(window.get());
            dialog->setTitle(QStringLiteral("Clear drawing?"));
            auto* text = new QLabel(QStringLiteral("Clear both the calculator diagram and manual marks? Eff Circ "
                                                   "and disposition will remain unchanged."));
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            dialog->setContent(text);
            dialog->setPrimaryButtonText(QStringLiteral("Clear"));
            dialog->setCloseButtonText(QStringLiteral("Cancel"));
            const ui::DialogResult answer = co_await showDialog(dialog);
            if (dialog != nullptr) dialog->deleteLater();
            // The record and the drawing can both have changed during the wait. Without these
            // checks the answer given for one record would clear another.
            if (answer != ui::DialogResult::Primary || inspection.id != id || drawing == nullptr) co_return;
        }
        // Must precede clear(), so that the save it sets off already stores the layer as removed.
        inspection.fields["calculator_layer"] = "0";
        // Held here: the report below saves through the screen's callback.
        const std::shared_ptr<DrawingModel> cleared = drawing;
        cleared->clear();
    } catch (const std::exception& failure) {
        setStatus(failure.what());
    }
}

}  // namespace pole
