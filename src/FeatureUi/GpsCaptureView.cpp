#include "FeatureUi/GpsCaptureView.h"

#include "Devices/GpsCaptureStatus.h"
#include "FeatureUi/GpsViewParts.h"
#include "FeatureUi/SatelliteViews.h"
#include "Ui/Accessibility.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace pole::ui {
namespace {

using namespace std::chrono_literals;

constexpr auto kRefreshInterval = 250ms;
constexpr int kMaximumPlotHeight = 200;

const QColor kAcquireReady{0, 103, 192};
const QColor kBackReady{20, 115, 55};

fs::path gpsIcons(const fs::path& assets) { return assets / "icons" / "handheld" / "optimized"; }

fs::path settingsIcons(const fs::path& assets) {
    return assets / "icons" / "handheld" / "settingsscreen" / "optimized";
}

// A footer text button in one colour whatever the pointer does; greyed text while disabled.
void colourTextButton(QPushButton* button, const QColor& background, const QColor& foreground) {
    button->setStyleSheet(fixedButtonStyleSheet(background, foreground) +
                          QStringLiteral("QPushButton:disabled { color: rgb(150, 155, 160); }"));
}

void fillBackground(QWidget* widget, const GpsColour& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour.red, colour.green, colour.blue));
    widget->setPalette(palette);
}

// The raw lines in a white box with a thin slate edge on the left.
QWidget* logBox(QLabel* log) {
    QScrollArea* viewer = sidewaysScroller(log, 66);
    viewer->setWidgetResizable(true);
    viewer->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("gpsLog"));
    box->setStyleSheet(QStringLiteral(
        "QFrame#gpsLog { background: white; border: none; border-left: 1px solid rgb(120, 130, 140); }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(viewer);
    return box;
}

}  // namespace

GpsCaptureView::GpsCaptureView(DeviceSettings settings, std::optional<GpsReading> lastReading, StoreCallback onReading,
                               LeaveCallback onLeave, fs::path assetsFolder, GpsClock clock)
    : settings_(std::move(settings)),
      lastReading_(std::move(lastReading)),
      onReading_(std::move(onReading)),
      onLeave_(std::move(onLeave)),
      assetsFolder_(std::move(assetsFolder)),
      clock_(clock),
      monitor_(std::make_shared<GpsMonitor>(std::move(clock))) {}

GpsCaptureView::~GpsCaptureView() {
    if (refreshTimer_ != nullptr) refreshTimer_->stop();
    monitor_->stop();
    // Never placed: nobody else owns the widgets.
    if (root_ != nullptr && root_->parent() == nullptr) delete root_.data();
}

