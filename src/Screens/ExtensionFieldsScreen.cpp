#include "Screens/ExtensionFieldsScreen.h"

#include "Configuration/CustomFieldLayout.h"
#include "Inspection/CustomFieldValues.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Ui/Accessibility.h"
#include "Ui/Caption.h"
#include "Ui/Columns.h"
#include "Ui/FormFields.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/TouchButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pole::screens {
namespace {

constexpr int kTouchHeight = 48;
constexpr std::size_t kCustomFieldCount = 10;

// What the screen's controls and its BACK share while it is shown.
struct ExtensionScreenState {
    Inspection working;
    std::map<std::string, QPointer<QLineEdit>> texts;
    std::vector<CustomFieldDefinition> definitions;
    std::array<std::function<std::string()>, kCustomFieldCount> readers;
};

QString yesNoCaption(const std::string& value) {
    if (value.empty()) return QStringLiteral("Not set");
    return value == "1" ? QStringLiteral("Yes") : QStringLiteral("No");
}

QLineEdit* customTextBox(const QString& name, const std::string& value, bool numeric) {
    auto* box = new QLineEdit(QString::fromStdString(value));
    ui::setAccessibleText(box, name);
    box->setMinimumHeight(kTouchHeight);
    if (numeric) box->setInputMethodHints(Qt::ImhPreferNumbers);
    return box;
}

// The control of one custom field, preset from its value text, added to the
// cell; returns the reader of its value as text ("" for none).
std::function<std::string()> addCustomControl(QBoxLayout* cell, const CustomFieldDefinition& definition,
                                              const std::string& value) {
    const QString name = QString::fromStdString(definition.label);
    switch (definition.kind) {
        case 0: {
            auto state = std::make_shared<std::string>(value);
            auto* button = new QPushButton(yesNoCaption(value));
            ui::setAccessibleText(button, name);
            button->setMinimumHeight(kTouchHeight);
            QObject::connect(button, &QPushButton::clicked, button, [button, state] {
                *state = state->empty() ? "1" : (*state == "1" ? "0" : "");
                button->setText(yesNoCaption(*state));
            });
            cell->addWidget(button);
            return [state] { return *state; };
        }
        case 1: {
            auto* group = new QButtonGroup(cell->parentWidget());
            group->setObjectName(QString::fromStdString(fmt::format("extension-{}", definition.number)));
            std::vector<std::pair<QPointer<QRadioButton>, std::string>> radios;
            for (const std::string& option : definition.options) {
                auto* radio = new ui::TouchRadioButton(ui::captionText(QString::fromStdString(option)));
                ui::setAccessibleText(radio, name + QLatin1Char(' ') + QString::fromStdString(option));
                radio->setMinimumHeight(kTouchHeight);
                group->addButton(radio);
                radio->setChecked(option == value);
                cell->addWidget(radio);
                radios.emplace_back(radio, option);
            }
            auto* clear = new QPushButton(QStringLiteral("Clear"));
            ui::setAccessibleText(clear, QStringLiteral("Clear ") + name);
            clear->setMinimumHeight(kTouchHeight);
            const QPointer<QButtonGroup> weakGroup = group;
            QObject::connect(clear, &QPushButton::clicked, clear, [weakGroup] {
                if (weakGroup == nullptr) return;
                // An exclusive group keeps one button checked; it lets go for the clearing.
                weakGroup->setExclusive(false);
                for (QAbstractButton* radio : weakGroup->buttons()) radio->setChecked(false);
                weakGroup->setExclusive(true);
            });
            cell->addWidget(clear);
            return [radios] {
                for (const auto& [radio, option] : radios) {
                    if (radio != nullptr && radio->isChecked()) return option;
                }
                return std::string();
            };
        }
        case 2: {
            auto* box = new QComboBox();
            ui::setAccessibleText(box, name);
            box->setMinimumHeight(kTouchHeight);
            box->addItem(QStringLiteral("Not set"));
            int selected = 0;
            for (const std::string& option : definition.options) {
                if (selected == 0 && option == value) selected = box->count();
                box->addItem(QString::fromStdString(option));
            }
            box->setCurrentIndex(selected);
            cell->addWidget(box);
            const QPointer<QComboBox> weak = box;
            const std::vector<std::string> options = definition.options;
            return [weak, options] {
                if (weak == nullptr) return std::string();
                const int index = weak->currentIndex();
                return index >= 1 && index <= static_cast<int>(options.size()) ? options[index - 1] : std::string();
            };
        }
        case 5: {
            auto* box = new ui::TouchCheckBox();
            ui::setAccessibleText(box, name);
            box->setMinimumHeight(kTouchHeight);
            box->setTristate(true);
            box->setCheckState(value == "1" ? Qt::Checked : value == "0" ? Qt::Unchecked : Qt::PartiallyChecked);
            cell->addWidget(box);
            const QPointer<QCheckBox> weak = box;
            return [weak] {
                if (weak == nullptr) return std::string();
                switch (weak->checkState()) {
                    case Qt::Checked:
                        return std::string("1");
                    case Qt::Unchecked:
                        return std::string("0");
                    default:
                        return std::string();
                }
            };
        }
        default: {
            // 3 free text, 4 whole number, 6 decimal: read exactly as typed.
            QLineEdit* box = customTextBox(name, value, definition.kind != 3);
            cell->addWidget(box);
            const QPointer<QLineEdit> weak = box;
            return [weak] { return weak != nullptr ? weak->text().toStdString() : std::string(); };
        }
    }
}

}  // namespace

