#include "Devices/GpsSerialPort.h"

#include "support/FastGpsClock.h"
#include "support/Messages.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace pole {
namespace {

// A 3 s wait at a wrong rate takes 30 ms.
GpsClock fastClock() { return test::fastGpsClock(100); }

TEST(GpsSerialPort, BaudCandidates) {
    using Rates = std::vector<unsigned>;
    const struct {
        unsigned current, requested;
        Rates expected;
    } cases[] = {
        {115200, 4800, {115200, 4800, 9600, 38400, 19200, 57600}},
        {4800, 4800, {4800, 9600, 38400, 115200, 19200, 57600}},
        {38400, 230400, {38400, 230400, 4800, 9600, 115200, 19200, 57600}},
        {9600, 250000, {9600, 250000, 4800, 38400, 115200, 19200, 57600}},
        {1200, 921600, {1200, 921600, 4800, 9600, 38400, 115200, 19200, 57600}},
        {50, 1000000, {4800, 9600, 38400, 115200, 19200, 57600}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monitorBaudCandidates(c.current, c.requested), c.expected) << c.current << " " << c.requested;
    }
}

TEST(GpsSerialPort, FailuresAreTheUsersSentences) {
    test::SerialDeviceFolder devices;
    test::PseudoTerminal terminal;
    devices.link("ttyS4", terminal.slavePath());        // COM5
    test::writeFile(devices.path() / "ttyS6", "file");  // COM7
    const auto inUse = openGpsSerialPort("COM5");

    const auto never = [] { return false; };
    const auto ignoreData = [](std::string_view, unsigned) {};
    const auto ignoreStatus = [](std::string) {};
    const std::pair<const char*, const char*> cases[] = {
        {"COM0", "Select a valid COM port."},
        {"com5", "Select a valid COM port."},
        {"COM6", "Cannot open COM6. Close other GPS software or check the connection (system error 2)."},
        {"COM97", "Cannot open COM97. Close other GPS software or check the connection (system error 2)."},
        {"COM7", "Cannot open COM7. Close other GPS software or check the connection (system error 25)."},
    };
    for (const auto& [port, sentence] : cases) {
        EXPECT_EQ(test::messageOf([&] { monitorSerialPort(port, 4800, never, ignoreData, ignoreStatus); }), sentence)
            << port;
    }
    // A port in use: EBUSY from the exclusive mode, or, for a process that
    // may override it, EWOULDBLOCK from the lock.
    const std::string inUseSentence =
        test::messageOf([&] { monitorSerialPort("COM5", 4800, never, ignoreData, ignoreStatus); });
    EXPECT_TRUE(
        inUseSentence == "Cannot open COM5. Close other GPS software or check the connection (system error 16)." ||
        inUseSentence == "Cannot open COM5. Close other GPS software or check the connection (system error 11).")
        << inUseSentence;
    // A stop requested before the start opens nothing.
    EXPECT_EQ(test::messageOf([&] {
                  monitorSerialPort(
                      "COM6", 4800, [] { return true; }, ignoreData, ignoreStatus);
              }),
              "(no exception)");
}

TEST(GpsSerialPort, TriesEveryRateThenGivesUp) {
    test::SerialDeviceFolder devices;
    // A receiver at 2400, a rate the search never tries.
    test::FakeGpsReceiver receiver(2400, test::FakeGpsReceiver::fixBurst);
    devices.link("ttyS4", receiver.terminal().slavePath());

    std::vector<std::string> statuses;
    std::set<unsigned> dataRates;
    const std::string failure = test::messageOf([&] {
        monitorSerialPort(
            "COM5", 1200, [] { return false; }, [&](std::string_view, unsigned b) { dataRates.insert(b); },
            [&](std::string text) { statuses.push_back(std::move(text)); }, -1, fastClock());
    });
    EXPECT_EQ(failure, "No checksum-valid NMEA detected. Check receiver, port and baud settings.");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Listening on COM5 at 38400 baud", "Listening on COM5 at 1200 baud",
                                                  "Listening on COM5 at 4800 baud", "Listening on COM5 at 9600 baud",
                                                  "Listening on COM5 at 115200 baud", "Listening on COM5 at 19200 baud",
                                                  "Listening on COM5 at 57600 baud"}));
    // The garbage heard at wrong rates is passed on as well.
    EXPECT_EQ(dataRates, (std::set<unsigned>{38400, 1200, 4800, 9600, 115200, 19200, 57600}));
}

TEST(GpsSerialPort, StaysForGoodOnTheRateThatCarriesNmea) {
    test::SerialDeviceFolder devices;
    // The port is already at the receiver's rate; the requested one is wrong.
    test::FakeGpsReceiver receiver(38400, test::FakeGpsReceiver::fixBurst);
    devices.link("ttyS4", receiver.terminal().slavePath());

    std::vector<std::string> statuses;
    std::set<unsigned> dataRates;
    int chunksAfterLock = 0;
    // Five chunks take far longer than a wrong rate's time window under the
    // fast clock.
    monitorSerialPort(
        "COM5", 4800, [&] { return chunksAfterLock >= 5; },
        [&](std::string_view, unsigned b) {
            dataRates.insert(b);
            if (statuses.size() > 1) ++chunksAfterLock;
        },
        [&](std::string text) { statuses.push_back(std::move(text)); }, -1, fastClock());
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Listening on COM5 at 38400 baud", "Receiving NMEA on COM5 at 38400 baud"}));
    EXPECT_EQ(dataRates, (std::set<unsigned>{38400}));
}

TEST(GpsSerialPort, AReaderThatLosesTheProcessorStillListensToEachRate) {
    // So busy a machine that each rate's 3 s are over before the first read:
    // the reader still hears the port at each rate for a dozen reads, and
    // the receiver at the second.
    test::SerialDeviceFolder devices;
    test::FakeGpsReceiver receiver(4800, test::FakeGpsReceiver::fixBurst);
    devices.link("ttyS4", receiver.terminal().slavePath());
    std::vector<std::string> statuses;
    monitorSerialPort(
        "COM5", 4800, [&] { return statuses.size() == 3; }, [](std::string_view, unsigned) {},
        [&](std::string text) { statuses.push_back(std::move(text)); }, -1, test::stalledGpsClock());
    EXPECT_EQ(statuses, (std::vector<std::string>{"Listening on COM5 at 38400 baud", "Listening on COM5 at 4800 baud",
                                                  "Receiving NMEA on COM5 at 4800 baud"}));
}

}  // namespace
}  // namespace pole
