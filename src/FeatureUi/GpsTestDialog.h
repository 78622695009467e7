#pragma once

#include "Devices/GpsClock.h"
#include "Devices/GpsMonitor.h"
#include "Ui/ContentDialog.h"

#include <QCoroTask>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

namespace pole::ui {

class SignalBars;
class SkyPlot;

// The receiver diagnostics of the settings screen: a GPS monitor of its own
// on the configured port, started and stopped by the inspector, and every
// 500 ms its status line, raw NMEA lines, status text, sky plot and signal
// bars. It stores nothing. The dialog stays on screen while it closes until
// the monitor's reader has ended; the UI thread never waits for that reader.
// Made with std::make_shared; handlers hold weak references to it.
class GpsTestDialog : public std::enable_shared_from_this<GpsTestDialog> {
public:
    // root is the main window, the dialog's owner, whose height bounds the
    // dialog's. A non-empty icon folder gives the picture-button layout of
    // Handheld mode ("start.png", "stop.png", "dismiss.png").
    GpsTestDialog(QWidget* root, std::string port, unsigned baud, std::filesystem::path iconFolder,
                  GpsClock clock = systemGpsClock());
    ~GpsTestDialog();
    GpsTestDialog(const GpsTestDialog&) = delete;
    GpsTestDialog& operator=(const GpsTestDialog&) = delete;

    // Attaches the handlers, refreshes once and starts the refresh timer.
    void initialize();
    ContentDialog* dialog() const { return dialog_; }

    // Start: a new reader on the port; a failure to begin shows in the status line.
    void startMonitor();
    // Stops the monitor without blocking: a stop request, then a look every
    // 50 ms until the reader has ended, then the join. With closing, no
    // refresh follows, ever.
    QCoro::Task<void> stopMonitor(bool closing);
    // The stop after the dialog has closed, so that the monitor has certainly ended.
    QCoro::Task<void> finishTest();
    void refreshStatus();

    const GpsMonitor& monitor() const { return *monitor_; }

private:
    static QCoro::Task<void> stopTest(std::shared_ptr<GpsTestDialog> self);
    static QCoro::Task<void> close(std::shared_ptr<GpsTestDialog> self, std::function<void()> complete);
    void build(QWidget* root, const std::filesystem::path& iconFolder);

    std::shared_ptr<GpsMonitor> monitor_;
    GpsClock clock_;
    QPointer<QTimer> refreshTimer_;
    QPointer<QPushButton> startButton_;
    QPointer<QPushButton> stopButton_;
    bool iconLayout_ = false;
    std::string lastError_;
    QPointer<QLabel> statusLine_;
    QPointer<QLabel> logText_;
    QPointer<QLabel> detailText_;
    QPointer<QScrollArea> logViewer_;
    QPointer<SkyPlot> skyCanvas_;
    QPointer<SignalBars> barRow_;
    std::string port_;
    unsigned baud_ = 0;
    bool closing_ = false;
    bool stopping_ = false;
    std::int64_t lastLogBytes_ = -1;
    QPointer<ContentDialog> dialog_;
};

}  // namespace pole::ui
