#include "Screens/PoleScreen.h"

#include "Configuration/CustomFieldLayout.h"
#include "Inspection/CustomFieldsButton.h"
#include "Inspection/HeaderFields.h"
#include "Inspection/PoleFormRules.h"
#include "Platform/AppFolders.h"
#include "Screens/PoleForm.h"
#include "Screens/ScreenContext.h"
#include "Ui/Columns.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/Style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace pole::screens {

PoleScreen::PoleScreen(ScreenContext& context) : context_(context) {}

void PoleScreen::show() {
    ScreenContext& context = context_;
    context.setScreen("pole", "ENTER POLE RECORD");
    context.leavePage();

    for (const std::string& line : headerLocationLines(context.inspection())) addLabel(QString::fromStdString(line));

    const std::filesystem::path assets = assetsDirectory();
    const std::filesystem::path icons = assets / "icons" / "handheld" / "optimized";
    ui::GraphicButton* copy =
        ui::graphicButton(icons / "copy last_001.png", QStringLiteral("Copy Previous Record"), 80);
    copy->setFixedWidth(80);
    ui::onClick(copy, [this] {
        context_.start(QStringLiteral("Copy Previous Record"), [this] { return copyPreviousRecord(); });
    });
    ui::GraphicButton* back = ui::graphicButton(icons / "back_001.png", QStringLiteral("Back to Home"), 80);
    back->setFixedWidth(80);
    ui::onClick(back, [this] {
        context_.start(QStringLiteral("Back to Home"), [this] { context_.navigation().home(std::nullopt); });
    });

    auto* bar = new QWidget();
    auto* barLayout = new QGridLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setHorizontalSpacing(8);
    barLayout->setColumnStretch(0, 1);
    barLayout->addWidget(ui::iconCaptionPanel(copy, QStringLiteral("COPY PREV"), false), 0, 0, Qt::AlignLeft);
    barLayout->addWidget(ui::iconCaptionPanel(back, QStringLiteral("BACK"), false), 0, 1);
    ui::appendToPanel(context.page(), bar);

    if (!brandWarning.empty()) addLabel(QString::fromStdString(brandReferenceWarning(brandWarning)));

    const DeviceSettings& settings = context.settings();
    poleForm(
        context.page(), context.inspection(), *context.database(), [this] { context_.saveInspection(); },
        assets / "help-tooltip.svg",
        [this](const QString& title, const std::vector<Brand>& brands) {
            context_.start(title, [this, title, brands] { return showBrandHelp(title, brands); });
        },
        context.frame()->contentColumn,
        [this](QAbstractButton* button, QLabel* label) {
            context_.start(QStringLiteral("Date"), [this, button, label] {
                return editNumericField("vintage", QStringLiteral("Date"), button, label);
            });
        },
        [this] { context_.start(QStringLiteral("Construction"), [this] { context_.navigation().construction(); }); },
        [this](const std::string& key, const QString& label, QAbstractButton* button, QLabel* block) {
            context_.start(label,
                           [this, key, label, button, block] { return editNumericField(key, label, button, block); });
        },
        settings.AcceptMultipleInspectionMethods, settings.CircCalcEnabled,
        [this] {
            context_.start(QStringLiteral("Eff Circ calculator"), [this] { context_.navigation().calculator(); });
        });

    auto* bottom = new QWidget();
    try {
        if (customFieldsButtonShown(settings, [] { return loadCustomFieldLayout(); })) {
            auto* custom = new QPushButton(QStringLiteral("CUSTOM FIELDS"));
            custom->setAccessibleName(QStringLiteral("CUSTOM FIELDS"));
            custom->setMinimumHeight(ui::kTouchMinimum);
            ui::onClick(custom, [this] {
                context_.start(QStringLiteral("Custom fields"), [this] { context_.navigation().extensionFields(); });
            });
            auto* cell = new QWidget();
            auto* cellLayout = new QVBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            cellLayout->addWidget(custom);
            cellLayout->addStretch(1);
            ui::appendToPanel(bottom, cell);
        }
    } catch (const std::exception& failure) {
        addLabel(QString::fromUtf8(failure.what()));
    }

    ui::GraphicButton* next = ui::graphicButton(icons / "simple-continue.png", QStringLiteral("Continue to Notes"), 80);
    ui::onClick(next,
                [this] { context_.start(QStringLiteral("Continue to Notes"), [this] { return continueToNotes(); }); });
    ui::appendToPanel(bottom, ui::iconCaptionPanel(next, QStringLiteral("NEXT"), false));
    ui::appendToPanel(context.page(), ui::stack(bottom, {1, 1}, 8));
    delete bottom;
}

void PoleScreen::addLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ui::appendToPanel(context_.page(), label);
}

}  // namespace pole::screens
