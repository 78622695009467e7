#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// A port on which the isolated scan heard NMEA, and the rate it was heard at.
struct DetectedGpsPort {
    std::string port;  // e.g. "COM4"
    unsigned baud = 0;

    bool operator==(const DetectedGpsPort&) const = default;
};

// What the scan runs its probes with.
struct PortScanOptions {
    // The program started as "--gps-scan-probe PORT BAUD"; empty for this
    // program itself.
    std::filesystem::path probeProgram;
    // A probe still running after this long is killed and its port skipped.
    std::chrono::milliseconds probeTimeLimit = std::chrono::seconds(15);
    // The clock the time limit runs on; the steady clock when empty. A test
    // gives its own to decide by an event when its hanging probe is over time.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

// Finds the serial ports that carry NMEA without opening any of them in this
// process: every port is probed by a child process, at most four at a time,
// so that a driver that hangs costs one child and never the application.
// baud is the rate each probe tries first; cancelled is asked between steps;
// progress gets one line per event. Both are called on the calling thread.
// Returns the ports found (also after a cancel) in port-number order; no
// child outlives the call. Throws std::runtime_error with the user's
// sentence when the probes cannot be started.
// The rate a port-probe child printed on its output: decimal digits of a
// supported rate and line ends; nothing for anything else.
std::optional<unsigned> reportedBaud(const std::string& output);

std::vector<DetectedGpsPort> scanGpsPorts(unsigned baud, const std::function<bool()>& cancelled,
                                          const std::function<void(std::string)>& progress,
                                          const PortScanOptions& options = {});

}  // namespace pole
