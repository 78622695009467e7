#pragma once

#include "Configuration/DeviceSettings.h"
#include "Configuration/SettingsPageModel.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace pole::ui {
class GraphicButton;
}

namespace pole::screens {

// The body of the settings screen: large picture tiles that show the current
// settings and hand an action key to the application. The page changes and
// stores nothing itself, except that the GPS tile turns GPS over through the
// saved callback and then asks for the screen to be rebuilt.
class SettingsPage {
public:
    SettingsPage(QWidget* panel, const DeviceSettings& settings, std::function<void(DeviceSettings)> saved,
                 std::function<void(std::string)> action, std::function<void()> back, std::filesystem::path assets);

    // Appends the tiles to the panel, top to bottom.
    void render();

private:
    ui::GraphicButton* iconButton(const std::string& icon, const std::string& caption, const std::string& key);
    QWidget* tile(const SettingsTile& tile);
    void appendRow(const std::vector<SettingsTile>& tiles);
    std::filesystem::path iconFolder() const;

    QPointer<QWidget> panel;
    const DeviceSettings& settings;
    std::function<void(DeviceSettings)> saved;
    std::function<void(std::string)> action;
    std::function<void()> back;
    std::filesystem::path assets;
};

}  // namespace pole::screens
