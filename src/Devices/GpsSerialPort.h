#pragma once

#include "Devices/GpsClock.h"
#include "Platform/SerialPort.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Opens a port by its COM name for a GPS receiver and reads its settings.
// Throws the sentences the user sees: "Cannot open COM5. Close other GPS
// software or check the connection (system error N)." and "Cannot read
// serial settings (system error N).".
std::unique_ptr<SerialPort> openGpsSerialPort(const std::string& port);

// The rates the monitor tries, in order: the port's current rate, the
// requested one, then 4800, 9600, 38400, 115200, 19200 and 57600; each once,
// and only from 1200 to 921600.
std::vector<unsigned> monitorBaudCandidates(unsigned current, unsigned requested);

// Reads a GPS receiver until stopRequested() is true. Tries each candidate
// rate for 3 s, and for at least twelve reads of up to 250 ms
// (ListeningWindow), until a checksum-valid sentence arrives, then stays on
// that rate for good. Every chunk read goes to onData with the rate in use
// (also at wrong rates); progress texts go to onStatus. A signal on wakeFd
// (ignored when negative) ends a waiting read at once. Returns when stop is
// requested; throws std::runtime_error with the user's sentence on failure.
void monitorSerialPort(const std::string& port, unsigned baud, const std::function<bool()>& stopRequested,
                       const std::function<void(std::string_view, unsigned)>& onData,
                       const std::function<void(std::string)>& onStatus, int wakeFd = -1,
                       const GpsClock& clock = systemGpsClock());

}  // namespace pole
