/*
 * Decides the settings screen's rules as plain functions that take settings and hand back new
 * values, keeping no state between calls. A key first becomes an action; for a setting to edit,
 * handheldSettingForm builds the form and applyHandheldSetting later turns that same form and the
 * user's input into changed settings. settingsForSave then forces the fixed values, and
 * compareSettings tells from two versions which services are affected.
 */
#include "Configuration/SettingsRules.h"

#include "Configuration/TimeZones.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pole {

SettingsAction settingsActionFor(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, SettingsAction>, 11> kActions{{
        {"refresh", SettingsAction::Refresh},
        {"inspector", SettingsAction::EditSetting},
        {"time-zone", SettingsAction::EditSetting},
        {"serial-port", SettingsAction::EditSetting},
        {"gps-source", SettingsAction::EditSetting},
        {"layout", SettingsAction::ReportLayout},
        {"data", SettingsAction::DataControls},
        {"gps", SettingsAction::GpsTest},
        {"gps-scan", SettingsAction::PortScan},
        {"config", SettingsAction::InstallConfiguration},
        {"authentication", SettingsAction::Authentication},
    }};
    for (const auto& [name, action] : kActions) {
        if (name == key) {
            return action;
        }
    }
    return SettingsAction::Ignored;
}

DeviceSettings settingsForSave(DeviceSettings settings) {
    settings.Mode = "Handheld";
    // Advanced weather data depends on GPS, so switching GPS off clears it here; with GPS on the
    // caller's choice is kept.
    if (!settings.GpsEnabled) {
        settings.AdvancedWeatherData = false;
    }
    settings.GpsAdvancedMode = true;
    return settings;
}

// GpsEnabled feeds two of the flags: switching just that member sets weather and cadastral but
// leaves receiver false. Changing just GpsBaudRate does the reverse.
SettingsChanges compareSettings(const DeviceSettings& before, const DeviceSettings& after) {
    SettingsChanges changes;
    changes.weather = before.GpsEnabled != after.GpsEnabled || before.AdvancedWeatherData != after.AdvancedWeatherData;
    changes.cadastral = before.GpsEnabled != after.GpsEnabled || before.CheckGpsCadastral != after.CheckGpsCadastral;
    changes.receiver = before.GpsAdvancedMode != after.GpsAdvancedMode || before.GpsComPort != after.GpsComPort ||
                       before.GpsBaudRate != after.GpsBaudRate;
    return changes;
}

bool keyboardWanted(const DeviceSettings& settings) {
    // The mode must match exactly, letter case included. settingsForSave writes this same
    // spelling, so for settings that went through it the switch alone decides.
    return settings.VirtualKeyboardEnabled && settings.Mode == "Handheld";
}

DeviceSettings settingsAfterInstall(DeviceSettings loaded, bool deviceSettingsApplied,
                                    const std::string& previousMode) {
    loaded.Mode = deviceSettingsApplied ? defaultDeviceMode(loaded) : previousMode;
    return loaded;
}

HandheldSettingForm handheldSettingForm(const std::string& key, const DeviceSettings& settings,
                                        const std::vector<std::string>& ports) {
    HandheldSettingForm form;
    form.key = key;
    if (key == "inspector") {
        form.title = "Inspector";
        form.textEntry = true;
        form.text = settings.Inspector;
        return form;
    }
    if (key == "time-zone") {
        form.title = "Time Zone";
        // values and items grow together, so one index addresses both the stored identifier and
        // its label.
        for (const UsTimeZone& zone : kUsTimeZones) {
            if (zone.windowsId == settings.TimeZone) {
                // The size before the push is the index this zone is about to get: with "Central
                // Standard Time" stored, one entry is already in the list, so selected becomes 1.
                // A stored zone that is not in the table leaves -1, and saveEnabled stays false.
                form.selected = static_cast<int>(form.values.size());
            }
            form.values.emplace_back(zone.windowsId);
            form.items.emplace_back(zone.label);
        }
        return form;
    }
    if (key == "gps-source") {
        form.title = "GPS Source";
        form.values = {"windows", "serial"};
        form.items = {"Windows Location", "Serial GPS"};
        form.selected = settings.GpsAdvancedMode ? 1 : 0;
        return form;
    }
    form.title = "Serial port";
    form.values = ports;
    // The stored port may be absent from the given names, for instance with the receiver
    // unplugged. Adding it keeps the current value selectable: ports {"COM3"} with "COM5" stored
    // give {"COM3", "COM5"} and selected 1.
    if (std::find(form.values.begin(), form.values.end(), settings.GpsComPort) == form.values.end()) {
        form.values.push_back(settings.GpsComPort);
    }
    form.items = form.values;
    const auto found = std::find(form.values.begin(), form.values.end(), settings.GpsComPort);
    // The search cannot fail here, because the stored port was added above if it was missing.
    form.selected = static_cast<int>(found - form.values.begin());
    return form;
}

DeviceSettings applyHandheldSetting(const HandheldSettingForm& form, DeviceSettings settings, const std::string& text,
                                    int index) {
    if (form.textEntry) {
        settings.Inspector = text;
        return settings;
    }
    // The negative test comes before the cast, so -1 for "no selection" is refused before it can
    // turn into an unsigned number.
    if (index < 0 || static_cast<std::size_t>(index) >= form.values.size()) {
        return settings;
    }
    const std::string& value = form.values[static_cast<std::size_t>(index)];
    if (form.key == "time-zone") {
        settings.TimeZone = value;
    } else if (form.key == "gps-source") {
        settings.GpsAdvancedMode = value == "serial";
    } else {
        // Matches the fallback in handheldSettingForm: a key that has no branch of its own edits
        // the serial port in both functions.
        settings.GpsComPort = value;
    }
    return settings;
}

}  // namespace pole
