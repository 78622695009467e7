#include "Devices/ListeningWindow.h"

namespace pole {

ListeningWindow::ListeningWindow(const GpsClock& clock, std::chrono::nanoseconds length,
                                 std::chrono::milliseconds readTimeout)
    : clock_(clock), deadline_(clock.steadyNanoseconds() + length.count()), readsLeft_(length / readTimeout) {}

bool ListeningWindow::open() const { return readsLeft_ > 0 || clock_.steadyNanoseconds() < deadline_; }

void ListeningWindow::read() {
    if (readsLeft_ > 0) --readsLeft_;
}

}  // namespace pole
