#include "App/App.h"

#include "App/Application.h"
#include "App/MainWindow.h"
#include "App/Startup.h"
#include "Devices/ComPortNames.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Records/IntegrityCheck.h"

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

App::App() {
    logDiagnostic("Application constructed");
    setUnhandledExceptionHandler(logUnhandledException);

    screens::Navigation& go = context.navigation;
    go.home = [this](std::optional<std::int64_t> id) { showHome(id); };
    go.header = [this] { showHeader(); };
    go.pole = [this] { showPole(false); };
    go.documentation = [this] { showDocumentation(); };
    go.images = [this] { showImages(); };
    go.extensionFields = [this] { showExtensionFields(); };
    go.settings = [this] { showSettings(false); };
    go.files = [this] { showFiles(); };
    go.timesheet = [this] { showTimesheet(); };
    go.gpsScreen = [this] { showGpsScreen(); };
    go.calculator = [this] { editCalculator(); };
    go.construction = [this] { editConstruction(); };
    go.restartWeather = [this] { restartWeather(); };
    go.invalidateWeather = [this] { invalidateWeather(); };
    go.refreshWeather = [this] { refreshWeather(); };
    go.applyHandheldWeather = [this] { applyHandheldWeather(); };
    go.rememberWeatherPlace = [this](double latitude, double longitude, std::string jobNumber) {
        rememberWeatherPlace(latitude, longitude, std::move(jobNumber));
    };
    context.settingsFile = [] { return locateSettingsFile(); };
    home = std::make_unique<screens::HomeScreen>(context);
    settingsScreen = std::make_unique<screens::SettingsScreen>(context);
    settingsScreen->comPortNames = listComPorts;
    headerScreen = std::make_unique<screens::HeaderScreen>(context);
    poleScreen = std::make_unique<screens::PoleScreen>(context);
    documentationScreen = std::make_unique<screens::DocumentationScreen>(context);
    imagesScreen = std::make_unique<screens::ImagesScreen>(context);
    extensionFieldsScreen = std::make_unique<screens::ExtensionFieldsScreen>(context);
    calculator = std::make_unique<screens::CalculatorFlow>(context);
    gpsScreen = std::make_unique<screens::GpsScreen>(context);
    construction = std::make_unique<screens::ConstructionFlow>(context);
    fileScreen = std::make_unique<screens::FileScreen>(context);
    weather = std::make_unique<screens::WeatherService>(context, *headerScreen);
    timesheetScreen = std::make_unique<screens::TimesheetScreen>(context);
}

App::~App() {
    closeWhenIdle.reset();
    setUnhandledExceptionHandler({});
    stopIntegrityCheck();
    // A backup, restore, export or report still on the pool works on the
    // database and its chosen file: it ends before they go.
    QThreadPool::globalInstance()->waitForDone();
    // The keyboard's keys live in the window; both go before the database.
    context.frame.reset();
    window.reset();
}

bool App::mayClose() {
    if (context.syncRunning || !gpsScreen->allowWindowClose()) return false;
    if (!context.busy) return true;
    // The work writes its file through to the end whatever the window does:
    // gone, the window would leave the user with a process that writes for
    // minutes and a file of unknown state. It stays and says why instead.
    context.setStatus("Finishing the current operation. The window closes when it is done.");
    if (closeWhenIdle == nullptr) {
        closeWhenIdle = std::make_unique<QTimer>();
        closeWhenIdle->setInterval(100);
        QObject::connect(closeWhenIdle.get(), &QTimer::timeout, [this] {
            if (context.busy || context.dialogOpen || window == nullptr) return;
            closeWhenIdle->stop();
            window->close();
        });
    }
    closeWhenIdle->start();
    return false;
}

}  // namespace pole
