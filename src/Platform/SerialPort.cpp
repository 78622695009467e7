/*
 * Holds a serial device for exclusive use, switches it to raw bytes at a chosen rate and reads it
 * with a timeout. readSettings() stores the kernel's termios2 in settings_, and currentBaud(),
 * configure() and restoreSettings() all work from that copy, so it has to run before them: until
 * then the copy is all zeros. configure() edits a local copy, which keeps the stored one fit to be
 * put back. configure() and restoreSettings() report a refusal as false, while a failed open or
 * read throws.
 */
#include "Platform/SerialPort.h"

#include "Platform/SystemCallError.h"

// The kernel's termios2 carries any rate (BOTHER); it cannot share a
// translation unit with the C library's <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <array>
#include <utility>

namespace pole {
namespace {

constexpr std::array<std::pair<unsigned, tcflag_t>, 20> kStandardRates{{
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
}};

// A rate without a code of its own, such as 250000, yields BOTHER, which makes the kernel take the
// number from c_ispeed and c_ospeed.
tcflag_t rateCode(unsigned baud) {
    for (const auto& [rate, code] : kStandardRates) {
        if (rate == baud) return code;
    }
    return BOTHER;
}

}  // namespace

struct SerialPort::Settings {
    termios2 read{};
};

SerialPort::SerialPort(const std::filesystem::path& device) : settings_(std::make_unique<Settings>()) {
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw SystemCallError("open", errno);
    int code = 0;
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        code = errno;
    } else if (!S_ISCHR(status.st_mode)) {
        code = ENOTTY;
    } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        code = errno;
    } else if (::ioctl(fd_, TIOCEXCL) != 0) {
        code = errno;
    }
    // A constructor that throws gets no destructor call, so the descriptor is closed here; errno
    // was saved in code because close() may overwrite it.
    if (code != 0) {
        ::close(fd_);
        throw SystemCallError("open", code);
    }
}

SerialPort::~SerialPort() {
    // Exclusive mode belongs to the device, not to this descriptor: a
    // pseudo-terminal whose other side stays open would keep refusing opens.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

void SerialPort::readSettings() {
    if (::ioctl(fd_, TCGETS2, &settings_->read) != 0) throw SystemCallError("TCGETS2", errno);
}

unsigned SerialPort::currentBaud() const noexcept { return settings_->read.c_ospeed; }

bool SerialPort::configure(unsigned baud) noexcept {
    termios2 t = settings_->read;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CBAUD covers the output rate code, and the same bits shifted by IBSHIFT the input one. Bits
    // left over from the old rate would mix with the new code into another rate.
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= CS8 | CREAD | CLOCAL | rateCode(baud);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    // With both at zero the device read returns at once with what is there; the waiting is left to
    // poll() in read().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::ioctl(fd_, TCSETS2, &t) != 0) return false;
    // A pseudo-terminal has no modem lines; that is no failure.
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);
    return true;
}

bool SerialPort::restoreSettings() noexcept { return ::ioctl(fd_, TCSETS2, &settings_->read) == 0; }

void SerialPort::discardInput() {
    if (::ioctl(fd_, TCFLSH, TCIFLUSH) != 0) throw SystemCallError("TCFLSH", errno);
}

std::size_t SerialPort::read(char* buffer, std::size_t size, std::chrono::milliseconds timeout, int wakeFd) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
    if (ready < 0) {
        if (errno == EINTR) return 0;
        throw SystemCallError("poll", errno);
    }
    // The wake descriptor wins over data that arrived with it; those bytes stay in the kernel for
    // the next call.
    if (ready == 0 || (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0)) return 0;
    if (fds[0].revents == 0) return 0;
    const ssize_t n = ::read(fd_, buffer, size);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return 0;
        throw SystemCallError("read", errno);
    }
    // A device that hung up (unplugged, say) polls readable and reads
    // nothing, forever.
    if (n == 0 && (fds[0].revents & (POLLHUP | POLLERR)) != 0) throw SystemCallError("read", EIO);
    return static_cast<std::size_t>(n);
}

}  // namespace pole
