#include "Screens/GpsScreen.h"

#include "FeatureUi/GpsCaptureView.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Ui/Panel.h"

#include <QLabel>
#include <QMetaObject>
#include <QScrollArea>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

namespace pole::screens {
namespace {

constexpr int kLeastViewHeight = 200;

bool gpsScreenAllowed(const DeviceSettings& settings) { return settings.Mode == "Handheld" && settings.GpsEnabled; }

}  // namespace

GpsScreen::GpsScreen(ScreenContext& context) : context_(context) {}

GpsScreen::~GpsScreen() = default;

void GpsScreen::show() {
    ScreenContext& context = context_;
    if (context.busy() || context.dialogOpen() || !gpsScreenAllowed(context.settings()) ||
        context.inspection().id == 0) {
        return;
    }
    context.setScreen("gps", "GPS");
    context.leavePage();
    if (context.frame() != nullptr && context.frame()->statusText != nullptr)
        context.frame()->statusText->setVisible(false);
    context.setDrawing(nullptr);
    closingAfterGps_ = false;
    exiting_ = false;
    receiverBusy_ = context.busy().hold();
    try {
        const std::int64_t recordId = context.inspection().id;
        view_ = ui::openGpsCaptureView(
            context.settings(), context.inspection().gps,
            [this, recordId](GpsReading reading) { store(recordId, reading); }, [this] { leave(); }, assetsDirectory(),
            clock);
        QWidget* root = view_->root();
        const int scrollerHeight = context.frame() != nullptr && context.frame()->pageScroller != nullptr
                                       ? context.frame()->pageScroller->height()
                                       : 0;
        root->setFixedHeight(std::max(kLeastViewHeight, scrollerHeight - 12));
        ui::appendToPanel(context.page(), root);
        view_->activate();
    } catch (const std::exception& failure) {
        view_.reset();
        receiverBusy_.release();
        context.navigation().documentation();
        context.reportFailure(QStringLiteral("GPS unavailable"), QString::fromUtf8(failure.what()));
    }
}

void GpsScreen::store(std::int64_t recordId, const GpsReading& reading) {
    ScreenContext& context = context_;
    if (!gpsScreenAllowed(context.settings()) || context.inspection().id != recordId) {
        throw std::runtime_error("The active record or GPS settings changed. Coordinates were not saved.");
    }
    if (context.database() == nullptr) throw std::runtime_error("The records database is not open.");
    context.database()->setLocation(recordId, reading);
    context.inspection().gps = reading;
    if (context.navigation().rememberWeatherPlace) {
        context.navigation().rememberWeatherPlace(reading.latitude, reading.longitude,
                                                  context.inspection().header.jobNumber);
    }
}

void GpsScreen::leave() {
    receiverBusy_.release();
    view_.reset();
    if (!closingAfterGps_) {
        context_.navigation().documentation();
        return;
    }
    closeWindow();
}

void GpsScreen::closeWindow() {
    exiting_ = true;
    // From the event loop: the close request that led here may still be in hand.
    if (QWidget* window = context_.window()) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

bool GpsScreen::allowWindowClose() {
    if (exiting_ || context_.screenKey() != "gps" || view_ == nullptr) return true;
    closingAfterGps_ = true;
    // A view already closing (Back) leaves through leave(), which closes the window then.
    if (!view_->isClosing()) context_.start(QStringLiteral("GPS"), [this] { return closeAfterGps(); });
    return false;
}

QCoro::Task<void> GpsScreen::closeAfterGps() {
    const std::shared_ptr<ui::GpsCaptureView> view = view_;
    if (view != nullptr) {
        QCoro::Task<void> closing = view->close();
        co_await closing;
    }
    if (view_ == view) view_.reset();
    receiverBusy_.release();
    closeWindow();
}

}  // namespace pole::screens
