#pragma once

#include "Core/GpsReading.h"
#include "Core/HeldFlag.h"
#include "Devices/GpsClock.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>

namespace pole::ui {
class GpsCaptureView;
}

namespace pole::screens {

class ScreenContext;

// The GPS screen of the current record, opened from the notes screen in the
// Handheld mode: a capture view on the configured receiver, every fix it
// accepts stored on the record at once, and back to the notes screen when
// the inspector leaves. While it is shown, closing the window first stops
// the receiver, then closes the window.
class GpsScreen {
public:
    explicit GpsScreen(ScreenContext& context);
    ~GpsScreen();
    GpsScreen(const GpsScreen&) = delete;
    GpsScreen& operator=(const GpsScreen&) = delete;

    // Ignored (without a message) while a dialog or a long operation is
    // under way, outside the Handheld mode, with GPS off, or for a record that
    // was never stored. A view that cannot be made leaves the notes screen
    // and "GPS unavailable" with the reason.
    void show();

    // The main window's close rule: false while the screen holds its
    // receiver; the screen then stops the receiver and closes the window itself.
    bool allowWindowClose();
    // Stops the view's receiver, then closes the window.
    QCoro::Task<void> closeAfterGps();

    const std::shared_ptr<ui::GpsCaptureView>& view() const { return view_; }

    // The clocks of the receiver's monitor; tests run them fast.
    GpsClock clock = systemGpsClock();

private:
    void store(std::int64_t recordId, const GpsReading& reading);
    void leave();
    void closeWindow();

    ScreenContext& context_;
    std::shared_ptr<ui::GpsCaptureView> view_;
    bool closingAfterGps_ = false;
    // The receiver has stopped and the window was asked to close: it may.
    bool exiting_ = false;
    // The application counts as busy while the receiver is open.
    HeldFlag::Hold receiverBusy_;
};

}  // namespace pole::screens
