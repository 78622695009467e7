#include "App/App.h"

#include "App/AppScreens.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "App/Startup.h"
#include "Devices/ComPortNames.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Records/IntegrityCheck.h"

#include <QGuiApplication>
#include <QThreadPool>

#include <cstdint>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace pole {
namespace {

// The code logged for a failure that carries none of its own: "unspecified failure".
constexpr std::uint32_t kUnspecifiedFailure = 0x80004005;

void logUnhandledException(std::exception_ptr error) {
    std::uint32_t code = kUnspecifiedFailure;
    std::string message;
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::system_error& failure) {
        code = static_cast<std::uint32_t>(failure.code().value());
        message = failure.what();
    } catch (const std::exception& failure) {
        message = failure.what();
    } catch (...) {
        message = "Unknown exception.";
    }
    logFailureCode("WinUI unhandled exception", code, message);
}

}  // namespace

App::App() : context([] { return locateSettingsFile(); }) {
    logDiagnostic("Application constructed");
    setUnhandledExceptionHandler(logUnhandledException);
    pages = std::make_unique<AppScreens>(context);
    pages->settings.comPortNames = listComPorts;

    AppScreens& s = *pages;
    screens::ScreenContext& c = context;
    screens::Navigation& go = context.navigation();
    go.home = [this](std::optional<std::int64_t> id) { showHome(id); };
    go.header = [&s] { s.header.show(); };
    go.pole = [&s] { s.pole.show(); };
    go.documentation = [&s] { s.documentation.show(); };
    go.images = [&s] { s.images.show(); };
    go.extensionFields = [&s] { s.extensionFields.show(); };
    go.settings = [&s] { s.settings.show(); };
    go.files = [&s] { s.files.show(); };
    go.timesheet = [&s] { s.timesheet.show(); };
    go.gpsScreen = [&s] { s.gps.show(); };
    go.calculator = [&s, &c] {
        c.start(QStringLiteral("Circumference Calculator"), [&s] { return s.calculator.run(); });
    };
    go.construction = [&s, &c] { c.start(QStringLiteral("Construction"), [&s] { return s.construction.run(); }); };
    go.restartWeather = [&s] { s.weather.restart(); };
    go.invalidateWeather = [&s] { s.weather.invalidate(); };
    go.refreshWeather = [&s] { s.weather.refresh(); };
    go.applyHandheldWeather = [&s] { s.weather.applyHandheld(); };
    go.rememberWeatherPlace = [&s](double latitude, double longitude, std::string jobNumber) {
        s.weather.rememberPlace(latitude, longitude, std::move(jobNumber));
    };
    go.newRecordWeather = [&s](const Header& header) { return s.weather.newRecordWeather(header); };
}

App::~App() {
    closeWhenIdle.reset();
    setUnhandledExceptionHandler({});
    stopIntegrityCheck();
    // A backup, restore, export or report still on the pool works on the
    // database and its chosen file: it ends before they go.
    QThreadPool::globalInstance()->waitForDone();
    // The keyboard's keys live in the window; both go before the database.
    context.destroyFrame();
    window.reset();
}

bool App::mayClose() {
    // A sync is never cut short: the server may hold an upload the records
    // are not yet cleared of.
    const bool syncRuns = static_cast<bool>(pages->sync.running);
    if (!syncRuns && !pages->gps.allowWindowClose()) return false;
    if (!syncRuns && !context.busy()) return true;
    // The work writes its file through to the end whatever the window does:
    // gone, the window would leave the user with a process that writes for
    // minutes and a file of unknown state. It stays and says why instead.
    context.noticeClosing("Finishing the current operation. The window closes when it is done.");
    if (closeWhenIdle == nullptr) {
        closeWhenIdle = std::make_unique<QTimer>();
        closeWhenIdle->setInterval(100);
        QObject::connect(closeWhenIdle.get(), &QTimer::timeout, [this] {
            if (context.busy() || pages->sync.running || context.dialogOpen() || window == nullptr) return;
            closeWhenIdle->stop();
            // Closed meanwhile (by another close request), it is not closed again.
            if (window->isVisible()) window->close();
        });
    }
    closeWhenIdle->start();
    return false;
}

void App::createWindowContent() {
    context.createFrame(window.get());
    screens::showSyncOnRibbon(context, pages->sync);
}

void App::showHome(std::optional<std::int64_t> recordId) {
    applyStartupGeometry();
    pages->home.show(recordId);
}

void App::startWeather() {
    screens::WeatherFlow& weather = pages->weather;
    weather.start();
    // The window counts as active while the program is the one in use: its
    // own dialogs, which are windows of their own here, keep it so.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &weather,
                     [&weather](Qt::ApplicationState state) { weather.activated(state == Qt::ApplicationActive); });
    window->setClosedHandler([&weather] { weather.closed(); });
}

}  // namespace pole
