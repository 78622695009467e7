#pragma once

#include "Configuration/DeviceSettings.h"
#include "Core/Inspection.h"
#include "Records/Database.h"
#include "Ui/WindowGeometry.h"

#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QMenuBar;
class QScrollArea;
class QScreen;
class QTimer;
class QWidget;

namespace pole::ui {
class ContentDialog;
class Flyout;
class VirtualKeyboard;
}  // namespace pole::ui

namespace pole {

class IntegrityCheck;
class MainWindow;

// What the main window's placement measured, in physical pixels.
struct StartupGeometry {
    ui::Rect outer;
    ui::Rect work;
    int clientWidth = 0;
    int clientHeight = 0;
    int dpi = 96;
    bool perMonitorV2 = true;
};

// The one application object: owner of the main window, the records database,
// the current record and the device settings, and the place where screens keep
// what must outlive one screen. Everything here runs on the UI thread.
class App {
public:
    // Logs "Application constructed" and routes exceptions that escape event
    // handlers to the diagnostic log.
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The launch: data folders, main window, window content, the data step and
    // the window's activation on the screen under the user's attention.
    void onLaunched();

    // Window and frame.
    void createMainWindow();
    void createWindowContent();
    void activateWindow(QScreen* launchScreen);
    void applyStartupGeometry();
    StartupGeometry startupGeometry(QScreen* screen);
    void setSectionTitle(const std::string& section);
    void leavePage();
    void applyScreenBackground();
    void ribbonCommand(const std::string& key);

    // Screens. The home screen's content arrives with its own screen; until then
    // it shows the empty page under its title.
    void showHome(std::optional<std::int64_t> recordId = std::nullopt);

    // The window's close rule: refused while a sync runs.
    bool mayClose() const;

    // The window and its content.
    std::unique_ptr<MainWindow> window;
    QPointer<QWidget> layoutGrid;
    QPointer<QWidget> pagePanel;
    QPointer<QScrollArea> pageScroller;
    QPointer<QWidget> pageHost;
    QPointer<QWidget> contentColumn;
    QPointer<QMenuBar> ribbon;
    std::unique_ptr<ui::VirtualKeyboard> keyboard;
    std::string appliedMode;
    QPointer<QLabel> statusText;

    // Left by the home and header screens; reset on every page change.
    QPointer<QWidget> homeElement;
    QPointer<QWidget> headerStatus;
    QPointer<ui::Flyout> integrityFlyout;
    QPointer<QTimer> integrityTimer;

    bool closing = false;
    std::string integrityText = "Unavailable";
    std::unique_ptr<Database> database;
    Inspection inspection;
    DeviceSettings settings;
    std::string screenKey;
    std::string brandWarning;
    std::string circumferenceWarning;
    bool busy = false;
    bool syncBusy = false;
    bool dialogOpen = false;
    QPointer<ui::ContentDialog> openDialog;
    QPointer<QWidget> openWindow;
    std::string pendingAction;
    // The GPS and cadastral warning a user accepted for a record, by record id.
    std::map<std::int64_t, std::string> acknowledgedWarnings;

private:
    void initializeAppData();
    void startWeather();
    // Runs the database's integrity check on the thread pool once the event
    // loop runs (the window is shown by then); integrityText keeps
    // "Unavailable" until the result, or the failure's text, arrives.
    void startIntegrityCheck();
    std::shared_ptr<IntegrityCheck> runningIntegrityCheck;
    void onLayoutResized(int width, int height);
    void onScrollerResized(int width, int height);
};

// The screen nearest the active window, else the one under the cursor, else the
// primary screen.
QScreen* startupMonitor();

}  // namespace pole
