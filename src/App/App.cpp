#include "App/App.h"

#include "App/Application.h"
#include "Devices/ComPortNames.h"
#include "App/ConfigurationInstaller.h"
#include "App/SettingsPage.h"
#include "App/MainWindow.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Records/IntegrityCheck.h"
#include "Ui/ContentDialog.h"
#include "Ui/Flyout.h"
#include "Ui/VirtualKeyboard.h"

#include <QTimer>

#include <cstdint>
#include <exception>
#include <string>
#include <system_error>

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
    pickConfiguration = pickConfigurationPath;
    comPortNames = listComPorts;
}

App::~App() {
    setUnhandledExceptionHandler({});
    stopIntegrityCheck();
    settingsPage.reset();
    // The keyboard's keys live in the window; both go before the database.
    keyboard.reset();
    window.reset();
}

bool App::mayClose() const {
    return !syncBusy;
}

}  // namespace pole
