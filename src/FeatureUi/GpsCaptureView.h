#pragma once

#include "Configuration/DeviceSettings.h"
#include "Core/GpsReading.h"
#include "Devices/GpsCaptureStatus.h"
#include "Devices/GpsClock.h"
#include "Devices/GpsMonitor.h"

#include <QCoroTask>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace pole::ui {

class GraphicButton;
class SignalBars;
class SkyPlot;

// The content of the GPS screen: a GPS monitor of its own on the configured
// port, its live state every 250 ms (accuracy badge, raw NMEA lines, status
// text, sky plot, signal bars), and Acquire, which takes the current fix for
// the record through the store callback. The view writes nothing itself.
// Held by std::shared_ptr (see openGpsCaptureView); handlers hold weak
// references, running steps strong ones. Lives on the UI thread.
class GpsCaptureView : public std::enable_shared_from_this<GpsCaptureView> {
public:
    // Stores an accepted reading; throws (with the user's sentence) to refuse it.
    using StoreCallback = std::function<void(GpsReading)>;
    // The view has closed after Back or Dismiss.
    using LeaveCallback = std::function<void()>;

    GpsCaptureView(DeviceSettings settings, std::optional<GpsReading> lastReading, StoreCallback onReading,
                   LeaveCallback onLeave, std::filesystem::path assetsFolder, GpsClock clock);
    ~GpsCaptureView();
    GpsCaptureView(const GpsCaptureView&) = delete;
    GpsCaptureView& operator=(const GpsCaptureView&) = delete;

    // The view's widget, which the owner sizes and places; it owns it then.
    QWidget* root() const { return root_; }
    // Begins monitoring; once, after the owner has placed the view.
    void activate();
    // Stops the refresh and the monitor without blocking the UI thread: a stop
    // request, then a look every 50 ms until the reader has ended, then the join.
    QCoro::Task<void> close();
    bool isClosing() const { return closing_; }

    const GpsMonitor& monitor() const { return *monitor_; }
    const std::optional<GpsReading>& lastReading() const { return lastReading_; }
    bool accepted() const { return accepted_; }

private:
    friend std::shared_ptr<GpsCaptureView> openGpsCaptureView(DeviceSettings, std::optional<GpsReading>, StoreCallback,
                                                              LeaveCallback, std::filesystem::path, GpsClock);
    void initialize();
    void renderFooter();
    void acquire();
    static QCoro::Task<void> dismiss(std::shared_ptr<GpsCaptureView> self);
    void accept(GpsReading reading);
    void fail(std::string message);
    void refreshStatus();

    DeviceSettings settings_;
    std::optional<GpsReading> lastReading_;
    StoreCallback onReading_;
    LeaveCallback onLeave_;
    std::filesystem::path assetsFolder_;
    GpsClock clock_;
    bool accepted_ = false;
    QPointer<GraphicButton> acquireImage_;
    QPointer<GraphicButton> dismissImage_;
    QPointer<QWidget> root_;
    QPointer<QPushButton> acquireButton_;
    QPointer<QPushButton> backButton_;
    QPointer<QLabel> logText_;
    QPointer<QLabel> detailText_;
    QPointer<QLabel> badgeText_;
    QPointer<QFrame> badge_;
    QPointer<SkyPlot> skyCanvas_;
    QPointer<SignalBars> barRow_;
    QPointer<QTimer> refreshTimer_;
    std::shared_ptr<GpsMonitor> monitor_;
    bool busy_ = false;
    bool closing_ = false;
    bool activated_ = false;
    std::optional<GpsReading> currentReading_;
    GpsScreenPace pace_;  // repaints no more often than fixes arrive
    std::int64_t dataTime_ = 0;
    std::string message_;
};

// Makes the view (its monitor not yet running) and builds its widgets. Without
// an assets folder the footer has text buttons "GPS" and "BACK".
std::shared_ptr<GpsCaptureView> openGpsCaptureView(DeviceSettings settings, std::optional<GpsReading> lastReading,
                                                   GpsCaptureView::StoreCallback onReading,
                                                   GpsCaptureView::LeaveCallback onLeave,
                                                   std::filesystem::path assetsFolder,
                                                   GpsClock clock = systemGpsClock());

}  // namespace pole::ui
