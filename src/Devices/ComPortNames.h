#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The Windows name under which settings keep a serial device ("ttyUSB0" is
// "COM33"); none for a device outside the three families.
std::optional<std::string> comPortNameForDevice(std::string_view device);

// The port names of the given devices in numeric order without repeats; COM1
// to COM9 when none maps to a name.
std::vector<std::string> comPortNames(const std::vector<std::string>& devices);

// The serial ports present on this system, by the same rule.
std::vector<std::string> systemComPorts();

}  // namespace pole
