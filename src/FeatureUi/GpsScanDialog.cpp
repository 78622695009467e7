#include "FeatureUi/GpsScanDialog.h"

#include "FeatureUi/GpsViewParts.h"
#include "Ui/Background.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <exception>
#include <utility>

namespace fs = std::filesystem;

namespace pole::ui {
namespace {

using namespace std::chrono_literals;

constexpr auto kProgressInterval = 150ms;

}  // namespace

GpsScanDialog::GpsScanDialog(QWidget* root, fs::path iconFolder, PortScanOptions options)
    : iconLayout_(!iconFolder.empty()), options_(std::move(options)) {
    build(root, iconFolder);
}

GpsScanDialog::~GpsScanDialog() { delete dialog_.data(); }

void GpsScanDialog::build(QWidget* root, const fs::path& iconFolder) {
    dialog_ = new ContentDialog(root);
    dialog_->setTitle(iconLayout_ ? QStringLiteral("PORT SCAN UTILITY") : QStringLiteral("SCAN GPS PORTS"));

    auto* status = gpsText(iconLayout_ ? QStringLiteral("Press Start to scan available COM ports.")
                                       : QStringLiteral("Looking for NMEA receivers..."),
                           14, true);
    status->setAccessibleName(QStringLiteral("Port scan status"));
    statusLine_ = status;
    auto* list = new QListWidget();
    list->setAccessibleName(QStringLiteral("Detected GPS ports"));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    portList_ = list;

    QWidget* panel = nullptr;
    if (iconLayout_) {
        startButton_ = graphicButton(iconFolder / "start.png", QStringLiteral("Start port scan"), 64);
        stopButton_ = graphicButton(iconFolder / "stop.png", QStringLiteral("Stop port scan"), 64);
        useButton_ = graphicButton(iconFolder / "Save Back alt.png", QStringLiteral("Use selected GPS port"), 80);
        GraphicButton* dismiss = graphicButton(iconFolder / "dismiss.png", QStringLiteral("Dismiss port scan"), 80);
        QObject::connect(dismiss, &QPushButton::clicked, dialog_, [dialog = dialog_] {
            if (dialog != nullptr) dialog->hide();
        });
        panel = gpsColumn(
            {gpsText(QStringLiteral("Experimental utility, maybe unstable under some conditions. Confirm GPS with "
                                    "diagnostic utility."),
                     14, true),
             sideBySide({startButton_.data(), stopButton_.data()}, {1, 1}, 8), status, list,
             sideBySide({useButton_.data(), dismiss}, {1, 1}, 8)},
            12);
    } else {
        dialog_->setPrimaryButtonText(QStringLiteral("USE SELECTED"));
        dialog_->setCloseButtonText(QStringLiteral("Cancel"));
        QPushButton* stop = gpsTextButton(QStringLiteral("STOP SCAN"));
        stopButton_ = stop;
        // Made for the handlers' sake but not shown: this layout scans once, at the start.
        startButton_ = gpsTextButton(QStringLiteral("Start port scan"));
        startButton_->setParent(dialog_);
        startButton_->setVisible(false);
        panel = gpsColumn({status, list, stop}, 12);
    }
    dialog_->setContent(panel);
    refreshTimer_ = new QTimer(dialog_);
    refreshTimer_->setInterval(kProgressInterval);
    updateControls();
}

void GpsScanDialog::initialize(unsigned baud) {
    baud_ = baud;
    const std::weak_ptr<GpsScanDialog> weak = weak_from_this();
    QObject::connect(startButton_, &QPushButton::clicked, dialog_, [weak] {
        if (auto self = weak.lock()) self->beginScan();
    });
    QObject::connect(stopButton_, &QPushButton::clicked, dialog_, [weak] {
        if (auto self = weak.lock()) {
            self->shared_->cancelRequested = true;
            self->updateControls();
        }
    });
    if (useButton_ != nullptr) {
        QObject::connect(useButton_, &QPushButton::clicked, dialog_, [weak] {
            if (auto self = weak.lock()) self->useSelected();
        });
    }
    QObject::connect(portList_, &QListWidget::itemSelectionChanged, dialog_, [weak] {
        if (auto self = weak.lock()) self->updateControls();
    });
    QObject::connect(refreshTimer_, &QTimer::timeout, dialog_, [weak] {
        if (auto self = weak.lock()) self->showProgress();
    });
    dialog_->onClosing([weak](std::function<void()> complete) {
        if (auto self = weak.lock()) {
            close(self, std::move(complete));
        } else {
            complete();
        }
    });
    if (!iconLayout_) beginScan();
}

void GpsScanDialog::beginScan() {
    if (closing_ || !idle_.load()) return;
    shared_->cancelRequested = false;
    idle_ = false;
    accepted_ = false;
    results_.clear();
    if (portList_ != nullptr) portList_->clear();
    const std::string scanning = "Scanning available COM ports...";
    {
        const std::lock_guard lock(shared_->progressMutex);
        shared_->progressText = scanning;
    }
    if (statusLine_ != nullptr) statusLine_->setText(QString::fromStdString(scanning));
    updateControls();
    if (refreshTimer_ != nullptr) refreshTimer_->start();
    scan(shared_from_this());
}

QCoro::Task<void> GpsScanDialog::scan(std::shared_ptr<GpsScanDialog> self) {
    std::vector<DetectedGpsPort> found;
    std::string error;
    try {
        // The worker touches only what the scan shares, never the dialog.
        auto work = [shared = self->shared_, baud = self->baud_, options = self->options_] {
            return scanGpsPorts(
                baud, [shared] { return shared->cancelRequested.load(); },
                [shared](std::string line) {
                    const std::lock_guard lock(shared->progressMutex);
                    shared->progressText = std::move(line);
                },
                options);
        };
        QCoro::Task<std::vector<DetectedGpsPort>> scanning = runInBackground(std::move(work));
        found = co_await scanning;
    } catch (const std::exception& failure) {
        found.clear();
        error = failure.what();
    } catch (...) {
        found.clear();
        error = "GPS scan failed.";
    }

    if (self->refreshTimer_ != nullptr) self->refreshTimer_->stop();
    self->results_ = std::move(found);
    if (self->portList_ != nullptr) {
        for (const DetectedGpsPort& port : self->results_) {
            self->portList_->addItem(QString::fromStdString(port.port) + QStringLiteral(" - NMEA, ") +
                                     QString::number(port.baud) + QStringLiteral(" baud"));
        }
        if (!self->results_.empty()) self->portList_->setCurrentRow(0);
    }
    self->idle_ = true;
    self->updateControls();

    QString status;
    if (!error.empty()) {
        status = QString::fromStdString(error);
    } else if (self->shared_->cancelRequested.load()) {
        status = QStringLiteral("Scan stopped.");
    } else if (self->results_.empty()) {
        status = QStringLiteral(
            "No NMEA detected. Connect and turn on the receiver, then scan again. Busy or slow ports may have been "
            "skipped.");
    } else if (self->iconLayout_) {
        status = QStringLiteral("Scan complete.");
    } else {
        status = QStringLiteral(
            "Likely GPS ports found. Select a port, then use TEST to check reception. NMEA alone does not confirm a "
            "position fix.");
    }
    if (self->statusLine_ != nullptr) self->statusLine_->setText(status);
}

void GpsScanDialog::showProgress() {
    if (idle_.load() || closing_ || statusLine_ == nullptr) return;
    const std::lock_guard lock(shared_->progressMutex);
    statusLine_->setText(QString::fromStdString(shared_->progressText));
}

void GpsScanDialog::updateControls() {
    const bool running = !idle_.load();
    const bool cancelled = shared_->cancelRequested.load();
    const bool canUse = !running && !closing_ && selectedPort().has_value();
    if (dialog_ != nullptr) dialog_->setPrimaryButtonEnabled(canUse);
    const bool stoppable = running && !closing_ && !cancelled;
    if (iconLayout_) {
        if (startButton_ != nullptr) startButton_->setVisible(!running && !closing_);
        if (stopButton_ != nullptr) stopButton_->setVisible(stoppable);
        if (useButton_ != nullptr) useButton_->setEnabled(canUse);
    } else if (stopButton_ != nullptr) {
        stopButton_->setEnabled(stoppable);
    }
}

std::optional<std::pair<std::string, unsigned>> GpsScanDialog::selectedPort() const {
    if (portList_ == nullptr) return std::nullopt;
    const int row = portList_->currentRow();
    const QList<QListWidgetItem*> selected = portList_->selectedItems();
    if (row < 0 || selected.isEmpty() || static_cast<std::size_t>(row) >= results_.size()) return std::nullopt;
    return std::pair{results_[row].port, results_[row].baud};
}

void GpsScanDialog::useSelected() {
    if (!selectedPort() || !idle_.load() || dialog_ == nullptr) return;
    accepted_ = true;
    dialog_->hide();
}

QCoro::Task<void> GpsScanDialog::waitUntilIdle() {
    const std::shared_ptr<GpsScanDialog> self = shared_from_this();
    QCoro::Task<void> ended = pollUntil([self] { return self->idle_.load(); });
    co_await ended;
    if (refreshTimer_ != nullptr) refreshTimer_->stop();
}

QCoro::Task<void> GpsScanDialog::close(std::shared_ptr<GpsScanDialog> self, std::function<void()> complete) {
    self->closing_ = true;
    self->shared_->cancelRequested = true;
    self->updateControls();
    QCoro::Task<void> waiting = self->waitUntilIdle();
    co_await waiting;
    complete();
}

QCoro::Task<void> GpsScanDialog::finishScan() {
    closing_ = true;
    shared_->cancelRequested = true;
    QCoro::Task<void> waiting = waitUntilIdle();
    co_await waiting;
}

}  // namespace pole::ui
