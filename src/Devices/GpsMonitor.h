#pragma once

#include "Core/GpsReading.h"
#include "Devices/GpsClock.h"
#include "Devices/GpsReceiver.h"
#include "Devices/GpsStatusDecoder.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pole {

class WakeEvent;

// What the GPS monitor shows the user interface.
struct GpsMonitorStatus {
    bool running = false;             // the reader thread is active
    std::uint32_t baud = 0;           // rate of the latest bytes; 0 before any
    std::uint64_t bytesReceived = 0;  // since the last start
    std::string statusText = "Stopped";
    std::deque<std::string> lines;  // raw lines, oldest first, at most 150 of at most 1024 characters
    std::optional<GpsReading> fix;
    std::optional<double> pdop;
    std::optional<double> hdop;
    std::optional<double> vdop;
    std::optional<double> speedKmh;
    std::optional<double> courseDegrees;
    std::optional<double> altitudeMeters;
    std::string fixText = "Unavailable";
    std::vector<GpsSatellite> satellites;
    // The computer's clock minus GPS time in seconds, as the latest position
    // sentences showed it when they arrived, while that lies outside the window
    // a fix may be taken in. A display judges the fix it shows at its own time,
    // and only while its data are recent (refusingClockDifference).
    std::optional<std::int64_t> clockDifferenceSeconds;
    std::uint32_t validSentences = 0;
    std::uint32_t invalidSentences = 0;
    std::int64_t lastDataTime = 0;  // steady clock in nanoseconds when the latest bytes arrived; 0 before any
};

// Bytes are recent while they arrived under 5 s before steadyNow (both steady
// clock, nanoseconds; a dataTime of 0 is no bytes at all).
bool isRecentGpsData(std::int64_t dataTime, std::int64_t steadyNow);

// The reader runs and its latest bytes are recent: the only data a display
// takes a fix from or judges the computer's clock by. A receiver that falls
// silent keeps its last fix in the status, ever older.
bool receivesRecentGpsData(const GpsMonitorStatus& status, std::int64_t steadyNow);

// Reads an NMEA receiver on a thread of its own and keeps a status the user
// interface polls. A stop request wakes a waiting read at once.
class GpsMonitor {
public:
    // source builds the receiver a start names; serial ports unless given.
    explicit GpsMonitor(GpsClock clock = systemGpsClock(), GpsReceiverSource source = serialGpsReceiver);
    ~GpsMonitor();  // as stop(); never on the reader thread
    GpsMonitor(const GpsMonitor&) = delete;
    GpsMonitor& operator=(const GpsMonitor&) = delete;

    // Starts reading the port, trying the baud rate among others. Does nothing
    // while a reader is active. Only a failure to create the thread reaches
    // the caller; the reader's own failures end up in statusText.
    void start(std::string port, unsigned baud, double uereMeters);
    // The same with a receiver of the caller's.
    void start(std::unique_ptr<GpsReceiver> receiver, std::string description, double uereMeters);
    // Asks the reader to end; does not wait.
    void requestStop();
    // Asks the reader to end and waits until the port is closed.
    void stop();
    GpsMonitorStatus status() const;
    // The reader thread is active (status().running without the copy).
    bool readerActive() const { return readerActive_.load(); }

    // What the reader does with bytes the port gave: the decoder and the raw
    // log take them and the status shows them. Fed directly only where no
    // reader runs (the fuzz target of the receiver's bytes).
    void onSerialData(GpsStatusDecoder& decoder, std::string& partialLine, std::string_view bytes, unsigned baud);

private:
    void monitorThread(std::stop_token stopToken, GpsReceiver& receiver, double uereMeters);
    void setStatusText(std::string text);

    const GpsClock clock_;
    const GpsReceiverSource source_;
    mutable std::mutex mutex_;
    GpsMonitorStatus monitorStatus_;
    std::atomic<bool> readerActive_{false};
    std::unique_ptr<WakeEvent> wake_;
    std::jthread reader_;
};

}  // namespace pole
