#pragma once

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace pole::test {

// A pseudo-terminal whose slave side plays a serial port. The master side
// sees and sets the slave's settings, so a test knows the rate the code
// under test chose.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    unsigned slaveBaud() const;
    void setSlaveBaud(unsigned baud);
    // True when the slave's settings are raw 8N1 with CLOCAL and without
    // flow control, echo or line editing.
    bool slaveIsRaw8N1() const;
    // Writes what the slave side can take now; the rest is dropped.
    void write(std::string_view bytes);
    // Reads and drops what the slave side wrote.
    void drain();
    // Closes the master side: the slave hangs up.
    void hangUp();

private:
    int master_ = -1;
    std::string slavePath_;
};

// A GPS receiver on a pseudo-terminal. While the slave is set to the
// receiver's own rate it sends burst(now) every 100 ms; at any other rate it
// sends bytes that can never form a sentence, as a receiver heard at the
// wrong rate does. A line of a burst is ended only while the rate is still
// its own, so that no sentence is ever heard at another rate, however late
// this thread runs. The slave appears in a device folder of the test's
// choosing under a device name.
class FakeGpsReceiver {
public:
    using Burst = std::function<std::string(std::int64_t unixSeconds)>;

    FakeGpsReceiver(unsigned baud, Burst burst);
    ~FakeGpsReceiver();
    FakeGpsReceiver(const FakeGpsReceiver&) = delete;
    FakeGpsReceiver& operator=(const FakeGpsReceiver&) = delete;

    PseudoTerminal& terminal() { return terminal_; }

    // GGA, RMC, GSA and three GSV sentences of one fix at Madison, Wisconsin
    // (43.0731 N, 89.4012 W) at the given time.
    static std::string fixBurst(std::int64_t unixSeconds);

private:
    void run();
    void sendAtOwnRate(const std::string& burst);

    PseudoTerminal terminal_;
    const unsigned baud_;
    const Burst burst_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// What a FakeGpsReceiver sends, changed by the test while the receiver runs:
// nothing at first (a receiver that is on but silent), then fix bursts, each
// with a GST error estimate of the given latitude and longitude deviations
// (metres) once one is set.
class ReceiverScript {
public:
    // Fix bursts of the receiver's own time, one after another, or none.
    void send(bool on);
    // One fix burst of that GPS time, sent once before any other; returns its
    // size in bytes, which a reader has all of once it has counted them.
    std::size_t sendEpoch(std::int64_t unixSeconds);
    void setErrorEstimate(double latitudeSigma, double longitudeSigma);
    FakeGpsReceiver::Burst burst() const;

private:
    struct State {
        std::mutex mutex;
        bool on = false;
        std::optional<std::pair<double, double>> sigma;
        std::deque<std::string> epochs;
    };
    static std::string fixBurst(const State& state, std::int64_t unixSeconds);
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A private folder that the serial code takes for its device folder while
// this lives; link() puts a device into it under a device name such as
// "ttyS4" (COM5).
class SerialDeviceFolder {
public:
    SerialDeviceFolder();
    void link(const std::string& name, const std::filesystem::path& target) const;
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    ScopedEnv env_;
};

// The ports of a port scan that finds three receivers: at 9600 (COM33),
// 115200 (COM35) and 4800 (COM65), a port whose probe hangs as one stuck in
// its driver would (COM34; the stand-in probe is told so through
// ORLANTIC_FAKE_PROBE) and a port without a receiver (COM36).
class ScanBench {
public:
    ScanBench();

private:
    SerialDeviceFolder devices_;
    FakeGpsReceiver medium_{9600, FakeGpsReceiver::fixBurst};
    FakeGpsReceiver fast_{115200, FakeGpsReceiver::fixBurst};
    FakeGpsReceiver slow_{4800, FakeGpsReceiver::fixBurst};
    PseudoTerminal stuck_;
    PseudoTerminal silent_;
    ScopedEnv hang_{"ORLANTIC_FAKE_PROBE", "COM34=hang"};
};

}  // namespace pole::test
