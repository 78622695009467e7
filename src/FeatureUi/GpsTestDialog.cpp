#include "FeatureUi/GpsTestDialog.h"

#include "Devices/GpsTestStatus.h"
#include "FeatureUi/GpsViewParts.h"
#include "FeatureUi/SatelliteViews.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace fs = std::filesystem;

namespace pole::ui {
namespace {

using namespace std::chrono_literals;

constexpr auto kRefreshInterval = 500ms;

QPushButton* diagnosticsButton(bool icons, const fs::path& folder, const char* file, const QString& caption,
                               const QString& text) {
    if (!icons) return gpsTextButton(text);
    GraphicButton* button = graphicButton(folder / file, caption, 64);
    button->setMinimumHeight(kTouchMinimum);
    button->setMinimumWidth(0);
    return button;
}

// The raw log in a white box with a black edge.
QWidget* logBox(QScrollArea* viewer) {
    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("gpsTestLog"));
    box->setStyleSheet(QStringLiteral("QFrame#gpsTestLog { background: white; border: 1px solid black; }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(viewer);
    return box;
}

}  // namespace

GpsTestDialog::GpsTestDialog(QWidget* root, std::string port, unsigned baud, fs::path iconFolder, GpsClock clock)
    : monitor_(std::make_shared<GpsMonitor>(clock)),
      clock_(std::move(clock)),
      iconLayout_(!iconFolder.empty()),
      port_(std::move(port)),
      baud_(baud) {
    build(root, iconFolder);
}

GpsTestDialog::~GpsTestDialog() {
    if (refreshTimer_ != nullptr) refreshTimer_->stop();
    monitor_->stop();
    delete dialog_.data();
}

void GpsTestDialog::build(QWidget* root, const fs::path& iconFolder) {
    dialog_ = new ContentDialog(root);
    const QString title = QStringLiteral("GPS TEST - ") + QString::fromStdString(port_);
    if (iconLayout_) {
        // No title on screen; the window still has its name.
        dialog_->setWindowTitle(title);
    } else {
        dialog_->setTitle(title);
        dialog_->setCloseButtonText(QStringLiteral("Close"));
    }

    auto* status = gpsText(QString(), 14, true);
    status->setAccessibleName(QStringLiteral("GPS test status"));
    statusLine_ = status;
    startButton_ = diagnosticsButton(iconLayout_, iconFolder, "start.png", QStringLiteral("Start GPS diagnostics"),
                                     QStringLiteral("Start"));
    stopButton_ = diagnosticsButton(iconLayout_, iconFolder, "stop.png", QStringLiteral("Stop GPS diagnostics"),
                                    QStringLiteral("Stop"));

    QLabel* log = nmeaLogText(QString());
    logText_ = log;
    auto* viewer = new QScrollArea();
    viewer->setWidget(log);
    viewer->setWidgetResizable(true);
    viewer->setFrameShape(QFrame::NoFrame);
    viewer->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    viewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewer->setVerticalScrollBarPolicy(iconLayout_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    viewer->setFixedHeight(iconLayout_ ? 68 : 150);
    logViewer_ = viewer;

    auto* plot = new SkyPlot(GpsDisplay::Test);
    plot->setFixedSize(static_cast<int>(kSkyPlotSize), static_cast<int>(kSkyPlotSize));
    skyCanvas_ = plot;
    auto* plotRow = new QWidget();
    auto* plotLayout = new QHBoxLayout(plotRow);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addWidget(plot, 0, Qt::AlignHCenter);

    auto* detail = gpsText(QString(), 12, true);
    detail->setAccessibleName(QStringLiteral("GPS test details"));
    detailText_ = detail;
    auto* bars = new SignalBars(GpsDisplay::Test);
    barRow_ = bars;

    QWidget* panel =
        gpsColumn({status, sideBySide({startButton_.data(), stopButton_.data()}, {1, 1}, 8), logBox(viewer), plotRow,
                   detail, gpsText(QStringLiteral("Signal strength (dB-Hz). Blue: reported used IDs."), 11, true),
                   sidewaysScroller(bars, bars->height() + 20)},
                  10);
    QScrollArea* scroller = verticalScroller(panel);
    const int windowHeight = root != nullptr ? root->height() : 0;
    // As tall as its content needs, up to its limit.
    const int limit = std::clamp(windowHeight - (iconLayout_ ? 270 : 190), 180, 650);
    scroller->setMaximumHeight(limit);
    scroller->setMinimumHeight(std::min(panel->sizeHint().height(), limit));

    if (iconLayout_) {
        GraphicButton* dismiss = graphicButton(iconFolder / "dismiss.png", QStringLiteral("Close GPS diagnostics"), 80);
        QObject::connect(dismiss, &QPushButton::clicked, dialog_, [dialog = dialog_] {
            if (dialog != nullptr) dialog->hide();
        });
        auto* content = new Grid();
        content->setSpacing(8, 0);
        content->defineColumns({1});
        content->defineRows(2);
        content->append(scroller, 0, 0);
        content->append(dismiss, 1, 0);
        dialog_->setContent(content);
    } else {
        dialog_->setContent(scroller);
    }

    refreshTimer_ = new QTimer(dialog_);
    refreshTimer_->setInterval(kRefreshInterval);
}

void GpsTestDialog::initialize() {
    const std::weak_ptr<GpsTestDialog> weak = weak_from_this();
    QObject::connect(startButton_, &QPushButton::clicked, dialog_, [weak] {
        if (auto self = weak.lock()) self->startMonitor();
    });
    QObject::connect(stopButton_, &QPushButton::clicked, dialog_, [weak] {
        if (auto self = weak.lock()) stopTest(self);
    });
    QObject::connect(refreshTimer_, &QTimer::timeout, dialog_, [weak] {
        if (auto self = weak.lock(); self != nullptr && !self->closing_) self->refreshStatus();
    });
    dialog_->onClosing([weak](std::function<void()> complete) {
        if (auto self = weak.lock()) {
            close(self, std::move(complete));
        } else {
            complete();
        }
    });
    refreshStatus();
    refreshTimer_->start();
}

void GpsTestDialog::startMonitor() {
    lastError_.clear();
    lastLogBytes_ = -1;
    try {
        monitor_->start(port_, baud_, 0.0);
    } catch (const std::exception& failure) {
        lastError_ = failure.what();
    }
    refreshStatus();
    if (!lastError_.empty() && statusLine_ != nullptr) {
        statusLine_->setText(QString::fromStdString(lastError_));
        statusLine_->setVisible(true);
    }
}

void GpsTestDialog::refreshStatus() {
    if (statusLine_ == nullptr || startButton_ == nullptr || stopButton_ == nullptr) return;
    const GpsMonitorStatus status = monitor_->status();
    const GpsTestDialogFlags flags{iconLayout_, lastError_, stopping_, closing_};
    const GpsTestRefresh refresh =
        refreshGpsTest(status, flags, lastLogBytes_, clock_.steadyNanoseconds(), clock_.unixSeconds() * 1000);

    statusLine_->setText(QString::fromStdString(refresh.statusLine));
    if (refresh.statusLineVisible) statusLine_->setVisible(*refresh.statusLineVisible);
    startButton_->setEnabled(refresh.startEnabled);
    stopButton_->setEnabled(refresh.stopEnabled);
    if (iconLayout_) {
        // Start and Stop take turns in the same row.
        startButton_->setVisible(refresh.startEnabled);
        stopButton_->setVisible(refresh.stopEnabled);
    }
    if (refresh.logText && logText_ != nullptr && logViewer_ != nullptr) {
        logText_->setText(QString::fromStdString(*refresh.logText));
        // The end of the log, once the viewer has taken the new text's size.
        QTimer::singleShot(0, logViewer_, [viewer = logViewer_] {
            if (viewer != nullptr) viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->maximum());
        });
    }
    if (detailText_ != nullptr) detailText_->setText(QString::fromStdString(refresh.detailText));
    if (skyCanvas_ != nullptr) skyCanvas_->setSatellites(status.satellites);
    if (barRow_ != nullptr) barRow_->setSatellites(status.satellites);
}

QCoro::Task<void> GpsTestDialog::stopMonitor(bool closing) {
    const std::shared_ptr<GpsTestDialog> self = shared_from_this();
    if (closing) {
        closing_ = true;
        if (refreshTimer_ != nullptr) refreshTimer_->stop();
    }
    stopping_ = true;
    for (QPushButton* button : {startButton_.data(), stopButton_.data()}) {
        if (button == nullptr) continue;
        button->setEnabled(false);
        if (iconLayout_) button->setVisible(false);
    }
    QCoro::Task<void> stopped = stopWithoutBlocking(monitor_);
    co_await stopped;
    stopping_ = false;
    if (!closing_) refreshStatus();
}

QCoro::Task<void> GpsTestDialog::stopTest(std::shared_ptr<GpsTestDialog> self) {
    try {
        QCoro::Task<void> stopping = self->stopMonitor(false);
        co_await stopping;
    } catch (const std::exception& failure) {
        if (self->statusLine_ != nullptr) self->statusLine_->setText(QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<void> GpsTestDialog::close(std::shared_ptr<GpsTestDialog> self, std::function<void()> complete) {
    try {
        QCoro::Task<void> stopping = self->stopMonitor(true);
        co_await stopping;
    } catch (...) {
        self->monitor_->stop();
    }
    complete();
}

QCoro::Task<void> GpsTestDialog::finishTest() {
    QCoro::Task<void> stopping = stopMonitor(true);
    co_await stopping;
}

}  // namespace pole::ui
