#include "Screens/DocumentationScreen.h"

#include "Core/DrawingStrokes.h"
#include "Documentation/DrawingModel.h"
#include "Documentation/DrawingSave.h"
#include "Screens/ScreenContext.h"
#include "Ui/ContentDialog.h"

#include <QLabel>
#include <QPointer>

#include <exception>
#include <string>
#include <vector>

namespace pole::screens {

void DocumentationScreen::saveDrawing(const std::string& strokesText) {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    const std::shared_ptr<DrawingModel>& drawing = context.drawing();
    inspection.fields["drawing_strokes"] = strokesText;
    context.saveInspection();  // reports its own outcome, which the drawing's replaces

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
    if (context.database() == nullptr) {
        drawingSaveFailed = true;
        context.setStatus("Drawing save failed: The records database is not open.");
        return;
    }
    const DrawingSaveOutcome outcome = saveDrawingFiles(inspection, *context.database(), strokes, layer);
    drawingSaveFailed = !outcome.saved;
    context.setStatus(outcome.status);
}

QCoro::Task<void> DocumentationScreen::clearDrawing() {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    if (context.dialogOpen() || context.drawing() == nullptr) co_return;
    const std::int64_t id = inspection.id;
    try {
        if (inspectionFieldValue(inspection, "calculator_layer") == "1") {
            QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
            dialog->setTitle(QStringLiteral("Clear drawing?"));
            auto* text =
                new QLabel(QStringLiteral("Clear both the calculator diagram and manual marks? Eff Circ "
                                          "and disposition will remain unchanged."));
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            dialog->setContent(text);
            dialog->setPrimaryButtonText(QStringLiteral("Clear"));
            dialog->setCloseButtonText(QStringLiteral("Cancel"));
            QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
            const ui::DialogResult answer = co_await shown;
            if (dialog != nullptr) dialog->deleteLater();
            if (answer != ui::DialogResult::Primary || inspection.id != id || context.drawing() == nullptr) co_return;
        }
        inspection.fields["calculator_layer"] = "0";
        // Held here: the report below saves through the screen's callback.
        const std::shared_ptr<DrawingModel> cleared = context.drawing();
        cleared->clear();
    } catch (const std::exception& failure) {
        context.setStatus(failure.what());
    }
}

}  // namespace pole::screens
