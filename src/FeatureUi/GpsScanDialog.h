#pragma once

#include "Devices/PortScan.h"
#include "Ui/ContentDialog.h"

#include <QCoroTask>
#include <QPointer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

namespace pole::ui {

// The port scan utility: the isolated port scan runs on the thread pool, its
// progress shows in the status line, and every port on which NMEA arrived is
// listed with its rate for the inspector to adopt. A detected port is only a
// likely GPS port. The dialog stays on screen while it closes until the scan
// has returned (which a close makes it do soon). Made with std::make_shared;
// handlers hold weak references, the running scan a strong one.
class GpsScanDialog : public std::enable_shared_from_this<GpsScanDialog> {
public:
    // root is the main window, the dialog's owner. A non-empty icon folder
    // gives the picture-button layout of Handheld mode, in which the scan
    // starts when the inspector presses Start; otherwise it starts at once.
    // options say which program probes the ports (tests put a stand-in there).
    GpsScanDialog(QWidget* root, std::filesystem::path iconFolder, PortScanOptions options = {});
    ~GpsScanDialog();
    GpsScanDialog(const GpsScanDialog&) = delete;
    GpsScanDialog& operator=(const GpsScanDialog&) = delete;

    // baud is the rate every probe tries first.
    void initialize(unsigned baud);
    ContentDialog* dialog() const { return dialog_; }

    // Starts a scan unless one runs or the dialog is closing.
    void beginScan();
    void updateControls();
    // The port and rate of the selected row; none without a selection.
    std::optional<std::pair<std::string, unsigned>> selectedPort() const;
    // The stop for the caller once the dialog has closed: no scan runs after it.
    QCoro::Task<void> finishScan();

    // The picture layout's use button was pressed.
    bool accepted() const { return accepted_; }
    const std::vector<DetectedGpsPort>& results() const { return results_; }

private:
    // What the scanning thread shares with the dialog.
    struct ScanShared {
        std::atomic<bool> cancelRequested{false};
        std::mutex progressMutex;
        std::string progressText;
    };

    static QCoro::Task<void> scan(std::shared_ptr<GpsScanDialog> self);
    static QCoro::Task<void> close(std::shared_ptr<GpsScanDialog> self, std::function<void()> complete);
    QCoro::Task<void> waitUntilIdle();
    void build(QWidget* root, const std::filesystem::path& iconFolder);
    void showProgress();
    void useSelected();

    std::shared_ptr<ScanShared> shared_ = std::make_shared<ScanShared>();
    std::atomic<bool> idle_{true};
    QPointer<QLabel> statusLine_;
    QPointer<QListWidget> portList_;
    QPointer<QTimer> refreshTimer_;
    QPointer<QPushButton> startButton_;
    QPointer<QPushButton> stopButton_;
    QPointer<QPushButton> useButton_;
    bool iconLayout_ = false;
    bool closing_ = false;
    bool accepted_ = false;
    unsigned baud_ = 4800;
    std::vector<DetectedGpsPort> results_;
    PortScanOptions options_;
    QPointer<ContentDialog> dialog_;
};

}  // namespace pole::ui
