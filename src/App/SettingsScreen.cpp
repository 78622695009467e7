#include "App/App.h"

#include "App/ConfigurationInstaller.h"
#include "App/MainWindow.h"
#include "App/SettingsPage.h"
#include "App/Startup.h"
#include "Configuration/SettingsRules.h"
#include "Platform/AppFolders.h"
#include "Ui/TabletRibbon.h"
#include "Ui/VirtualKeyboard.h"

#include <QLabel>
#include <QMenuBar>
#include <QTimer>

#include <exception>

namespace pole {

void App::showSettings(bool) {
    screenKey = "settings";
    setSectionTitle("SETTINGS");
    leavePage();
    settingsPage = std::make_shared<ui::SettingsPage>(
        pagePanel, settings, [this](DeviceSettings saved) { saveSettings(std::move(saved)); },
        [this](std::string key) { settingsAction(key); }, [this] { settingsBack(); }, assetsDirectory());
    settingsPage->render();
}

void App::settingsBack() {
    if (openWindow != nullptr) {
        openWindow->close();
    } else if (openDialog != nullptr) {
        openDialog->hide();
    } else {
        showHome();
    }
}

void App::settingsAction(const std::string& key) {
    // A tool window or dialog still open is closed first; its owner takes the
    // key up once it has gone.
    if (openWindow != nullptr || openDialog != nullptr) {
        pendingAction = key;
        if (openWindow != nullptr) {
            openWindow->close();
        } else {
            openDialog->hide();
        }
        return;
    }
    switch (settingsActionFor(key)) {
    case SettingsAction::Refresh:
        // Rebuilt once the event that asked for it has been handled, so that a
        // page is never torn down inside one of its own handlers.
        QTimer::singleShot(0, window.get(), [this] {
            if (screenKey == "settings") {
                showSettings(false);
            }
        });
        break;
    case SettingsAction::EditSetting:
        editHandheldSetting(key);
        break;
    case SettingsAction::DataControls:
        dataControlsDialog();
        break;
    case SettingsAction::InstallConfiguration:
        installConfiguration(*this);
        break;
    case SettingsAction::ReportLayout:
    case SettingsAction::GpsTest:
    case SettingsAction::PortScan:
    case SettingsAction::Authentication:
        showNotAvailable();
        break;
    case SettingsAction::Ignored:
        break;
    }
}

void App::saveSettings(DeviceSettings saved) {
    try {
        saved = settingsForSave(std::move(saved));
        pole::saveSettings(saved, locateSettingsFile());
        if (database != nullptr) {
            database->setInspector(saved.Inspector, saved.TimeZone);
        }
        const SettingsChanges changes = compareSettings(settings, saved);
        settings = saved;
        if (changes.weather) {
            restartWeather();
        }
        ui::updateRibbonItems(ribbon, screenKey, false, false);
        if (database != nullptr) {
            database->gpsEnabled = settings.GpsEnabled;
        }
        if (changes.cadastral || changes.receiver) {
            acknowledgedWarnings.clear();
        }
        if (keyboard != nullptr) {
            keyboard->setEnabled(keyboardWanted(settings));
            if (!keyboard->enabled()) {
                keyboard->hide();
            }
        }
        setStatus("Settings saved to settings.xml. New records will use this inspector and time zone.");
    } catch (const std::exception& failure) {
        setStatus(std::string("Settings were not saved: ") + failure.what());
        reportFailure("Settings were not saved", failure.what());
    }
}

}  // namespace pole