ExtensionFieldsScreen::ExtensionFieldsScreen(ScreenContext& context) : context_(context) {}

bool ExtensionFieldsScreen::hasStandardCustomFields() const {
    const DeviceSettings& settings = context_.settings();
    return settings.GroundingEnabled || settings.ClearancesEnabled || settings.EdmEnabled;
}

void ExtensionFieldsScreen::show() {
    ScreenContext& context = context_;
    const Inspection& inspection = context.inspection();
    const DeviceSettings& settings = context.settings();
    QWidget* pagePanel = context.page();
    // A layout that cannot be read leaves the pole screen as it is.
    std::vector<CustomFieldDefinition> definitions = loadCustomFieldLayout();

    context.setScreen("extensions", "CUSTOM FIELDS");
    context.leavePage();

    auto state = std::make_shared<ExtensionScreenState>();
    state->working = inspection;
    state->definitions = std::move(definitions);

    auto* standard = new QWidget();
    auto* standardLayout = new QVBoxLayout(standard);
    standardLayout->setContentsMargins(0, 0, 0, 0);
    standardLayout->setSpacing(8);
    const auto addText = [&](const std::string& key, const QString& label) {
        state->texts[key] =
            ui::text(standard, label, inspectionFieldValue(inspection, key), 20, nullptr, true, nullptr);
    };
    if (settings.GroundingEnabled) {
        addText("reading1", QStringLiteral("Resistance (ohms)"));
        ui::check(standard, QStringLiteral("Ground wire repair"),
                  inspectionFieldValue(inspection, "ground_wire") == "1",
                  [state](bool checked) { state->working.fields["ground_wire"] = checked ? "1" : "0"; });
        const std::vector<std::string> counts{"", "0", "1", "2", "3", "4", "5"};
        for (const auto& [key, label] :
             {std::pair{"ground_rods", "Ground rods installed"}, std::pair{"guy_markers", "Guy markers installed"}}) {
            ui::choice(
                standard, QString::fromUtf8(label), inspectionFieldValue(inspection, key), counts,
                [state, key = std::string(key)](const std::string& item) { state->working.fields[key] = item; }, false);
        }
    }
    if (settings.ClearancesEnabled) addText("clearance", QStringLiteral("Clearance"));
    if (settings.EdmEnabled) addText("EDM", QString::fromUtf8("EDM (0\u201320000)"));
    if (hasStandardCustomFields()) {
        ui::appendToPanel(pagePanel, standard);
    } else {
        delete standard;
    }

    // Ten cells, two to a row: field n in row n / 2, column n mod 2.
    for (std::uint64_t rowIndex = 0; rowIndex < kCustomFieldCount / 2; ++rowIndex) {
        QWidget rowPanel;
        for (std::uint64_t column = 0; column < 2; ++column) {
            const std::uint64_t number = 2 * rowIndex + column;
            auto* cell = new QWidget();
            auto* cellLayout = new QVBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            cellLayout->setSpacing(4);
            cell->setMinimumHeight(50);
            for (const CustomFieldDefinition& definition : state->definitions) {
                if (definition.number != number) continue;
                const std::string caption = definition.label + (definition.required ? " (required)" : "");
                auto* label = new QLabel(QString::fromStdString(caption));
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(true);
                cellLayout->addWidget(label);
                state->readers[number] =
                    addCustomControl(cellLayout, definition, customFieldValueText(definition, inspection));
                break;
            }
            cellLayout->addStretch(1);
            ui::appendToPanel(&rowPanel, cell);
        }
        ui::appendToPanel(pagePanel, ui::stack(&rowPanel, {1, 1}, 8));
    }

    const std::filesystem::path icons = assetsDirectory() / "icons" / "handheld" / "optimized";
    ui::GraphicButton* back = ui::graphicButton(icons / "back_001.png", QStringLiteral("Back to Pole Info"), 64);
    ui::onClick(back, [this, state] {
        ScreenContext& context = context_;
        try {
            std::map<std::string, std::string> typed;
            for (const auto& [key, box] : state->texts) typed[key] = box != nullptr ? box->text().toStdString() : "";
            Inspection updated =
                applyCustomFieldValues(state->working, typed, state->definitions, [&state](std::uint64_t number) {
                    const auto& reader = state->readers.at(number);
                    return reader ? reader() : std::string();
                });
            context.database()->savePole(updated);
            context.inspection() = std::move(updated);
        } catch (const std::exception& failure) {
            context.reportFailure(QStringLiteral("Custom fields"), QString::fromUtf8(failure.what()));
            return;
        }
        context.start(QStringLiteral("Back to Pole Info"), [&context] { context.navigation().pole(); });
    });
    ui::appendToPanel(pagePanel, ui::iconCaptionPanel(back, QStringLiteral("BACK"), false));
}

}  // namespace pole::screens
