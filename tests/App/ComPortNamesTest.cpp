#include "App/ComPortNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pole;

namespace {

TEST(ComPorts, DeviceNamesMapToWindowsNames) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"ttyS0", "COM1"},       {"ttyS31", "COM32"},    {"ttyUSB0", "COM33"}, {"ttyUSB31", "COM64"},
        {"ttyACM0", "COM65"},    {"ttyACM31", "COM96"},  {"ttyS32", std::nullopt}, {"ttyUSB01", std::nullopt},
        {"ttyAMA0", std::nullopt}, {"ttyS", std::nullopt}, {"ttyUSB1x", std::nullopt}, {"../ttyS1", std::nullopt},
    };
    for (const auto& [device, name] : cases) {
        EXPECT_EQ(comPortNameForDevice(device), name) << device;
    }
    EXPECT_EQ(comPortNames({"ttyUSB1", "ttyS2", "ttyUSB1", "ttyAMA0"}),
              (std::vector<std::string>{"COM3", "COM34"}));
    EXPECT_EQ(comPortNames({}), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                                          "COM8", "COM9"}));
}

}  // namespace
