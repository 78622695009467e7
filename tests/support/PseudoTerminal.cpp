#include "support/PseudoTerminal.h"

#include "support/Nmea.h"

#include <fmt/format.h>

// termios2 reads and sets any rate; it cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace pole::test {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) throw std::runtime_error("posix_openpt failed");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0 ||
        ::fcntl(master_, F_SETFL, O_NONBLOCK) != 0) {
        ::close(master_);
        throw std::runtime_error("cannot prepare the pseudo-terminal");
    }
    slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
}

unsigned PseudoTerminal::slaveBaud() const {
    termios2 t{};
    if (::ioctl(master_, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

void PseudoTerminal::setSlaveBaud(unsigned baud) {
    termios2 t{};
    if (::ioctl(master_, TCGETS2, &t) != 0) throw std::runtime_error("TCGETS2 failed");
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER;
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    if (::ioctl(master_, TCSETS2, &t) != 0) throw std::runtime_error("TCSETS2 failed");
}

bool PseudoTerminal::slaveIsRaw8N1() const {
    termios2 t{};
    if (::ioctl(master_, TCGETS2, &t) != 0) return false;
    return (t.c_cflag & CSIZE) == CS8 && (t.c_cflag & (PARENB | CSTOPB | CRTSCTS)) == 0 &&
           (t.c_cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD) && (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 &&
           (t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP)) == 0 && (t.c_oflag & OPOST) == 0;
}

void PseudoTerminal::write(std::string_view bytes) {
    if (master_ < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(master_, bytes.data(), bytes.size());
}

void PseudoTerminal::drain() {
    char buffer[1024];
    while (master_ >= 0 && ::read(master_, buffer, sizeof buffer) > 0) {
    }
}

void PseudoTerminal::hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

FakeGpsReceiver::FakeGpsReceiver(unsigned baud, Burst burst)
    : baud_(baud), burst_(std::move(burst)), thread_([this] { run(); }) {}

FakeGpsReceiver::~FakeGpsReceiver() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

namespace {

// Framing errors at a wrong rate turn into bytes with the high bit set and
// stray control characters; none of them can open a sentence, and the first
// ends one that is open.
std::string_view garbage() {
    static constexpr char kGarbage[] = "\xF0\x8C\x13\xFE\x80\x0B\xE6\x99\xFF\x1C\xC3\x86\x00\xAA\x7F\x95";
    return {kGarbage, sizeof kGarbage - 1};
}

}  // namespace

void FakeGpsReceiver::run() {
    using namespace std::chrono;
    std::unique_lock lock(mutex_);
    auto nextBurst = steady_clock::now();
    while (!stopping_) {
        terminal_.drain();
        if (terminal_.slaveBaud() == baud_) {
            if (steady_clock::now() >= nextBurst) {
                const auto now = floor<seconds>(system_clock::now()).time_since_epoch().count();
                sendAtOwnRate(burst_(now));
                nextBurst = steady_clock::now() + 100ms;
            }
        } else {
            terminal_.write(garbage());
        }
        // The receiver's own pace, not a wait for a result.
        wake_.wait_for(lock, 10ms, [this] { return stopping_; });
    }
}

void FakeGpsReceiver::sendAtOwnRate(const std::string& burst) {
    // A reader sets its rate first and then drops what it had received, so
    // the text of a line written before the rate is looked at again was
    // either dropped or written while the rate was this one. Only the line's
    // end comes after that look: should the rate have changed in between,
    // garbage takes its place and the line is never whole at another rate.
    std::size_t at = 0;
    while (at < burst.size()) {
        std::size_t end = burst.find('\n', at);
        end = end == std::string::npos ? burst.size() : end + 1;
        std::string_view line(burst.data() + at, end - at);
        at = end;
        std::size_t text = line.size();
        while (text > 0 && (line[text - 1] == '\r' || line[text - 1] == '\n')) --text;
        terminal_.write(line.substr(0, text));
        if (terminal_.slaveBaud() != baud_) {
            terminal_.write(garbage());
            return;
        }
        terminal_.write(line.substr(text));
    }
}

std::string FakeGpsReceiver::fixBurst(std::int64_t unixSeconds) {
    const std::string time = nmeaTimeField(unixSeconds);
    return nmeaSentence("GPGGA," + time + ",4304.386,N,08924.072,W,1,07,1.2,262.0,M,-33.9,M,,") +
           nmeaSentence("GPRMC," + time + ",A,4304.386,N,08924.072,W,0.5,87.0," + nmeaDateField(unixSeconds) + ",,,A") +
           nmeaSentence("GPGSA,A,3,02,05,12,15,18,24,29,,,,,,2.1,1.2,1.7") +
           nmeaSentence("GPGSV,3,1,09,02,45,120,41,05,60,040,44,12,30,300,38,15,12,200,30") +
           nmeaSentence("GPGSV,3,2,09,18,70,010,46,24,25,090,35,29,55,250,43,31,05,330,") +
           nmeaSentence("GPGSV,3,3,09,33,40,180,");
}

void ReceiverScript::send(bool on) {
    const std::lock_guard lock(state_->mutex);
    state_->on = on;
}

void ReceiverScript::setErrorEstimate(double latitudeSigma, double longitudeSigma) {
    const std::lock_guard lock(state_->mutex);
    state_->sigma = std::pair{latitudeSigma, longitudeSigma};
}

std::size_t ReceiverScript::sendEpoch(std::int64_t unixSeconds) {
    const std::lock_guard lock(state_->mutex);
    state_->epochs.push_back(fixBurst(*state_, unixSeconds));
    return state_->epochs.back().size();
}

std::string ReceiverScript::fixBurst(const State& state, std::int64_t unixSeconds) {
    std::string burst;
    if (state.sigma) {
        // Ahead of the fix of the same second. Fields: time, RMS, ellipse
        // major, minor and orientation, then the latitude, longitude and
        // altitude deviations.
        burst += nmeaSentence(fmt::format("GPGST,{},1.5,2.0,1.0,0.0,{:.2f},{:.2f},3.0", nmeaTimeField(unixSeconds),
                                          state.sigma->first, state.sigma->second));
    }
    return burst + FakeGpsReceiver::fixBurst(unixSeconds);
}

FakeGpsReceiver::Burst ReceiverScript::burst() const {
    return [state = state_](std::int64_t unixSeconds) {
        const std::lock_guard lock(state->mutex);
        if (!state->epochs.empty()) {
            std::string epoch = std::move(state->epochs.front());
            state->epochs.pop_front();
            return epoch;
        }
        return state->on ? fixBurst(*state, unixSeconds) : std::string();
    };
}

SerialDeviceFolder::SerialDeviceFolder() : env_("ORLANTIC_SERIAL_DEVICE_DIR", dir_.path().c_str()) {}

void SerialDeviceFolder::link(const std::string& name, const std::filesystem::path& target) const {
    std::filesystem::create_symlink(target, dir_.path() / name);
}

ScanBench::ScanBench() {
    devices_.link("ttyUSB0", medium_.terminal().slavePath());  // COM33
    devices_.link("ttyUSB1", stuck_.slavePath());              // COM34
    devices_.link("ttyUSB2", fast_.terminal().slavePath());    // COM35
    devices_.link("ttyUSB3", silent_.slavePath());             // COM36
    devices_.link("ttyACM0", slow_.terminal().slavePath());    // COM65
}

}  // namespace pole::test
