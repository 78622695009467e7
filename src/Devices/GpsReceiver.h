#pragma once

#include "Devices/GpsClock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pole {

// Where the GPS monitor gets its NMEA bytes from: a receiver on a serial
// port, or a recorded capture played back.
class GpsReceiver {
public:
    virtual ~GpsReceiver() = default;

    // Reads until stopRequested() is true. Every chunk goes to onData with
    // the baud rate it came at; progress texts go to onStatus. A signal on
    // wakeFd (ignored when negative) ends a wait at once. Returns when stop
    // is requested; throws std::runtime_error with the user's sentence on
    // failure.
    virtual void read(const std::function<bool()>& stopRequested,
                      const std::function<void(std::string_view, unsigned)>& onData,
                      const std::function<void(std::string)>& onStatus, int wakeFd, const GpsClock& clock) = 0;
};

// The receiver on a port by its COM name (monitorSerialPort).
std::unique_ptr<GpsReceiver> serialGpsReceiver(std::string port, unsigned baud);

// How a recorded capture is played back.
struct GpsReplayOptions {
    // Between the starts of two epochs: a receiver's own pace is one a second.
    std::chrono::milliseconds epochInterval = std::chrono::seconds(1);
    unsigned baud = 4800;  // reported with every chunk
    bool repeat = false;   // start again after the last epoch; otherwise fall silent
};

// A capture (the text of a recorded NMEA file, see splitNmeaEpochs) played
// epoch by epoch at its own pace, so that the screens and tests run on what
// a real receiver sent. name appears in the status text.
std::unique_ptr<GpsReceiver> replayedGpsReceiver(std::string name, std::string capture, GpsReplayOptions options = {});

// Builds the receiver for a port and rate; the GPS monitor's default builds
// serial ones.
using GpsReceiverSource = std::function<std::unique_ptr<GpsReceiver>(const std::string& port, unsigned baud)>;

}  // namespace pole
