#pragma once

#include "Devices/GpsClock.h"

#include <chrono>
#include <cstdint>

namespace pole {

// How long a reader listens to a port at one rate before it tries the next:
// a time on the steady clock, and as many reads as that time holds reads of
// the reader's timeout, whichever ends later. A read that finds nothing
// waits its timeout, so on an idle machine both end together; on a busy one
// the time the reader spent waiting for the processor is not time it
// listened, and the bytes that arrived meanwhile are still read before the
// rate is given up.
class ListeningWindow {
public:
    ListeningWindow(const GpsClock& clock, std::chrono::nanoseconds length, std::chrono::milliseconds readTimeout);

    // Whether to read again.
    bool open() const;
    // A read was made, whatever it returned.
    void read();

private:
    const GpsClock& clock_;
    std::int64_t deadline_;
    std::int64_t readsLeft_;
};

}  // namespace pole
