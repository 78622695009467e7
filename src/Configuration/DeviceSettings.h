#pragma once

#include "Configuration/TimeZones.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pole {

// The settings of one device, as settings.xml holds them. Members carry the
// names of their keys.
struct DeviceSettings {
    std::string Mode = "Handheld";        // "Handheld", "Tablet" or "Desktop"
    std::string ReportLayout = "Legacy";  // "Legacy" or "DVEC"
    bool CircCalcEnabled = true;
    bool VirtualKeyboardEnabled = false;  // used only in the "Handheld" mode
    bool GroundingEnabled = false;
    bool EdmEnabled = false;
    bool GpsEnabled = true;
    bool GpsAdvancedMode = false;  // positions come from the serial receiver
    std::string GpsComPort = "COM5";
    std::int32_t GpsBaudRate = 4800;
    double GpsUereMeters = 0.0;  // multiplies HDOP for an accuracy estimate; 0: no estimate
    double GpsGreenBelowMeters = 3.0;
    double GpsRedFromMeters = 10.0;
    bool CheckGpsCadastral = false;
    bool AdvancedWeatherData = false;
    bool ClearancesEnabled = false;
    bool AcceptMultipleInspectionMethods = false;
    std::string Inspector;
    std::string TimeZone = defaultTimeZone();  // one of kUsTimeZones' Windows identifiers
    std::string Customer = "Delvaro Valley Electric Cooperative";
    std::string ResistanceReadingLabel = "Reading";
    double GpsToleranceMeters = 804.67;  // cadastral check tolerance
    std::int32_t EffectiveCircumferenceWarningPercent = 50;

    bool operator==(const DeviceSettings&) const = default;
};

// Reads settings.xml. When no file stands at the path, the defaults are written
// there and returned. previous, when given, supplies GroundingEnabled,
// ClearancesEnabled and CheckGpsCadastral for keys the file leaves out. The
// result always has Mode "Handheld" and GpsAdvancedMode true. Failures throw
// std::runtime_error with the sentence to show; a failing existence test throws
// std::filesystem::filesystem_error.
DeviceSettings loadSettings(const std::filesystem::path& path, const DeviceSettings* previous = nullptr);

// Checks the settings, writes settings.xml.tmp beside the path, flushes it and
// moves it over the path, then flushes the folder. Settings that the reader
// would refuse are refused here, so a saved file always loads. The parent
// folder is created when missing (0700).
void saveSettings(const DeviceSettings& settings, const std::filesystem::path& path);

// The device mode the settings put in force: always "Handheld".
std::string defaultDeviceMode(const DeviceSettings& settings);

// "&", "<" and ">" escaped for an element value, tab, line feed and carriage
// return written as character references; any other byte below 0x20 throws
// "Settings text cannot contain control characters."
std::string escapeSettingsText(std::string_view text);

}  // namespace pole
