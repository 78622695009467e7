#include "Devices/GpsSerialPort.h"

#include "Core/GpsReading.h"
#include "Devices/ComPortNames.h"
#include "Devices/ListeningWindow.h"
#include "Devices/NmeaParser.h"
#include "Platform/SystemCallError.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace pole {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kReadTimeout = 250ms;
constexpr std::chrono::nanoseconds kCandidateTime = 3s;
constexpr std::size_t kReadSize = 2048;

[[noreturn]] void fail(std::string_view sentence, const SystemCallError& error) {
    throw std::runtime_error(systemErrorSentence(sentence, error.code()));
}

}  // namespace

std::unique_ptr<SerialPort> openGpsSerialPort(const std::string& port) {
    const auto openFailure = [&](int code) {
        return std::runtime_error(systemErrorSentence(
            fmt::format("Cannot open {}. Close other GPS software or check the connection", port), code));
    };
    const std::optional<std::string> device = deviceForComPort(port);
    if (!device) throw openFailure(ENOENT);
    std::unique_ptr<SerialPort> serial;
    try {
        serial = std::make_unique<SerialPort>(serialDeviceFolder() / *device);
    } catch (const SystemCallError& error) {
        throw openFailure(error.code());
    }
    try {
        serial->readSettings();
    } catch (const SystemCallError& error) {
        fail("Cannot read serial settings", error);
    }
    return serial;
}

std::vector<unsigned> monitorBaudCandidates(unsigned current, unsigned requested) {
    std::vector<unsigned> candidates;
    for (const unsigned b : {current, requested, 4800u, 9600u, 38400u, 115200u, 19200u, 57600u}) {
        if (b < 1200 || b > 921600) continue;
        if (std::find(candidates.begin(), candidates.end(), b) != candidates.end()) continue;
        candidates.push_back(b);
    }
    return candidates;
}

void monitorSerialPort(const std::string& port, unsigned baud, const std::function<bool()>& stopRequested,
                       const std::function<void(std::string_view, unsigned)>& onData,
                       const std::function<void(std::string)>& onStatus, int wakeFd, const GpsClock& clock) {
    if (!isComPortName(port)) throw std::runtime_error("Select a valid COM port.");
    if (stopRequested()) return;
    const std::unique_ptr<SerialPort> serial = openGpsSerialPort(port);

    std::array<char, kReadSize> buffer;
    for (const unsigned b : monitorBaudCandidates(serial->currentBaud(), baud)) {
        if (stopRequested()) return;
        if (!serial->configure(b)) continue;
        try {
            serial->discardInput();
        } catch (const SystemCallError& error) {
            fail("Cannot clear serial input", error);
        }
        onStatus(fmt::format("Listening on {} at {} baud", port, b));
        NmeaParser parser(0.0);
        ListeningWindow window(clock, kCandidateTime, kReadTimeout);
        bool locked = false;
        while (!stopRequested() && (locked || window.open())) {
            std::size_t n = 0;
            try {
                n = serial->read(buffer.data(), buffer.size(), kReadTimeout, wakeFd);
            } catch (const SystemCallError& error) {
                fail("Cannot read GPS receiver", error);
            }
            window.read();
            if (n == 0) continue;
            const std::string_view bytes(buffer.data(), n);
            parser.feed(bytes, clock.unixSeconds());
            onData(bytes, b);
            if (!locked && parser.sawSentence()) {
                locked = true;
                onStatus(fmt::format("Receiving NMEA on {} at {} baud", port, b));
            }
        }
        if (stopRequested()) return;
    }
    throw std::runtime_error("No checksum-valid NMEA detected. Check receiver, port and baud settings.");
}

}  // namespace pole