void GpsCaptureView::initialize() {
    auto* badgeLabel = gpsText(QString(), 26, false);
    badgeLabel->setAlignment(Qt::AlignCenter);
    QPalette white = badgeLabel->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    badgeLabel->setPalette(white);
    badgeLabel->setAccessibleName(QStringLiteral("GPS accuracy"));
    badgeText_ = badgeLabel;
    auto* badgeFrame = new QFrame();
    badgeFrame->setAutoFillBackground(true);
    auto* badgeLayout = new QVBoxLayout(badgeFrame);
    badgeLayout->setContentsMargins(8, 0, 0, 0);
    badgeLayout->addWidget(badgeLabel);
    badge_ = badgeFrame;

    QLabel* log = nmeaLogText(QStringLiteral("Waiting for NMEA data..."));
    logText_ = log;

    auto* detail = gpsText(QString(), 12, true);
    detail->setAccessibleName(QStringLiteral("GPS status"));
    detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    detailText_ = detail;
    auto* plot = new SkyPlot(GpsDisplay::Capture);
    plot->setMaximumHeight(kMaximumPlotHeight);
    skyCanvas_ = plot;
    auto* bars = new SignalBars(GpsDisplay::Capture);
    barRow_ = bars;

    QWidget* panel =
        gpsColumn({badgeFrame, logBox(log), sideBySide({detail, plot}, {3, 2}, 8),
                   gpsText(QStringLiteral("Satellite signal strength (dB-Hz)"), 11, false), sidewaysScroller(bars, 88)},
                  12);

    QPushButton* acquireButton = nullptr;
    QPushButton* backButton = nullptr;
    if (settings_.Mode == "Handheld" && !assetsFolder_.empty()) {
        acquireImage_ = graphicButton(gpsIcons(assetsFolder_) / "get gps alt.png", QStringLiteral("Acquire GPS"), 88);
        dismissImage_ = graphicButton(settingsIcons(assetsFolder_) / "dismiss.png", QStringLiteral("Dismiss GPS"), 88);
        acquireButton = acquireImage_;
        backButton = dismissImage_;
    } else {
        acquireButton = gpsTextButton(QStringLiteral("GPS"));
        backButton = gpsTextButton(QStringLiteral("BACK"));
    }
    for (QPushButton* button : {acquireButton, backButton}) {
        button->setMinimumHeight(kTouchMinimum);
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    acquireButton_ = acquireButton;
    backButton_ = backButton;

    auto* view = new Grid();
    view->setSpacing(12, 0);
    view->defineColumns({1});
    view->defineRows(2);
    view->append(verticalScroller(panel), 0, 0);
    view->append(sideBySide({acquireButton, backButton}, {1, 1}, 8), 1, 0);
    view->setAccessibleName(QStringLiteral("GPS capture"));
    root_ = view;

    renderFooter();
    const std::weak_ptr<GpsCaptureView> weak = weak_from_this();
    QObject::connect(acquireButton, &QPushButton::clicked, view, [weak] {
        if (auto self = weak.lock()) self->acquire();
    });
    QObject::connect(backButton, &QPushButton::clicked, view, [weak] {
        if (auto self = weak.lock()) dismiss(self);
    });
    refreshTimer_ = new QTimer(view);
    refreshTimer_->setInterval(kRefreshInterval);
    QObject::connect(refreshTimer_, &QTimer::timeout, view, [weak] {
        if (auto self = weak.lock()) self->refreshStatus();
    });
}

void GpsCaptureView::activate() {
    if (activated_ || closing_) return;
    activated_ = true;
    try {
        monitor_->start(settings_.GpsComPort, static_cast<unsigned>(settings_.GpsBaudRate), settings_.GpsUereMeters);
    } catch (const std::exception& failure) {
        message_ = failure.what();
    }
    refreshStatus();
    if (refreshTimer_ != nullptr) refreshTimer_->start();
}

void GpsCaptureView::renderFooter() {
    const bool valid = lastReading_ && lastReading_->hasValidCoordinates();
    if (acquireImage_ != nullptr) {
        const char* icon = valid ? "get gps alt 2.png" : lastReading_ ? "get gps.png" : "get gps alt.png";
        acquireImage_->setIconFile(gpsIcons(assetsFolder_) / icon);
    }
    if (dismissImage_ != nullptr) {
        dismissImage_->setIconFile(settingsIcons(assetsFolder_) / (accepted_ ? "Save Back alt.png" : "dismiss.png"));
        setAccessibleText(dismissImage_,
                          accepted_ ? QStringLiteral("Save and go back") : QStringLiteral("Dismiss GPS"));
    }
    if (acquireImage_ == nullptr && acquireButton_ != nullptr && backButton_ != nullptr) {
        const QColor foreground = valid ? QColor(Qt::white) : colour::buttonForeground;
        colourTextButton(acquireButton_, valid ? kAcquireReady : colour::buttonBackground, foreground);
        colourTextButton(backButton_, valid ? kBackReady : colour::buttonBackground, foreground);
    }
    if (acquireButton_ != nullptr) acquireButton_->setEnabled(!busy_ && !closing_);
}

void GpsCaptureView::acquire() {
    const std::shared_ptr<GpsCaptureView> self = shared_from_this();
    if (busy_ || closing_) return;
    busy_ = true;
    message_.clear();
    renderFooter();
    const std::int64_t nowMs = clock_.unixSeconds() * 1000;
    if (!isTakeableFix(currentReading_, dataTime_, nowMs, clock_.steadyNanoseconds())) {
        fail("No recent valid fix. Previous coordinates retained.");
        return;
    }
    GpsReading reading = *currentReading_;
    reading.receiverPort = settings_.GpsComPort;
    try {
        accept(std::move(reading));
    } catch (const std::exception& failure) {
        fail(failure.what());
    }
}

void GpsCaptureView::accept(GpsReading reading) {
    if (closing_) return;
    if (!reading.hasValidCoordinates()) throw std::runtime_error("The receiver returned invalid coordinates.");
    if (onReading_) onReading_(reading);
    lastReading_ = std::move(reading);
    accepted_ = true;
    busy_ = false;
    message_.clear();
    renderFooter();
}

void GpsCaptureView::fail(std::string message) {
    busy_ = false;
    message_ = std::move(message);
    renderFooter();
}

QCoro::Task<void> GpsCaptureView::dismiss(std::shared_ptr<GpsCaptureView> self) {
    if (self->closing_) co_return;
    if (self->backButton_ != nullptr) self->backButton_->setEnabled(false);
    QCoro::Task<void> closing = self->close();
    co_await closing;
    if (self->onLeave_) self->onLeave_();
}

QCoro::Task<void> GpsCaptureView::close() {
    const std::shared_ptr<GpsCaptureView> self = shared_from_this();
    closing_ = true;
    busy_ = false;
    if (refreshTimer_ != nullptr) refreshTimer_->stop();
    renderFooter();
    QCoro::Task<void> stopping = stopWithoutBlocking(monitor_);
    co_await stopping;
}

void GpsCaptureView::refreshStatus() {
    if (closing_) return;
    const GpsMonitorStatus status = monitor_->status();
    const GpsAccuracyLimits limits{settings_.GpsGreenBelowMeters, settings_.GpsRedFromMeters};
    const std::int64_t steadyNow = clock_.steadyNanoseconds();
    GpsCaptureRefresh refresh =
        refreshGpsCapture(status, settings_.GpsComPort, limits, message_, clock_.unixSeconds() * 1000, steadyNow);
    currentReading_ = std::move(refresh.currentReading);
    dataTime_ = refresh.dataTime;
    if (!pace_.show(status, refresh, steadyNow)) return;
    if (badge_ != nullptr) fillBackground(badge_, refresh.badge.background);
    if (badgeText_ != nullptr) badgeText_->setText(QString::fromStdString(refresh.badge.text));
    if (logText_ != nullptr) logText_->setText(QString::fromStdString(refresh.logText));
    if (detailText_ != nullptr) detailText_->setText(QString::fromStdString(refresh.detailText));
    if (skyCanvas_ != nullptr) skyCanvas_->setSatellites(status.satellites);
    if (barRow_ != nullptr) barRow_->setSatellites(status.satellites);
}

std::shared_ptr<GpsCaptureView> openGpsCaptureView(DeviceSettings settings, std::optional<GpsReading> lastReading,
                                                   GpsCaptureView::StoreCallback onReading,
                                                   GpsCaptureView::LeaveCallback onLeave, fs::path assetsFolder,
                                                   GpsClock clock) {
    auto view = std::make_shared<GpsCaptureView>(std::move(settings), std::move(lastReading), std::move(onReading),
                                                 std::move(onLeave), std::move(assetsFolder), std::move(clock));
    view->initialize();
    return view;
}

}  // namespace pole::ui
