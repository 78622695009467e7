#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

namespace pole {

// A serial character device held for exclusive use and read as raw 8N1 bytes.
// Every failing call throws SystemCallError with its errno.
class SerialPort {
public:
    // Opens the device without making it the controlling terminal, refuses
    // anything but a character device (ENOTTY), and takes it exclusively:
    // an advisory lock, then TIOCEXCL against any later open.
    explicit SerialPort(const std::filesystem::path& device);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Reads the device's settings; configure() starts from them every time.
    void readSettings();
    // The rate the device was set to when its settings were read.
    unsigned currentBaud() const noexcept;
    // Raw 8N1 at the rate, no flow control, modem lines ignored (CLOCAL),
    // everything else as read; rates outside the standard table are set as
    // they are. DTR and RTS are raised where the device has them. False when
    // the device refuses the settings.
    bool configure(unsigned baud) noexcept;
    // Puts back the settings readSettings() found, so that a port someone
    // only looked at is left as it was. False when the device refuses them.
    bool restoreSettings() noexcept;
    // Drops input received and not yet read.
    void discardInput();
    // Waits up to timeout for bytes and reads at most size of them; 0 when
    // none arrived in time or wakeFd (ignored when negative) became readable.
    std::size_t read(char* buffer, std::size_t size, std::chrono::milliseconds timeout, int wakeFd);

private:
    struct Settings;
    std::unique_ptr<Settings> settings_;
    int fd_ = -1;
};

}  // namespace pole
