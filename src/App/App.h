#pragma once

#include "Configuration/DeviceSettings.h"
#include "Core/BrandCatalog.h"
#include "Core/Inspection.h"
#include "Screens/CalculatorFlow.h"
#include "Screens/ConstructionFlow.h"
#include "Screens/DocumentationScreen.h"
#include "Screens/ExtensionFieldsScreen.h"
#include "Screens/FileScreen.h"
#include "Screens/GpsScreen.h"
#include "Screens/HeaderScreen.h"
#include "Screens/HomeScreen.h"
#include "Screens/ImagesScreen.h"
#include "Screens/PoleScreen.h"
#include "Screens/ScreenContext.h"
#include "Screens/SettingsScreen.h"
#include "Screens/TimesheetScreen.h"
#include "Screens/WeatherService.h"
#include "Sync/SyncCredentials.h"
#include "Ui/DialogGate.h"
#include "Ui/WindowGeometry.h"

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QScreen;
class QWidget;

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

// The one application object: owner of the main window, of the context the
// screens are built on (the records database, the current record, the device
// settings, the frame, the dialogs and the status line) and of the screens.
// Its methods are the entry points that launch the program, show screens and
// run flows; each screen and flow lives in the Screens library. Everything
// here runs on the UI thread.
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
    // The window's close rule: refused while a sync runs; on the GPS screen the
    // receiver stops first and the screen closes the window then. While a
    // backup, restore, export or report is under way the window stays, says
    // that the work is being finished, and closes itself once the work has
    // ended and its outcome has been read.
    bool mayClose();

    // The line under the page, and the dialogs (see screens::ScreenContext).
    void setStatus(const std::string& text);
    QCoro::Task<ui::DialogResult> showDialog(ui::ContentDialog* dialog);
    ui::ShowDialog dialogPresenter();
    QCoro::Task<void> showMessage(QString title, QString message);
    void reportFailure(QString title, QString message);
    std::shared_ptr<bool> graphicalConfirmation(ui::ContentDialog* dialog, QWidget* panel,
                                                const std::filesystem::path& continueIcon,
                                                const QString& continueCaption,
                                                const std::filesystem::path& dismissIcon = {});
    void graphicalDismiss(ui::ContentDialog* dialog);

    // Home screen: the record with that id on the card, else the current
    // record, after the window's placement has followed the device mode.
    void showHome(std::optional<std::int64_t> recordId = std::nullopt);
    void showIntegrityText();
    void openInspection();
    void editRecord(std::optional<std::int64_t> id);
    QCoro::Task<void> deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                   std::optional<std::int64_t> neighbour);
    QCoro::Task<void> clearAllRecords();

    // Settings screen, its actions and the one way settings are stored.
    void showSettings(bool flag = false);
    void settingsAction(const std::string& key);
    void saveSettings(DeviceSettings settings);
    void settingsBack();
    QCoro::Task<void> editHandheldSetting(std::string key);
    QCoro::Task<void> dataControlsDialog();

    // Header screen.
    void showHeader();
    bool isHeaderComplete() const;
    void notifyHeaderState();

    // Pole screen; every call rebuilds it from the record, the flag changes nothing.
    void showPole(bool fromHome);
    QCoro::Task<void> showBrandHelp(QString title, std::vector<Brand> brands);
    QCoro::Task<std::optional<QString>> numericDialog(const Inspection& record, std::string key, QString title,
                                                      std::shared_ptr<bool> estimated);
    QCoro::Task<void> editNumericField(std::string key, QString title, QAbstractButton* valueControl,
                                       QLabel* validityControl);
    QCoro::Task<void> copyPreviousRecord();
    bool saveInspection();
    QCoro::Task<void> continueToNotes();

    // Documentation screen.
    void showDocumentation();
    void saveDrawing(const std::string& strokesText);
    QCoro::Task<void> clearDrawing();
    QCoro::Task<void> showCommentAbbreviations(QPointer<QWidget> notes);
    QCoro::Task<void> completeInspection();

    // Images and custom fields screens.
    void showImages();
    bool hasPhoto(int slot) const;
    QCoro::Task<void> deleteImage(int slot);
    QCoro::Task<void> chooseImage(int slot);
    void showExtensionFields();
    bool hasStandardCustomFields() const;

    // File screen: the report PDF, backup, restore and the exports.
    void showFiles();
    void runFileOperation(screens::FileOperation operation);
    void exportReportPdf();
    std::vector<Inspection> allInspections() const;
    void reportLayoutDialog();

    // The circumference calculator of the pole screen (see screens::CalculatorFlow).
    void editCalculator();
    bool saveCalculatorResult(std::int64_t recordId, const ui::DecayPlan& plan);
    // The construction dialogs of the pole screen (see screens::ConstructionFlow).
    void editConstruction();

    // The GPS screen of the current record (see screens::GpsScreen) and the
    // window's closing while it is shown: the receiver stops first.
    void showGpsScreen();
    QCoro::Task<void> closeAfterGps();

    // The observed weather (see screens::WeatherService): the timer's tick,
    // the window's activation and closing, the resets, the refresh and what
    // it writes into the current record and the header screen.
    void refreshWeather();
    void applyHandheldWeather();
    void weatherTick();
    void weatherActivated(bool active);
    void weatherClosed();
    void invalidateWeather();
    void restartWeather();
    void rememberWeatherPlace(double latitude, double longitude, std::string jobNumber);

    // The timesheet screen (see screens::TimesheetScreen) and the keypad for a
    // number of hours that belongs to no record.
    void showTimesheet();
    QCoro::Task<std::optional<QString>> promptNumber(std::string value, QString title);

    // Sync: the settings screen's sign-in, the FILE screen's SYNC tile (a run
    // nobody awaits) and the stored sign-in they rest on (see screens::SyncFlow).
    QCoro::Task<void> authenticationDialog();
    void syncData();
    QCoro::Task<ui::DialogResult> showSyncDialog(ui::ContentDialog* dialog);
    std::optional<sync::SyncCredentials> readSyncCredentials() const;
    bool hasSyncCredentials() const;
    bool isSyncDisabled() const;
    void signOutSync();

    // Screens, tools and services that arrive with later work say so on the
    // status line.
    void showNotAvailable();

    std::unique_ptr<MainWindow> window;
    screens::ScreenContext context;
    // The screens, each built on the context for the App's whole life.
    std::unique_ptr<screens::HomeScreen> home;
    std::unique_ptr<screens::SettingsScreen> settingsScreen;
    std::unique_ptr<screens::HeaderScreen> headerScreen;
    std::unique_ptr<screens::PoleScreen> poleScreen;
    std::unique_ptr<screens::DocumentationScreen> documentationScreen;
    std::unique_ptr<screens::ImagesScreen> imagesScreen;
    std::unique_ptr<screens::ExtensionFieldsScreen> extensionFieldsScreen;
    std::unique_ptr<screens::CalculatorFlow> calculator;
    std::unique_ptr<screens::GpsScreen> gpsScreen;
    std::unique_ptr<screens::ConstructionFlow> construction;
    std::unique_ptr<screens::FileScreen> fileScreen;
    std::unique_ptr<screens::WeatherService> weather;
    std::unique_ptr<screens::TimesheetScreen> timesheetScreen;

    // The device mode the window's placement follows.
    std::string appliedMode;
    bool closing = false;

private:
    void initializeAppData();
    void startWeather();
    // Runs the database's integrity check on the thread pool once the event
    // loop runs (the window is shown by then); the home screen's integrityText
    // keeps "Unavailable" until the result, or the failure's text, arrives.
    void startIntegrityCheck();
    std::shared_ptr<IntegrityCheck> runningIntegrityCheck;
    // Closes the window once the work it waits for has ended (mayClose).
    std::unique_ptr<QTimer> closeWhenIdle;
    // The running check's answer; the App does not end before it has.
    QFuture<std::string> integrityFuture;
    void stopIntegrityCheck();
};

// The screen nearest the active window, else the one under the cursor, else the
// primary screen.
QScreen* startupMonitor();

}  // namespace pole
