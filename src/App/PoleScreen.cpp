#include "App/App.h"

#include "App/PoleForm.h"
#include "Configuration/CustomFieldLayout.h"
#include "Inspection/CustomFieldsButton.h"
#include "Inspection/HeaderFields.h"
#include "Inspection/PoleFormRules.h"
#include "Platform/AppFolders.h"
#include "Ui/Columns.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>

namespace pole {

void App::showPole(bool) {
    screenKey = "pole";
    setSectionTitle("ENTER POLE RECORD");
    leavePage();

    for (const std::string& line : headerLocationLines(inspection)) addLabel(QString::fromStdString(line));

    const std::filesystem::path assets = assetsDirectory();
    const std::filesystem::path icons = assets / "icons" / "handheld" / "optimized";
    ui::GraphicButton* copy = ui::graphicButton(icons / "copy last_001.png", QStringLiteral("Copy Previous Record"), 80);
    copy->setFixedWidth(80);
    ui::onClick(copy, [this] { copyPreviousRecord(); });
    ui::GraphicButton* back = ui::graphicButton(icons / "back_001.png", QStringLiteral("Back to Home"), 80);
    back->setFixedWidth(80);
    ui::onClick(back, [this] { showHome(); });

    auto* bar = new QWidget();
    auto* barLayout = new QGridLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setHorizontalSpacing(8);
    barLayout->setColumnStretch(0, 1);
    barLayout->addWidget(ui::iconCaptionPanel(copy, QStringLiteral("COPY PREV"), false), 0, 0, Qt::AlignLeft);
    barLayout->addWidget(ui::iconCaptionPanel(back, QStringLiteral("BACK"), false), 0, 1);
    ui::appendToPanel(pagePanel, bar);

    if (!brandWarning.empty()) addLabel(QString::fromStdString(brandReferenceWarning(brandWarning)));

    ui::poleForm(
        pagePanel, inspection, *database, [this] { saveInspection(); }, assets / "help-tooltip.svg",
        [this](const QString& title, const std::vector<Brand>& brands) { showBrandHelp(title, brands); },
        contentColumn,
        [this](QAbstractButton* button, QLabel* label) {
            editNumericField("vintage", QStringLiteral("Date"), button, label);
        },
        [this] { editConstruction(); },
        [this](const std::string& key, const QString& label, QAbstractButton* button, QLabel* block) {
            editNumericField(key, label, button, block);
        },
        settings.AcceptMultipleInspectionMethods, settings.CircCalcEnabled, [this] { editCalculator(); });

    auto* bottom = new QWidget();
    try {
        if (customFieldsButtonShown(settings, [] { return loadCustomFieldLayout(); })) {
            auto* custom = new QPushButton(QStringLiteral("CUSTOM FIELDS"));
            custom->setAccessibleName(QStringLiteral("CUSTOM FIELDS"));
            custom->setMinimumHeight(44);
            ui::onClick(custom, [this] {
                try {
                    showExtensionFields();
                } catch (const std::exception& failure) {
                    reportFailure(QStringLiteral("Custom fields"), QString::fromUtf8(failure.what()));
                }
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
    ui::onClick(next, [this] { continueToNotes(); });
    ui::appendToPanel(bottom, ui::iconCaptionPanel(next, QStringLiteral("NEXT"), false));
    ui::appendToPanel(pagePanel, ui::stack(bottom, {1, 1}, 8));
    delete bottom;
}

void App::addLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ui::appendToPanel(pagePanel, label);
}

}  // namespace pole
