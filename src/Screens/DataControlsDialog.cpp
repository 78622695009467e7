#include "Screens/DataControlsDialog.h"

#include "Configuration/SettingsPageModel.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Screens/SettingsSave.h"
#include "Ui/Accessibility.h"
#include "Ui/Columns.h"
#include "Ui/ContentDialog.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Icons.h"
#include "Ui/Panel.h"
#include "Ui/ToggleSwitch.h"

#include <QIcon>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace pole::screens {
namespace {

std::filesystem::path settingsIcons() {
    return assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
}

}  // namespace

DataControlsDialog::DataControlsDialog(ScreenContext& context) : context_(context) {}

QWidget* DataControlsDialog::dataToggleButton(const DataToggle& toggle) {
    const DeviceSettings& settings = context_.settings();
    const std::filesystem::path onIcon = settingsIcons() / toggle.onIcon;
    const std::filesystem::path offIcon = settingsIcons() / toggle.offIcon;
    const std::string caption = toggle.caption;
    const bool on = settings.*toggle.flag;
    ui::GraphicButton* button =
        ui::graphicButton(on ? onIcon : offIcon, QString::fromStdString(toggleCaption(caption, on)), 80);
    button->setProperty("iconFile", QString::fromUtf8(on ? toggle.onIcon : toggle.offIcon));
    QPointer<ui::GraphicButton> guarded = button;
    const auto flag = toggle.flag;
    const QString onName = QString::fromUtf8(toggle.onIcon);
    const QString offName = QString::fromUtf8(toggle.offIcon);
    ui::onClick(button, [this, guarded, flag, onIcon, offIcon, onName, offName, caption] {
        const DeviceSettings& settings = context_.settings();
        saveSettings(context_, toggledSettings(settings, flag));
        if (guarded == nullptr) return;
        // The button shows what the settings hold now: the old state when the save failed.
        const bool nowOn = settings.*flag;
        const QSize size = guarded->iconSize().expandedTo(QSize(80, 80));
        if (auto picture = ui::loadIconPixmap(nowOn ? onIcon : offIcon, size, 3.0)) {
            guarded->setIcon(QIcon(*picture));
        } else {
            guarded->setIcon(QIcon());
        }
        guarded->setProperty("iconFile", nowOn ? onName : offName);
        ui::setAccessibleText(guarded, QString::fromStdString(toggleCaption(caption, nowOn)));
    });
    return ui::iconCaptionPanel(button, QString::fromStdString(caption), false);
}

QCoro::Task<void> DataControlsDialog::show() {
    ScreenContext& context = context_;
    if (context.dialogOpen() || context.busy()) {
        co_return;
    }
    try {
        QWidget* window = context.window();
        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(window);
        dialog->setTitle(QStringLiteral("Data Controls"));
        dialog->setCloseButtonText(QStringLiteral("Dismiss"));
        dialog->setMinimumWidth(0);
        const QWidget* layoutGrid = context.frame() != nullptr ? context.frame()->layoutGrid.data() : nullptr;
        const int rootWidth = layoutGrid != nullptr ? layoutGrid->width() : (window != nullptr ? window->width() : 0);
        dialog->setMaximumWidth(std::max(200, rootWidth - 24));

        auto* panel = new QWidget();
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // Picture buttons only: the dialog keeps no text button.
        dialog->setCloseButtonText(QString());

        for (const std::vector<DataToggle>& row : dataControlRows(context.settings())) {
            auto* tiles = new QWidget();
            for (const DataToggle& toggle : row) {
                ui::appendToPanel(tiles, dataToggleButton(toggle));
            }
            ui::Grid* grid = ui::stack(tiles, {1, 1, 1}, 8);
            delete tiles;
            layout->addWidget(grid);
        }

        auto* methods = new ui::ToggleSwitch(QStringLiteral("Accept multiple inspection methods"));
        methods->setAccessibleName(QStringLiteral("Accept multiple inspection methods"));
        methods->setChecked(context.settings().AcceptMultipleInspectionMethods);
        QObject::connect(methods, &ui::ToggleSwitch::toggled, methods, [this](bool on) {
            DeviceSettings copy = context_.settings();
            copy.AcceptMultipleInspectionMethods = on;
            saveSettings(context_, copy);
        });
        layout->addWidget(methods);

        ui::GraphicButton* dismiss =
            ui::graphicButton(settingsIcons() / "simple-dismiss.png", QStringLiteral("Dismiss Data Controls"), 80);
        ui::onClick(dismiss, [dialog] {
            if (dialog != nullptr) dialog->hide();
        });
        layout->addWidget(ui::iconCaptionPanel(dismiss, QStringLiteral("DISMISS"), false));
        dialog->setContent(panel);

        QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
        co_await shown;
        if (dialog != nullptr) {
            dialog->deleteLater();
        }
    } catch (const std::exception& failure) {
        logDiagnostic(std::string("Data controls failed: ") + failure.what());
    }
}

}  // namespace pole::screens
