#include "Platform/WakeEvent.h"

#include "Platform/SystemCallError.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

namespace pole {

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw SystemCallError("eventfd", errno);
}

WakeEvent::~WakeEvent() { ::close(fd_); }

void WakeEvent::signal() noexcept {
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) is already readable, so the result does not matter.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

}  // namespace pole
