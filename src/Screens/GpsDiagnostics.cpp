#include "Screens/GpsDiagnostics.h"

#include "FeatureUi/GpsScanDialog.h"
#include "FeatureUi/GpsTestDialog.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Screens/SettingsSave.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace pole::screens {
namespace {

bool isHandheld(const DeviceSettings& settings) { return settings.Mode == "Handheld"; }

// The picture buttons of the Handheld mode; none in the other modes.
fs::path diagnosticsIcons(const DeviceSettings& settings) {
    if (!isHandheld(settings)) return {};
    return assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
}

}  // namespace

QCoro::Task<void> showGpsTest(ScreenContext& context) {
    if (context.busy() || context.dialogOpen()) {
        QCoro::Task<void> told = context.showMessage(QStringLiteral("GPS test"),
                                                     QStringLiteral("Wait for the current operation to finish."));
        co_await told;
        co_return;
    }
    if (!context.settings().GpsEnabled) co_return;
    HeldFlag::Hold busyHold = context.busy().hold();
    std::shared_ptr<ui::GpsTestDialog> test;
    try {
        test = std::make_shared<ui::GpsTestDialog>(context.window(), context.settings().GpsComPort,
                                                   static_cast<unsigned>(context.settings().GpsBaudRate),
                                                   diagnosticsIcons(context.settings()));
        test->initialize();
        QCoro::Task<ui::DialogResult> shown = context.showDialog(test->dialog());
        co_await shown;
    } catch (const std::system_error& failure) {
        context.setStatus(std::string("GPS test unavailable: ") + failure.what());
    } catch (const std::exception& failure) {
        context.setStatus(failure.what());
    }
    if (test != nullptr) {
        QCoro::Task<void> finished = test->finishTest();
        co_await finished;
    }
    busyHold.release();
}

QCoro::Task<void> showGpsScan(ScreenContext& context, PortScanOptions options, std::function<void()> showSettings) {
    if (context.busy() || context.dialogOpen() || !context.settings().GpsEnabled) co_return;
    HeldFlag::Hold busyHold = context.busy().hold();
    std::optional<std::pair<std::string, unsigned>> chosen;
    try {
        auto scan = std::make_shared<ui::GpsScanDialog>(context.window(), diagnosticsIcons(context.settings()),
                                                        std::move(options));
        scan->initialize(static_cast<unsigned>(context.settings().GpsBaudRate));
        QCoro::Task<ui::DialogResult> shown = context.showDialog(scan->dialog());
        const ui::DialogResult result = co_await shown;
        QCoro::Task<void> finished = scan->finishScan();
        co_await finished;
        if (result == ui::DialogResult::Primary || scan->accepted()) chosen = scan->selectedPort();
    } catch (const std::exception& failure) {
        context.setStatus(failure.what());
    }
    if (chosen) {
        DeviceSettings adopted = context.settings();
        adopted.GpsComPort = chosen->first;
        adopted.GpsBaudRate = static_cast<std::int32_t>(chosen->second);
        saveSettings(context, std::move(adopted));
    }
    busyHold.release();
    if (isHandheld(context.settings()) && showSettings) showSettings();
}

}  // namespace pole::screens
