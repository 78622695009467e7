#include "Devices/GpsMonitor.h"

#include "Devices/GpsRawLog.h"
#include "Platform/WakeEvent.h"

#include <exception>
#include <utility>

namespace pole {

namespace {

constexpr std::int64_t kRecentNanoseconds = 5'000'000'000;

}  // namespace

bool isRecentGpsData(std::int64_t dataTime, std::int64_t steadyNow) {
    return dataTime != 0 && steadyNow - dataTime < kRecentNanoseconds;
}

bool receivesRecentGpsData(const GpsMonitorStatus& status, std::int64_t steadyNow) {
    return status.running && isRecentGpsData(status.lastDataTime, steadyNow);
}

GpsMonitor::GpsMonitor(GpsClock clock, GpsReceiverSource source)
    : clock_(std::move(clock)), source_(std::move(source)) {}

GpsMonitor::~GpsMonitor() { stop(); }

void GpsMonitor::start(std::string port, unsigned baud, double uereMeters) {
    if (readerActive_.load()) return;
    std::unique_ptr<GpsReceiver> receiver = source_(port, baud);
    start(std::move(receiver), std::move(port), uereMeters);
}

void GpsMonitor::start(std::unique_ptr<GpsReceiver> receiver, std::string description, double uereMeters) {
    if (readerActive_.load()) return;
    if (reader_.joinable()) stop();
    {
        const std::lock_guard lock(mutex_);
        monitorStatus_ = GpsMonitorStatus{};
        monitorStatus_.statusText = "Opening " + description + "...";
    }
    // A fresh event for every run, so that an earlier stop cannot end this one.
    wake_ = std::make_unique<WakeEvent>();
    readerActive_.store(true);
    try {
        reader_ = std::jthread([this, receiver = std::move(receiver), uereMeters](std::stop_token token) {
            monitorThread(std::move(token), *receiver, uereMeters);
        });
    } catch (...) {
        readerActive_.store(false);
        throw;
    }
}

void GpsMonitor::requestStop() {
    if (!reader_.joinable()) return;
    reader_.request_stop();
    wake_->signal();
}

void GpsMonitor::stop() {
    requestStop();
    if (reader_.joinable()) reader_.join();
}

GpsMonitorStatus GpsMonitor::status() const {
    const std::lock_guard lock(mutex_);
    GpsMonitorStatus copy = monitorStatus_;
    copy.running = readerActive_.load();
    return copy;
}

void GpsMonitor::setStatusText(std::string text) {
    const std::lock_guard lock(mutex_);
    monitorStatus_.statusText = std::move(text);
}

void GpsMonitor::monitorThread(std::stop_token stopToken, GpsReceiver& receiver, double uereMeters) {
    GpsStatusDecoder decoder(uereMeters);
    std::string partialLine;
    try {
        receiver.read([&] { return stopToken.stop_requested(); },
                      [&](std::string_view bytes, unsigned rate) { onSerialData(decoder, partialLine, bytes, rate); },
                      [this](std::string text) { setStatusText(std::move(text)); }, wake_->fd(), clock_);
        setStatusText("Stopped - serial port released");
    } catch (const std::exception& e) {
        setStatusText(stopToken.stop_requested() ? std::string("Stopped - serial port released")
                                                 : "Stopped: " + std::string(e.what()));
    } catch (...) {
        setStatusText("Stopped: serial reader failed");
    }
    readerActive_.store(false);
}

void GpsMonitor::onSerialData(GpsStatusDecoder& decoder, std::string& partialLine, std::string_view bytes,
                              unsigned baud) {
    decoder.feed(bytes, clock_.unixSeconds());
    const std::int64_t steadyNow = clock_.steadyNanoseconds();
    const std::int64_t now = clock_.unixSeconds();
    GpsNmeaStatus decoded = decoder.snapshot(now);

    const std::lock_guard lock(mutex_);
    GpsMonitorStatus& s = monitorStatus_;
    s.baud = baud;
    s.bytesReceived += bytes.size();
    s.lastDataTime = steadyNow;
    s.fix = std::move(decoded.fix);
    s.pdop = decoded.pdop;
    s.hdop = decoded.hdop;
    s.vdop = decoded.vdop;
    s.speedKmh = decoded.speedKmh;
    s.courseDegrees = decoded.courseDegrees;
    s.altitudeMeters = decoded.altitudeMeters;
    s.fixText = std::move(decoded.fixText);
    s.satellites = std::move(decoded.satellites);
    s.clockDifferenceSeconds = decoded.clockDifferenceSeconds;
    s.validSentences = decoded.validSentences;
    s.invalidSentences = decoded.invalidSentences;

    appendRawLog(s.lines, partialLine, bytes);
}

}  // namespace pole
