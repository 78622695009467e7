#pragma once

#include "Configuration/DeviceSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace pole {

// What an action key of the settings screen asks for.
enum class SettingsAction {
    Ignored,
    Refresh,               // "refresh": rebuild the settings screen once the current event is done
    EditSetting,           // "inspector", "time-zone", "serial-port", "gps-source"
    ReportLayout,          // "layout"
    DataControls,          // "data"
    GpsTest,               // "gps"
    PortScan,              // "gps-scan"
    InstallConfiguration,  // "config"
    Authentication,        // "authentication"
};

// Exact, case-sensitive; an unknown key is Ignored.
SettingsAction settingsActionFor(std::string_view key);

// The values every save stores whatever the caller gave: the device mode
// "Handheld", the serial receiver as position source, and no advanced weather
// data without GPS.
DeviceSettings settingsForSave(DeviceSettings settings);

// Which services a save touches.
struct SettingsChanges {
    bool weather = false;    // GpsEnabled or AdvancedWeatherData
    bool cadastral = false;  // GpsEnabled or CheckGpsCadastral
    bool receiver = false;   // GpsAdvancedMode, GpsComPort or GpsBaudRate
};

SettingsChanges compareSettings(const DeviceSettings& before, const DeviceSettings& after);

// The on-screen keyboard is offered only on a handheld with the switch on.
bool keyboardWanted(const DeviceSettings& settings);

// After a configuration is installed: the new settings, in the device mode in
// force before unless the installed device settings were applied.
DeviceSettings settingsAfterInstall(DeviceSettings loaded, bool deviceSettingsApplied, const std::string& previousMode);

// The editor of one handheld setting, decided from the key before any control
// is built.
struct HandheldSettingForm {
    std::string key;
    std::string title;                // also the control's accessible name
    bool textEntry = false;           // "inspector": a text box
    std::string text;                 // its starting text
    std::vector<std::string> values;  // the drop-down list's option values ...
    std::vector<std::string> items;   // ... and what each shows
    int selected = -1;                // the item selected at first, -1 for none

    // The save button works for the text box, and for a list with a selection.
    bool saveEnabled() const { return textEntry || selected >= 0; }
};

inline constexpr int kInspectorMaxLength = 100;

// "inspector", "time-zone" and "gps-source" edit their own member; any other
// key edits the serial port, offered from the given port names.
HandheldSettingForm handheldSettingForm(const std::string& key, const DeviceSettings& settings,
                                        const std::vector<std::string>& ports);

// The settings with the form's member set from the typed text or the chosen
// index; an index outside the options leaves them unchanged.
DeviceSettings applyHandheldSetting(const HandheldSettingForm& form, DeviceSettings settings, const std::string& text,
                                    int index);

}  // namespace pole
