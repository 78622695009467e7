#pragma once

#include "Screens/ScreenContext.h"
#include "Ui/WindowGeometry.h"

#include <QFuture>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QScreen;

namespace pole {

class IntegrityCheck;
class MainWindow;
struct AppScreens;

// What the main window's placement measured, in physical pixels.
struct StartupGeometry {
    ui::Rect outer;
    ui::Rect work;
    int clientWidth = 0;
    int clientHeight = 0;
    int dpi = 96;
    bool perMonitorV2 = true;
};

// The composition root: builds the main window, the context the screens are
// built on (the records database, the current record, the device settings, the
// frame, the dialogs and the status line) and the screens, and wires the
// context's navigation straight to the screens. It owns the launch and the
// window's close rule; everything else belongs to a screen or flow of the
// Screens library. Everything here runs on the UI thread.
class App {
public:
    // Logs "Application constructed", builds the screens on the context and
    // routes exceptions that reach the event loop to the diagnostic log.
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The launch: data folders, main window, window content, the data step and
    // the window's activation on the screen under the user's attention.
    void onLaunched();

    // The launch's first steps, for tests that show screens without records.
    void createMainWindow();
    void createWindowContent();

    // Home screen: the record with that id on the card, else the current
    // record, after the window's placement has followed the device mode.
    void showHome(std::optional<std::int64_t> recordId = std::nullopt);

    // The window's close rule: on the GPS screen the receiver stops first and
    // the screen closes the window then. While a sync, backup, restore,
    // export, report or timesheet is under way the window stays (a sync is
    // never cut short), says that the work is being finished, and closes
    // itself once the work has ended and its outcome has been read.
    bool mayClose();

    std::unique_ptr<MainWindow> window;
    screens::ScreenContext context;
    // Declared in App/AppScreens.h.
    std::unique_ptr<AppScreens> pages;

    // The device mode the window's placement follows.
    std::string appliedMode;

private:
    void initializeAppData();
    void startWeather();
    void activateWindow(QScreen* launchScreen);
    void applyStartupGeometry();
    StartupGeometry startupGeometry(QScreen* screen);
    // Runs the database's integrity check on the thread pool once the event
    // loop runs (the window is shown by then); the home screen's integrityText
    // keeps "Unavailable" until the result, or the failure's text, arrives.
    void startIntegrityCheck();
    void stopIntegrityCheck();

    std::shared_ptr<IntegrityCheck> runningIntegrityCheck;
    // Closes the window once the work it waits for has ended (mayClose).
    std::unique_ptr<QTimer> closeWhenIdle;
    // The running check's answer; the App does not end before it has.
    QFuture<std::string> integrityFuture;
};

// The screen nearest the active window, else the one under the cursor, else the
// primary screen.
QScreen* startupMonitor();

}  // namespace pole
