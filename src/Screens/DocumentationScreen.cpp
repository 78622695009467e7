#include "Screens/DocumentationScreen.h"

#include "Calculators/DecayOutline.h"
#include "Core/Text.h"
#include "Documentation/DrawingModel.h"
#include "FeatureUi/DrawingCanvas.h"
#include "Inspection/Notes.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Ui/Accessibility.h"
#include "Ui/Columns.h"
#include "Ui/FormFields.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/MultiLineBox.h"
#include "Ui/Panel.h"
#include "Ui/SizeChanged.h"
#include "Ui/ToggleSwitch.h"
#include "Ui/TouchButtons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace pole::screens {
namespace {

constexpr float kNormalBrushWidth = 35.0f;
constexpr float kLargerBrushWidth = 70.0f;
constexpr int kDiagramSize = 224;

// The calculator's decay areas of the record, drawn beneath the marks.
CalculatorLayer calculatorLayerOf(const Inspection& record) { return readCalculatorLayer(record); }

QLabel* wrappingText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A vertical stack of the given widgets with that spacing, held in the middle
// of the height it is given.
QWidget* verticalStack(std::initializer_list<QWidget*> children, int spacing, bool centred) {
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (centred) layout->addStretch(1);
    for (QWidget* child : children) layout->addWidget(child);
    if (centred) layout->addStretch(1);
    return panel;
}

// One row of the page: the widgets side by side in columns of the given weights.
ui::Grid* row(std::initializer_list<QWidget*> children, const std::vector<double>& weights, double spacing) {
    QWidget panel;
    for (QWidget* child : children) ui::appendToPanel(&panel, child);
    return ui::stack(&panel, weights, spacing);
}

}  // namespace

DocumentationScreen::DocumentationScreen(ScreenContext& context) : context_(context) {
    // The larger brush belongs to this screen: it survives only this screen
    // being built again.
    context_.onLeavePage([this](const std::string& nextKey) {
        if (nextKey != "documentation") largerBrush = false;
    });
}

