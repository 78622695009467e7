#pragma once

#include "Devices/PortScan.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pole::screens {

class DataControlsDialog;
class HandheldSettingEditor;
class ScreenContext;
class SettingsPage;
struct SyncSession;

// The settings screen: the page of picture tiles, and what their action keys
// ask for (an editor of one setting, the data controls, the configuration
// installer, the GPS test and port scan, or the screens that arrive with later
// work).
class SettingsScreen {
public:
    // The sync sign-in goes through the session.
    SettingsScreen(ScreenContext& context, SyncSession& sync);
    ~SettingsScreen();
    SettingsScreen(const SettingsScreen&) = delete;
    SettingsScreen& operator=(const SettingsScreen&) = delete;

    void show();
    // A tile's action key. A tool window or dialog still open is closed first,
    // and the key waits for its owner.
    void settingsAction(const std::string& key);
    // BACK: an open tool window or dialog closes, else the home screen.
    void settingsBack();
    QCoro::Task<void> editHandheldSetting(std::string key);
    QCoro::Task<void> dataControlsDialog();

    // Where the configuration installer gets its archive and the serial port
    // editor its ports (the system's, unless a test puts its own in).
    std::function<std::optional<std::filesystem::path>(QWidget* owner)> pickConfiguration;
    std::function<std::vector<std::string>()> comPortNames;
    // Which program the port scan runs to probe each port (this program itself
    // unless a test puts a stand-in there).
    PortScanOptions portScan;

private:
    ScreenContext& context_;
    SyncSession& sync_;
    std::shared_ptr<SettingsPage> page_;
    std::unique_ptr<HandheldSettingEditor> editor_;
    std::unique_ptr<DataControlsDialog> dataControls_;
};

}  // namespace pole::screens
