#pragma once

#include "Configuration/DeviceSettings.h"

#include <string>
#include <vector>

namespace pole {

// One tile of the settings screen. The action key goes to the action
// callback; the back tile has none and calls the back callback.
struct SettingsTile {
    std::string icon;      // file name in the settings screen's icon folder
    std::string caption;   // the button's accessible name and tooltip
    std::string label;     // shown under the button; none when empty
    bool flagged = false;  // label in red: the setting needs attention
    std::string action;
};

struct SettingsPageModel {
    std::vector<SettingsTile> firstRow;   // sign-in (unless sync is off), inspector, time zone
    SettingsTile gpsTile;                 // alone on its row; flips GpsEnabled
    std::vector<SettingsTile> gpsRow;     // only while GPS is on
    std::vector<SettingsTile> reportRow;  // the report layout
    std::vector<SettingsTile> lastRow;    // data controls, configuration, back
};

inline constexpr double kSettingsTileSize = 80;
inline constexpr double kSettingsBackTileSize = 96;

SettingsPageModel settingsPageModel(const DeviceSettings& settings, bool syncDisabled);

// The data controls: one graphic on/off button per flag, and the switch for
// several inspection methods.
struct DataToggle {
    bool DeviceSettings::*flag;
    const char* caption;
    const char* onIcon;
    const char* offIcon;
    bool needsGps;  // shown only while GPS is on
};

// Rows of three columns, in order: grounding, clearance, calculator; the
// keyboard with the two GPS features; the EDM alone.
std::vector<std::vector<DataToggle>> dataControlRows(const DeviceSettings& settings);

// The settings with one flag turned over.
DeviceSettings toggledSettings(DeviceSettings settings, bool DeviceSettings::*flag);

// The accessible caption of a toggle: its caption and " on" or " off".
std::string toggleCaption(const std::string& caption, bool on);

}  // namespace pole
