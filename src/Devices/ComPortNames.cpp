#include "Devices/ComPortNames.h"

#include "Core/GpsReading.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {
namespace {

struct Family {
    std::string_view prefix;
    int first;  // the COM number of device 0
};
constexpr int kFamilySize = 32;
constexpr std::array<Family, 3> kFamilies{{{"ttyS", 1}, {"ttyUSB", 33}, {"ttyACM", 65}}};

// The UART type sysfs reports for a ttyS device; 0 (or nothing) means that
// the port exists in the driver without hardware behind it.
bool hasUart(const fs::path& ttyClassFolder, const std::string& device) {
    std::ifstream in(ttyClassFolder / device / "type");
    int type = 0;
    return in >> type && type != 0;
}

}  // namespace

std::optional<std::string> comPortNameForDevice(std::string_view device) {
    for (const Family& family : kFamilies) {
        if (device.substr(0, family.prefix.size()) != family.prefix) continue;
        const std::string_view digits = device.substr(family.prefix.size());
        if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        const int index = std::stoi(std::string(digits));
        if (index >= kFamilySize) return std::nullopt;
        return "COM" + std::to_string(family.first + index);
    }
    return std::nullopt;
}

std::optional<std::string> deviceForComPort(std::string_view name) {
    if (!isComPortName(name)) return std::nullopt;
    const int number = std::stoi(std::string(name.substr(3)));
    for (const Family& family : kFamilies) {
        if (number >= family.first && number < family.first + kFamilySize) {
            return std::string(family.prefix) + std::to_string(number - family.first);
        }
    }
    return std::nullopt;
}

fs::path serialDeviceFolder() {
    const char* value = std::getenv("ORLANTIC_SERIAL_DEVICE_DIR");
    if (value != nullptr && *value != '\0' && fs::path(value).is_absolute()) return fs::path(value);
    return "/dev";
}

bool compareComPorts(const std::string& a, const std::string& b) {
    return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
}

std::vector<std::string> comPortNames(const std::vector<std::string>& devices) {
    std::vector<std::string> names;
    for (const std::string& device : devices) {
        if (auto name = comPortNameForDevice(device)) names.push_back(std::move(*name));
    }
    if (names.empty()) {
        for (int n = 1; n <= 9; ++n) names.push_back("COM" + std::to_string(n));
    }
    std::sort(names.begin(), names.end(), compareComPorts);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> listComPortsIn(const fs::path& deviceFolder, const fs::path& ttyClassFolder) {
    std::vector<std::string> devices;
    std::error_code ec;
    for (fs::directory_iterator it(deviceFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string device = it->path().filename().string();
        if (!comPortNameForDevice(device)) continue;
        std::error_code statusError;
        if (!fs::is_character_file(it->path(), statusError)) continue;
        if (device.starts_with("ttyS") && !hasUart(ttyClassFolder, device)) continue;
        devices.push_back(device);
    }
    return comPortNames(devices);
}

std::vector<std::string> listComPorts() { return listComPortsIn(serialDeviceFolder(), "/sys/class/tty"); }

}  // namespace pole
