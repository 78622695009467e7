#include "Screens/SettingsSave.h"

#include "Configuration/SettingsRules.h"
#include "Screens/ScreenContext.h"

#include "Ui/VirtualKeyboard.h"

#include <exception>
#include <string>

namespace pole::screens {

void saveSettings(ScreenContext& context, DeviceSettings saved) {
    try {
        saved = settingsForSave(std::move(saved));
        pole::saveSettings(saved, context.settingsFile());
        if (context.database() != nullptr) {
            context.database()->setInspector(saved.Inspector, saved.TimeZone);
        }
        const SettingsChanges changes = compareSettings(context.settings(), saved);
        context.settings() = saved;
        if (changes.weather) {
            context.navigation().restartWeather();
        }
        if (context.frame() != nullptr) {
            context.frame()->refreshRibbon();
        }
        if (context.database() != nullptr) {
            context.database()->gpsEnabled = context.settings().GpsEnabled;
        }
        if (changes.cadastral || changes.receiver) {
            context.acknowledgedWarnings().clear();
        }
        if (context.frame() != nullptr && context.frame()->keyboard != nullptr) {
            ui::VirtualKeyboard& keyboard = *context.frame()->keyboard;
            keyboard.setEnabled(keyboardWanted(context.settings()));
            if (!keyboard.enabled()) {
                keyboard.hide();
            }
        }
        context.setStatus("Settings saved to settings.xml. New records will use this inspector and time zone.");
    } catch (const std::exception& failure) {
        context.setStatus(std::string("Settings were not saved: ") + failure.what());
        context.reportFailure("Settings were not saved", failure.what());
    }
}

}  // namespace pole::screens
