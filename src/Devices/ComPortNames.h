#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Settings keep serial ports under their Windows names. One fixed rule maps
// them to devices: COM1-COM32 are ttyS0-31, COM33-COM64 ttyUSB0-31 and
// COM65-COM96 ttyACM0-31.

// The Windows name of a device ("ttyUSB0" is "COM33"); none for a device
// outside the three families.
std::optional<std::string> comPortNameForDevice(std::string_view device);

// The device name of a port name ("COM33" is "ttyUSB0"); none for a name
// that is no port name or lies beyond COM96.
std::optional<std::string> deviceForComPort(std::string_view name);

// The folder that holds the serial devices: "/dev", or the absolute folder
// that ORLANTIC_SERIAL_DEVICE_DIR names (tests point it at pseudo-terminals).
std::filesystem::path serialDeviceFolder();

// The number after "COM" of a is smaller than that of b.
bool compareComPorts(const std::string& a, const std::string& b);

// The port names of the given devices in numeric order without repeats; COM1
// to COM9 when none maps to a name.
std::vector<std::string> comPortNames(const std::vector<std::string>& devices);

// The ports present in deviceFolder: character devices of the three families;
// a ttyS device counts only when ttyClassFolder (sysfs's tty class) gives it a
// UART type other than 0. COM1 to COM9 when there are none.
std::vector<std::string> listComPortsIn(const std::filesystem::path& deviceFolder,
                                        const std::filesystem::path& ttyClassFolder);

// The serial ports present on this system.
std::vector<std::string> listComPorts();

}  // namespace pole
