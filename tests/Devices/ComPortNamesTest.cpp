#include "Devices/ComPortNames.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

const std::vector<std::string> kFallback{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};

TEST(ComPortNames, DeviceNamesMapToWindowsNames) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"ttyS0", "COM1"},         {"ttyS31", "COM32"},    {"ttyUSB0", "COM33"},       {"ttyUSB31", "COM64"},
        {"ttyACM0", "COM65"},      {"ttyACM31", "COM96"},  {"ttyS32", std::nullopt},   {"ttyUSB01", std::nullopt},
        {"ttyAMA0", std::nullopt}, {"ttyS", std::nullopt}, {"ttyUSB1x", std::nullopt}, {"../ttyS1", std::nullopt},
    };
    for (const auto& [device, name] : cases) {
        EXPECT_EQ(comPortNameForDevice(device), name) << device;
    }
    EXPECT_EQ(comPortNames({"ttyUSB1", "ttyS2", "ttyUSB1", "ttyAMA0"}), (std::vector<std::string>{"COM3", "COM34"}));
    EXPECT_EQ(comPortNames({}),
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
}

TEST(ComPortNames, PortNamesMapToDevicesByTheSameRule) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"COM1", "ttyS0"},      {"COM32", "ttyS31"},     {"COM33", "ttyUSB0"},    {"COM64", "ttyUSB31"},
        {"COM65", "ttyACM0"},   {"COM96", "ttyACM31"},   {"COM97", std::nullopt}, {"COM99999", std::nullopt},
        {"COM0", std::nullopt}, {"COM05", std::nullopt}, {"com5", std::nullopt},  {"COM5/../x", std::nullopt},
        {"", std::nullopt},     {"ttyS0", std::nullopt},
    };
    for (const auto& [name, device] : cases) {
        EXPECT_EQ(deviceForComPort(name), device) << name;
    }
    for (int n = 1; n <= 96; ++n) {
        const std::string name = "COM" + std::to_string(n);
        const auto device = deviceForComPort(name);
        ASSERT_TRUE(device) << name;
        EXPECT_EQ(comPortNameForDevice(*device), name);
    }
}

TEST(ComPortNames, SortedByNumberWithoutRepeats) {
    EXPECT_TRUE(compareComPorts("COM3", "COM10"));
    EXPECT_FALSE(compareComPorts("COM10", "COM3"));
    EXPECT_FALSE(compareComPorts("COM3", "COM3"));
    // COM10, COM3 and COM3 again.
    EXPECT_EQ(comPortNames({"ttyS9", "ttyS2", "ttyS2"}), (std::vector<std::string>{"COM3", "COM10"}));
}

TEST(ComPortNames, TheDeviceFolderCanBeReplacedByAnAbsoluteFolder) {
    {
        test::ScopedEnv env("ORLANTIC_SERIAL_DEVICE_DIR", nullptr);
        EXPECT_EQ(serialDeviceFolder(), fs::path("/dev"));
    }
    {
        test::ScopedEnv env("ORLANTIC_SERIAL_DEVICE_DIR", "/tmp/ports");
        EXPECT_EQ(serialDeviceFolder(), fs::path("/tmp/ports"));
    }
    {
        test::ScopedEnv env("ORLANTIC_SERIAL_DEVICE_DIR", "ports");
        EXPECT_EQ(serialDeviceFolder(), fs::path("/dev"));
    }
}

TEST(ComPortNames, ListsPresentCharacterDevicesOnly) {
    test::TempDir root;
    const fs::path dev = root / "dev";
    const fs::path sys = root / "sys";
    fs::create_directories(dev);
    // /dev/null stands in for a character device.
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB3", "ttyACM31", "ttyAMA0", "ttyS40"}) {
        fs::create_symlink("/dev/null", dev / name);
    }
    test::writeFile(sys / "ttyS0" / "type", "4\n");  // a 16550A
    test::writeFile(sys / "ttyS1" / "type", "0\n");  // registered, no UART behind it
    // ttyS2 has no type at all.
    test::writeFile(dev / "ttyACM0", "a regular file");
    fs::create_directories(dev / "ttyACM1");
    fs::create_symlink(root / "nowhere", dev / "ttyUSB7");

    EXPECT_EQ(listComPortsIn(dev, sys), (std::vector<std::string>{"COM1", "COM36", "COM96"}));

    fs::remove(dev / "ttyS0");
    fs::remove(dev / "ttyUSB3");
    fs::remove(dev / "ttyACM31");
    EXPECT_EQ(listComPortsIn(dev, sys), kFallback);
    EXPECT_EQ(listComPortsIn(root / "missing", sys), kFallback);
}

}  // namespace
}  // namespace pole
