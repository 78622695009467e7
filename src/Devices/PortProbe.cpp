#include "Devices/PortProbe.h"

#include "Core/GpsReading.h"
#include "Devices/GpsSerialPort.h"
#include "Devices/ListeningWindow.h"
#include "Devices/NmeaParser.h"
#include "Platform/SerialPort.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <limits>
#include <memory>

namespace pole {
namespace {

using namespace std::chrono_literals;

constexpr int kNothingFound = 1;
constexpr std::chrono::nanoseconds kCandidateTime = 1600ms;
// Short reads, so that a candidate's time is kept closely.
constexpr std::chrono::milliseconds kReadTimeout = 100ms;
constexpr std::size_t kReadSize = 2048;

bool supported(unsigned baud) {
    return baud <= static_cast<unsigned>(std::numeric_limits<std::int32_t>::max()) &&
           isSupportedBaud(static_cast<std::int32_t>(baud));
}

// Listens at one rate until a sentence arrives or the window closes.
bool hearsNmea(SerialPort& serial, const GpsClock& clock) {
    NmeaParser parser(0.0);
    std::array<char, kReadSize> buffer;
    ListeningWindow window(clock, kCandidateTime, kReadTimeout);
    while (window.open()) {
        std::size_t n = 0;
        try {
            n = serial.read(buffer.data(), buffer.size(), kReadTimeout, -1);
        } catch (const std::exception&) {
            return false;
        }
        window.read();
        if (n == 0) continue;
        parser.feed(std::string_view(buffer.data(), n), clock.unixSeconds());
        if (parser.sawSentence()) return true;
    }
    return false;
}

}  // namespace

std::vector<unsigned> probeBaudCandidates(unsigned requested, unsigned current) {
    std::vector<unsigned> candidates;
    for (const unsigned b : {requested, current, 9600u, 4800u, 115200u, 38400u, 19200u, 57600u}) {
        if (!supported(b) || std::find(candidates.begin(), candidates.end(), b) != candidates.end()) continue;
        candidates.push_back(b);
    }
    return candidates;
}

int probeGpsPort(const std::string& port, unsigned baud, const GpsClock& clock) {
    if (!isComPortName(port)) return kNothingFound;
    std::unique_ptr<SerialPort> serial;
    try {
        serial = openGpsSerialPort(port);
    } catch (const std::exception&) {
        return kNothingFound;
    }
    int result = kNothingFound;
    for (const unsigned b : probeBaudCandidates(baud, serial->currentBaud())) {
        if (!serial->configure(b)) continue;
        // Bytes that waited in the port were received at another rate (or
        // before the port was opened); a sentence among them would be
        // credited to this rate.
        try {
            serial->discardInput();
        } catch (const std::exception&) {
            continue;
        }
        if (hearsNmea(*serial, clock)) {
            result = static_cast<int>(b);
            break;
        }
    }
    serial->restoreSettings();
    return result;
}

}  // namespace pole
