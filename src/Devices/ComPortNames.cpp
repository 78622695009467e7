#include "Devices/ComPortNames.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <array>
#include <string_view>

namespace pole {

std::optional<std::string> comPortNameForDevice(std::string_view device) {
    struct Family {
        std::string_view prefix;
        int first;
    };
    // COM1-COM32 are ttyS0-31, COM33-COM64 ttyUSB0-31, COM65-COM96 ttyACM0-31.
    static constexpr std::array<Family, 3> kFamilies{{{"ttyS", 1}, {"ttyUSB", 33}, {"ttyACM", 65}}};
    for (const Family& family : kFamilies) {
        if (device.substr(0, family.prefix.size()) != family.prefix) continue;
        const std::string_view digits = device.substr(family.prefix.size());
        if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        const int index = std::stoi(std::string(digits));
        if (index > 31) return std::nullopt;
        return "COM" + std::to_string(family.first + index);
    }
    return std::nullopt;
}

std::vector<std::string> comPortNames(const std::vector<std::string>& devices) {
    std::vector<int> numbers;
    for (const std::string& device : devices) {
        if (const auto name = comPortNameForDevice(device)) {
            numbers.push_back(std::stoi(name->substr(3)));
        }
    }
    if (numbers.empty()) {
        for (int n = 1; n <= 9; ++n) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> names;
    for (const int n : numbers) names.push_back("COM" + std::to_string(n));
    return names;
}

std::vector<std::string> systemComPorts() {
    std::vector<std::string> devices;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        devices.push_back(port.portName().toStdString());
    }
    return comPortNames(devices);
}

}  // namespace pole
