#include "Devices/PortProbe.h"

#include "support/FastGpsClock.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole {
namespace {

// A rate is heard for 0.4 s instead of 1.6 s.
GpsClock fastClock() { return test::fastGpsClock(4); }

TEST(PortProbe, BaudCandidates) {
    using Rates = std::vector<unsigned>;
    const struct {
        unsigned requested, current;
        Rates expected;
    } cases[] = {
        {4800, 38400, {4800, 38400, 9600, 115200, 19200, 57600}},
        {9600, 9600, {9600, 4800, 115200, 38400, 19200, 57600}},
        {2400, 921600, {2400, 921600, 9600, 4800, 115200, 38400, 19200, 57600}},
        // Rates that are no supported serial rate are never tried.
        {250000, 600, {9600, 4800, 115200, 38400, 19200, 57600}},
        {0, 4294967295u, {9600, 4800, 115200, 38400, 19200, 57600}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(probeBaudCandidates(c.requested, c.current), c.expected) << c.requested << " " << c.current;
    }
}

TEST(PortProbe, AnswersTheRateThatCarriesNmeaAndLeavesThePortAsFound) {
    // A port left at its receiver's rate is switched away from it first: a
    // burst sent just before the switch is no sentence at the next rate, as
    // on a real line.
    struct Case {
        const char* device;                // in the device folder
        const char* port;                  // its name
        std::optional<unsigned> receiver;  // the receiver's rate; none: no device there
        unsigned portRate;                 // the rate the port is left at beforehand
        unsigned requested;
        int expected;
    };
    const Case cases[] = {
        {"ttyUSB0", "COM33", 9600, 38400, 4800, 9600},    // found after two wrong rates
        {"ttyUSB1", "COM34", 4800, 38400, 4800, 4800},    // the requested rate first
        {"ttyUSB3", "COM36", 2400, 38400, 2400, 2400},    // a rate only tried when requested
        {"ttyUSB4", "COM37", 57600, 19200, 4800, 57600},  // the last candidate
        {"ttyUSB9", "COM42", 9600, 9600, 4800, 9600},     // left at the receiver's rate
        {"ttyUSB5", "COM38", 2400, 38400, 4800, 1},       // garbage at every rate tried
        {"ttyUSB6", "COM39", 250000, 38400, 250000, 1},   // no supported rate
        {"ttyUSB7", "COM40", std::nullopt, 0, 4800, 1},   // no such device
        {"ttyUSB8", "COM0", std::nullopt, 0, 4800, 1},    // no port name
    };
    test::SerialDeviceFolder devices;
    std::vector<std::unique_ptr<test::FakeGpsReceiver>> receivers;
    for (const Case& c : cases) {
        if (!c.receiver) {
            receivers.push_back(nullptr);
            continue;
        }
        receivers.push_back(std::make_unique<test::FakeGpsReceiver>(*c.receiver, test::FakeGpsReceiver::fixBurst));
        receivers.back()->terminal().setSlaveBaud(c.portRate);
        devices.link(c.device, receivers.back()->terminal().slavePath());
    }
    // Sentences that arrived before the probe, at whatever rate, and nothing
    // after: no sign of the first rate tried.
    test::PseudoTerminal waiting;
    waiting.write(test::FakeGpsReceiver::fixBurst(std::time(nullptr)));
    devices.link("ttyUSB2", waiting.slavePath());  // COM35

    // The ports are probed side by side, as the scan does.
    std::vector<std::future<int>> results;
    for (const Case& c : cases) {
        results.push_back(
            std::async(std::launch::async, [&c] { return probeGpsPort(c.port, c.requested, fastClock()); }));
    }
    EXPECT_EQ(probeGpsPort("COM35", 4800, fastClock()), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(results[i].get(), c.expected) << c.port;
        if (receivers[i]) {
            // The port's own settings are back: its rate, and no raw mode.
            EXPECT_EQ(receivers[i]->terminal().slaveBaud(), c.portRate) << c.port;
            EXPECT_FALSE(receivers[i]->terminal().slaveIsRaw8N1()) << c.port;
        }
    }
}

TEST(PortProbe, AProbeThatLosesTheProcessorStillListensToEachRate) {
    // So busy a machine that each rate's 1.6 s are over before the first
    // read: the probe still hears the port for sixteen reads at each rate,
    // and the receiver at the third it tries.
    test::SerialDeviceFolder devices;
    test::FakeGpsReceiver receiver(9600, test::FakeGpsReceiver::fixBurst);
    devices.link("ttyUSB0", receiver.terminal().slavePath());
    EXPECT_EQ(probeGpsPort("COM33", 4800, test::stalledGpsClock()), 9600);
}

}  // namespace
}  // namespace pole
