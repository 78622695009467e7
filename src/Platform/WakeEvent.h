#pragma once

namespace pole {

// A file descriptor that becomes readable once signal() is called and stays
// so; a thread blocked in poll() on it together with another descriptor
// wakes at once. Safe to signal from any thread.
class WakeEvent {
public:
    WakeEvent();  // throws SystemCallError
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    void signal() noexcept;
    int fd() const noexcept { return fd_; }

private:
    int fd_;
};

}  // namespace pole
