#include "Configuration/SettingsPageModel.h"

#include "Configuration/TimeZones.h"
#include "Core/Text.h"

#include <array>

namespace pole {

SettingsPageModel settingsPageModel(const DeviceSettings& settings, bool syncDisabled) {
    SettingsPageModel model;
    if (!syncDisabled) {
        model.firstRow.push_back({"simple-auth.png", "Authentication", "AUTH", false, "authentication"});
    }
    const bool noInspector = trimWhitespace(settings.Inspector).empty();
    model.firstRow.push_back({"simple-inspector.png", "Inspector",
                              noInspector ? "INSPECTOR REQUIRED" : settings.Inspector, noInspector, "inspector"});
    std::string zoneLabel;
    for (const UsTimeZone& zone : kUsTimeZones) {
        if (zone.windowsId == settings.TimeZone) {
            zoneLabel = zone.label;
        }
    }
    model.firstRow.push_back({"simple-timezone.png", "Time Zone", zoneLabel, false, "time-zone"});

    model.gpsTile = settings.GpsEnabled ? SettingsTile{"gps.png", "GPS on", "GPS", false, {}}
                                        : SettingsTile{"gps off.png", "GPS off", "GPS", false, {}};
    if (settings.GpsEnabled) {
        model.gpsRow = {
            {"simple-port.png", "Select serial port", settings.GpsComPort, false, "serial-port"},
            {"simple-test.png", "GPS diagnostics", "TEST", false, "gps"},
            {"simple-scan.png", "Port scan utility", "PORT SCAN", false, "gps-scan"},
        };
    }
    model.reportRow = {{"simple-layout.png", "Report Layout", "REPORT LAYOUT", false, "layout"}};
    model.lastRow = {
        {"simple-data.png", "Data Controls", "DATA CONTROLS", false, "data"},
        {"simple-upload.png", "Install configuration file", "UPLOAD CFG", false, "config"},
        {"back_001.png", "Back to Home", "BACK", false, {}},
    };
    return model;
}

std::vector<std::vector<DataToggle>> dataControlRows(const DeviceSettings& settings) {
    std::vector<std::vector<DataToggle>> rows{
        {
            {&DeviceSettings::GroundingEnabled, "GROUNDING", "simple-grounding.png", "simple-grounding off.png", false},
            {&DeviceSettings::ClearancesEnabled, "CLEARANCE", "simple-clearance.png", "simple-clearance off.png",
             false},
            {&DeviceSettings::CircCalcEnabled, "REDUCTION CALC", "simple-reduction.png", "simple-reduction off.png",
             false},
        },
        {
            {&DeviceSettings::VirtualKeyboardEnabled, "VIRTUAL KEYBOARD", "simple-keyboard.png",
             "simple-keyboard off.png", false},
        },
        {
            {&DeviceSettings::EdmEnabled, "KALMIRO EDM", "simple-edm.png", "simple-edm off.png", false},
        },
    };
    if (settings.GpsEnabled) {
        rows[1].push_back(
            {&DeviceSettings::CheckGpsCadastral, "VERIFY PLSS", "simple-plss.png", "simple-plss off.png", true});
        rows[1].push_back({&DeviceSettings::AdvancedWeatherData, "ADV WEATHER", "simple-weather.png",
                           "simple-weather off.png", true});
    }
    return rows;
}

DeviceSettings toggledSettings(DeviceSettings settings, bool DeviceSettings::*flag) {
    settings.*flag = !(settings.*flag);
    return settings;
}

std::string toggleCaption(const std::string& caption, bool on) { return caption + (on ? " on" : " off"); }

}  // namespace pole
