#include "Devices/GpsReceiver.h"

#include "Devices/GpsSerialPort.h"
#include "Devices/NmeaCapture.h"

#include <poll.h>
#include <algorithm>
#include <utility>
#include <vector>

namespace pole {
namespace {

class SerialGpsReceiver final : public GpsReceiver {
public:
    SerialGpsReceiver(std::string port, unsigned baud) : port_(std::move(port)), baud_(baud) {}

    void read(const std::function<bool()>& stopRequested, const std::function<void(std::string_view, unsigned)>& onData,
              const std::function<void(std::string)>& onStatus, int wakeFd, const GpsClock& clock) override {
        monitorSerialPort(port_, baud_, stopRequested, onData, onStatus, wakeFd, clock);
    }

private:
    const std::string port_;
    const unsigned baud_;
};

class ReplayedGpsReceiver final : public GpsReceiver {
public:
    ReplayedGpsReceiver(std::string name, std::string capture, GpsReplayOptions options)
        : name_(std::move(name)), epochs_(splitNmeaEpochs(capture)), options_(options) {}

    void read(const std::function<bool()>& stopRequested, const std::function<void(std::string_view, unsigned)>& onData,
              const std::function<void(std::string)>& onStatus, int wakeFd, const GpsClock& clock) override {
        onStatus("Replaying " + name_);
        const std::int64_t interval = std::chrono::nanoseconds(options_.epochInterval).count();
        std::int64_t next = clock.steadyNanoseconds();
        std::size_t at = 0;
        while (!stopRequested()) {
            if (at == epochs_.size() && options_.repeat) at = 0;
            if (at < epochs_.size() && clock.steadyNanoseconds() >= next) {
                onData(epochs_[at].bytes, options_.baud);
                ++at;
                // Kept to the capture's pace, whatever the reader took.
                next += interval;
                continue;
            }
            const std::int64_t wait = at < epochs_.size() ? std::max<std::int64_t>(next - clock.steadyNanoseconds(), 0)
                                                          : std::int64_t{250'000'000};
            waitFor(wakeFd, wait);
        }
    }

private:
    // Up to nanoseconds, or until wakeFd is signalled.
    static void waitFor(int wakeFd, std::int64_t nanoseconds) {
        pollfd wake{wakeFd, POLLIN, 0};
        const int milliseconds = static_cast<int>(std::min<std::int64_t>((nanoseconds + 999'999) / 1'000'000, 250));
        ::poll(&wake, wakeFd >= 0 ? 1 : 0, milliseconds);
    }

    const std::string name_;
    const std::vector<NmeaEpoch> epochs_;
    const GpsReplayOptions options_;
};

}  // namespace

std::unique_ptr<GpsReceiver> serialGpsReceiver(std::string port, unsigned baud) {
    return std::make_unique<SerialGpsReceiver>(std::move(port), baud);
}

std::unique_ptr<GpsReceiver> replayedGpsReceiver(std::string name, std::string capture, GpsReplayOptions options) {
    return std::make_unique<ReplayedGpsReceiver>(std::move(name), std::move(capture), options);
}

}  // namespace pole
