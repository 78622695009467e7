#include "Screens/HandheldSettingEditor.h"

#include "Configuration/SettingsRules.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Screens/SettingsSave.h"
#include "Ui/Accessibility.h"
#include "Ui/Columns.h"
#include "Ui/ContentDialog.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace pole::screens {

HandheldSettingEditor::HandheldSettingEditor(ScreenContext& context, std::function<std::vector<std::string>()> ports,
                                             std::function<void()> rebuild)
    : context_(context), ports_(std::move(ports)), rebuild_(std::move(rebuild)) {}

QCoro::Task<void> HandheldSettingEditor::edit(std::string key) {
    ScreenContext& context = context_;
    if (context.busy() || context.dialogOpen() || context.settings().Mode == "Desktop") {
        co_return;
    }
    try {
        const std::vector<std::string> ports =
            key == "inspector" || key == "time-zone" || key == "gps-source" ? std::vector<std::string>{} : ports_();
        const HandheldSettingForm form = handheldSettingForm(key, context.settings(), ports);

        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
        dialog->setTitle(QString::fromStdString(form.title));
        dialog->setAccessibleName(QString::fromStdString(form.title));
        auto* panel = new QWidget();
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);

        QPointer<QLineEdit> textBox;
        QPointer<QComboBox> list;
        if (form.textEntry) {
            textBox = new QLineEdit(QString::fromStdString(form.text));
            textBox->setMaxLength(kInspectorMaxLength);
            textBox->setMinimumHeight(48);
            textBox->setAccessibleName(QStringLiteral("Inspector"));
            layout->addWidget(textBox);
        } else {
            list = new QComboBox();
            list->setMinimumHeight(48);
            list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            for (const std::string& item : form.items) {
                list->addItem(QString::fromStdString(item));
            }
            list->setCurrentIndex(form.selected);
            list->setAccessibleName(QString::fromStdString(form.title));
            layout->addWidget(list);
        }

        auto saved = std::make_shared<bool>(false);
        const auto icons = assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
        ui::GraphicButton* save =
            ui::graphicButton(icons / "Save Back alt.png", QStringLiteral("Save and go back"), 80);
        save->setEnabled(form.saveEnabled());
        ui::onClick(save, [saved, dialog] {
            *saved = true;
            if (dialog != nullptr) dialog->hide();
        });
        ui::GraphicButton* dismiss =
            ui::graphicButton(icons / "dismiss.png", QStringLiteral("Dismiss without saving"), 80);
        ui::onClick(dismiss, [dialog] {
            if (dialog != nullptr) dialog->hide();
        });
        auto* buttons = new QWidget();
        ui::appendToPanel(buttons, save);
        ui::appendToPanel(buttons, dismiss);
        ui::Grid* row = ui::stack(buttons, {1, 1}, 8);
        delete buttons;
        layout->addWidget(row);
        dialog->setContent(panel);

        QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
        co_await shown;

        if (*saved && dialog != nullptr) {
            const std::string text = textBox != nullptr ? textBox->text().toStdString() : std::string();
            const int index = list != nullptr ? list->currentIndex() : -1;
            saveSettings(context, applyHandheldSetting(form, context.settings(), text, index));
        }
        if (dialog != nullptr) {
            dialog->deleteLater();
        }
        if (context.screenKey() == "settings" && context.settings().Mode == "Handheld") {
            rebuild_();
        }
    } catch (const std::exception& failure) {
        logDiagnostic(std::string("Settings editor failed: ") + failure.what());
    }
}

}  // namespace pole::screens