void DocumentationScreen::show() {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    QWidget* pagePanel = context.page();
    // The key first: leaving the page keeps the larger brush for this screen only.
    context.setScreen("documentation", "NOTES");
    context.leavePage();

    const std::filesystem::path icons = assetsDirectory() / "icons" / "handheld" / "optimized";

    // BACK, a third of the window wide at most.
    ui::GraphicButton* back = ui::graphicButton(icons / "back_001.png", QStringLiteral("Back to Pole Info"), 80);
    ui::onClick(back, [this] {
        context_.start(QStringLiteral("Back to Pole Info"), [this] { context_.navigation().pole(); });
    });
    QWidget* backPanel = ui::iconCaptionPanel(back, QStringLiteral("BACK"), false);
    auto* backRow = new ui::Grid();
    backRow->append(backPanel, 0, 0);
    backRow->layout()->setAlignment(backPanel, Qt::AlignLeft);
    const QPointer<QWidget> content = context.frame()->layoutGrid;
    const QPointer<QWidget> pageHost = context.frame()->pageHost;
    const auto backWidth = [content](int available) {
        const int third = content != nullptr ? static_cast<int>(0.33 * content->width()) : available;
        return std::max(0, std::min(third, available));
    };
    backPanel->setFixedWidth(backWidth(pageHost != nullptr ? pageHost->width() : 0));
    const QPointer<QWidget> weakBack = backPanel;
    ui::onSizeChanged(backRow, [weakBack, backWidth](QSize size) {
        if (weakBack != nullptr) weakBack->setFixedWidth(backWidth(size.width()));
    });
    ui::appendToPanel(pagePanel, backRow);

    // The drawing over the calculator's diagram; it stays with the record when
    // the screen goes.
    CalculatorLayer layer;
    try {
        layer = calculatorLayerOf(inspection);
    } catch (const std::exception& failure) {
        ui::appendToPanel(pagePanel, wrappingText(QStringLiteral("Calculator layer unavailable: ") +
                                                  QString::fromUtf8(failure.what())));
    }
    // A drawing that is no longer the current one (its widget may still be
    // going) saves nothing over the record that replaced it.
    auto self = std::make_shared<const DrawingModel*>(nullptr);
    context.setDrawing(std::make_shared<DrawingModel>(
        inspectionFieldValue(inspection, "drawing_strokes"),
        [this, self](const std::string& strokes) {
            if (context_.drawing() != nullptr && context_.drawing().get() == *self) saveDrawing(strokes);
        },
        std::move(layer)));
    *self = context.drawing().get();
    context.drawing()->setBrushWidth(largerBrush ? kLargerBrushWidth : kNormalBrushWidth);

    auto* canvas = new ui::Drawing(context.drawing());
    canvas->setMaximumSize(kDiagramSize, kDiagramSize);
    auto* title = new QLabel(QStringLiteral("DECAY DIAGRAM"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    auto* diagram = verticalStack({title, canvas}, 4, false);
    static_cast<QVBoxLayout*>(diagram->layout())->setAlignment(canvas, Qt::AlignLeft);

    // The switch's header stands above it: the column is too narrow for both in a line.
    auto* brush = new ui::ToggleSwitch(QString());
    ui::setAccessibleText(brush, QStringLiteral("Larger Brush"));
    auto* brushHeader = new QLabel(QStringLiteral("Larger Brush"));
    brushHeader->setTextFormat(Qt::PlainText);
    brush->setChecked(largerBrush);
    QObject::connect(brush, &QAbstractButton::toggled, brush, [this](bool on) {
        largerBrush = on;
        if (context_.drawing() != nullptr)
            context_.drawing()->setBrushWidth(on ? kLargerBrushWidth : kNormalBrushWidth);
    });
    ui::GraphicButton* clear = ui::graphicButton(icons / "clear drawing.png", QStringLiteral("Clear drawing"), 80);
    ui::onClick(clear, [this] { context_.start(QStringLiteral("Clear drawing"), [this] { return clearDrawing(); }); });
    QWidget* tools = verticalStack(
        {verticalStack({brushHeader, brush}, 4, false), ui::iconCaptionPanel(clear, QStringLiteral("CLEAR"), false)},
        12, true);
    ui::appendToPanel(pagePanel, row({diagram, tools}, {2, 1}, 8));

    // The comments are stored under the notes rule; the box keeps them as typed.
    // Comments the rule refuses are not stored, and the refusal shows under the
    // box (this screen has no status line to speak of), where it can be put right.
    ui::MultiLineBox* notes = ui::multiLineText(
        pagePanel, QStringLiteral("COMMENTS"), inspection.notes, 255, 100, [this](const std::string& typed) {
            try {
                context_.inspection().notes = toUtf8(normalizeNotes(toUtf16(typed)));
            } catch (const std::exception& failure) {
                context_.setStatus(failure.what());
                throw;
            }
            context_.saveInspection();
        });

    QWidget* acquire = nullptr;
    if (context.settings().GpsEnabled) {
        ui::GraphicButton* gps = ui::graphicButton(icons / "get gps alt.png", QStringLiteral("Acquire GPS"), 80);
        ui::onClick(gps, [this] {
            context_.start(QStringLiteral("Acquire GPS"), [this] { context_.navigation().gpsScreen(); });
        });
        acquire = ui::iconCaptionPanel(gps, QStringLiteral("ACQUIRE"), false);
    } else {
        acquire = new QWidget();
    }
    ui::GraphicButton* codes = ui::graphicButton(icons / "codes.png", QStringLiteral("Comment abbreviations"), 80);
    const QPointer<QWidget> notesBox = notes;
    ui::onClick(codes, [this, notesBox] {
        context_.start(QStringLiteral("Comment abbreviations"),
                       [this, notesBox] { return showCommentAbbreviations(notesBox); });
    });
    ui::GraphicButton* images = ui::graphicButton(icons / "camera.png", QStringLiteral("Images"), 80);
    ui::onClick(images,
                [this] { context_.start(QStringLiteral("Images"), [this] { context_.navigation().images(); }); });
    ui::appendToPanel(pagePanel, row({acquire, ui::iconCaptionPanel(codes, QStringLiteral("CODES"), false),
                                      ui::iconCaptionPanel(images, QStringLiteral("IMAGES"), false)},
                                     {1, 1, 1}, 8));

    auto* transformers = new ui::TouchCheckBox(QStringLiteral("Transformer(s)"));
    transformers->setAccessibleName(QStringLiteral("Transformer(s)"));
    transformers->setMinimumHeight(48);
    transformers->setChecked(inspectionFieldValue(inspection, "transformers") == "1");
    QObject::connect(transformers, &QCheckBox::clicked, transformers, [this](bool ticked) {
        context_.inspection().fields["transformers"] = ticked ? "1" : "0";
        context_.saveInspection();
    });
    if (context.settings().GpsEnabled) {
        QString latitude = QStringLiteral("Latitude: ?");
        QString longitude = QStringLiteral("Longitude: ?");
        if (inspection.gps) {
            latitude = QString::fromStdString(fmt::format("Latitude: {:.6f}", inspection.gps->latitude));
            longitude = QString::fromStdString(fmt::format("Longitude: {:.6f}", inspection.gps->longitude));
        }
        ui::appendToPanel(pagePanel, row({verticalStack({transformers}, 0, true),
                                          verticalStack({wrappingText(latitude), wrappingText(longitude)}, 4, true)},
                                         {1, 1.6}, 8));
    } else {
        ui::appendToPanel(pagePanel, row({verticalStack({transformers}, 0, true)}, {1, 1.6}, 8));
    }

    ui::GraphicButton* finish =
        ui::graphicButton(icons / "finish save.png", QStringLiteral("Finished - save inspection"), 88);
    ui::onClick(finish, [this] {
        context_.start(QStringLiteral("Finished - save inspection"), [this] { return completeInspection(); });
    });
    ui::appendToPanel(pagePanel, finish);
}

}  // namespace pole::screens
