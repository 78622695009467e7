#include "Screens/SettingsPage.h"

#include "Configuration/SyncIni.h"
#include "Ui/Columns.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace pole::screens {

SettingsPage::SettingsPage(QWidget* panel, const DeviceSettings& settings, std::function<void(DeviceSettings)> saved,
                           std::function<void(std::string)> action, std::function<void()> back,
                           std::filesystem::path assets)
    : panel(panel),
      settings(settings),
      saved(std::move(saved)),
      action(std::move(action)),
      back(std::move(back)),
      assets(std::move(assets)) {}

std::filesystem::path SettingsPage::iconFolder() const {
    return assets / "icons" / "handheld" / "settingsscreen" / "optimized";
}

ui::GraphicButton* SettingsPage::iconButton(const std::string& icon, const std::string& caption,
                                            const std::string& key) {
    ui::GraphicButton* button =
        ui::graphicButton(iconFolder() / icon, QString::fromStdString(caption), kSettingsTileSize);
    ui::onClick(button, [this, key] { action(key); });
    return button;
}

QWidget* SettingsPage::tile(const SettingsTile& tile) {
    ui::GraphicButton* button = nullptr;
    if (tile.action.empty()) {
        button = ui::graphicButton(assets / "icons" / "handheld" / "optimized" / tile.icon,
                                   QString::fromStdString(tile.caption), kSettingsBackTileSize);
        ui::onClick(button, [this] { back(); });
    } else {
        button = iconButton(tile.icon, tile.caption, tile.action);
    }
    return ui::iconCaptionPanel(button, QString::fromStdString(tile.label), tile.flagged);
}

void SettingsPage::appendRow(const std::vector<SettingsTile>& tiles) {
    auto* row = new QWidget();
    new QVBoxLayout(row);
    for (const SettingsTile& each : tiles) {
        ui::appendToPanel(row, tile(each));
    }
    ui::Grid* grid = ui::stack(row, {1, 1, 1}, 8);
    delete row;
    ui::appendToPanel(panel, grid);
}

void SettingsPage::render() {
    const SettingsPageModel model = settingsPageModel(settings, isSyncDisabled());
    appendRow(model.firstRow);

    ui::GraphicButton* gps = ui::graphicButton(iconFolder() / model.gpsTile.icon,
                                               QString::fromStdString(model.gpsTile.caption), kSettingsTileSize);
    ui::onClick(gps, [this] {
        DeviceSettings copy = settings;
        copy.GpsEnabled = !settings.GpsEnabled;
        saved(copy);
        action("refresh");
    });
    ui::appendToPanel(panel, ui::iconCaptionPanel(gps, QString::fromStdString(model.gpsTile.label), false));

    if (!model.gpsRow.empty()) {
        appendRow(model.gpsRow);
    }
    appendRow(model.reportRow);
    appendRow(model.lastRow);
}

}  // namespace pole::screens
