#pragma once

#include "Configuration/DeviceSettings.h"
#include "Core/BrandCatalog.h"
#include "Core/Inspection.h"
#include "Records/Database.h"
#include "Screens/DocumentationScreen.h"
#include "Screens/ExtensionFieldsScreen.h"
#include "Screens/HeaderScreen.h"
#include "Screens/HomeScreen.h"
#include "Screens/ImagesScreen.h"
#include "Screens/PoleScreen.h"
#include "Screens/SettingsScreen.h"
#include "Screens/ScreenContext.h"
#include "Ui/DialogGate.h"
#include "Ui/WindowGeometry.h"

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenuBar;
class QScrollArea;
class QScreen;
class QTimer;
class QWidget;

namespace pole::ui {
class Flyout;
class PictureView;
class TextBlock;
class VirtualKeyboard;
}  // namespace pole::ui

namespace pole {

class DrawingModel;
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

    // The line under the page.
    void setStatus(const std::string& text);

    // Home screen: the record with that id on the card, else the current record.
    void showHome(std::optional<std::int64_t> recordId = std::nullopt);
    // Brings the indicator on screen up to the integrity check's answer; nothing
    // when none is shown.
    void showIntegrityText();
    // The inspection tile: the header form while the header fails its check,
    // else a new Draft when needed, saved, and the pole form.
    void openInspection();
    // The edit tile: the shown record becomes the current one, on the pole form.
    void editRecord(std::optional<std::int64_t> id);

    // Settings screen, its actions and the one way settings are stored.
    void showSettings(bool flag = false);
    void settingsAction(const std::string& key);
    void saveSettings(DeviceSettings settings);
    void settingsBack();
    QCoro::Task<void> editHandheldSetting(std::string key);
    QCoro::Task<void> dataControlsDialog();

    // Screens and services that arrive with later work say so on the status line.
    void showNotAvailable();
    void showDocumentation();
    void showFiles();
    void restartWeather();

    // The decay diagram of the current record: stored text and bitmap after
    // every stroke, cleared on request (asking first when it holds the
    // calculator's diagram). The drawing stays while its record is current.
    void saveDrawing(const std::string& strokesText);
    QCoro::Task<void> clearDrawing();
    // The comment codes, each appended to the notes box when tapped.
    QCoro::Task<void> showCommentAbbreviations(QPointer<QWidget> notes);
    // The documentation screen's neighbours: the GPS capture and the
    // photographs of the current record (below).
    void showGpsScreen();
    // Grounding, clearance or EDM is switched on: the custom fields screen
    // shows its standard measurements.
    bool hasStandardCustomFields() const;

    // Record maintenance: one record deleted after a confirmation (neighbour is
    // shown afterwards), or every record with its media.
    QCoro::Task<void> deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                   std::optional<std::int64_t> neighbour);
    QCoro::Task<void> clearAllRecords();

    // Photographs of the current record (see screens::ImagesScreen).
    void showImages();
    bool hasPhoto(int slot) const;
    QCoro::Task<void> deleteImage(int slot);
    QCoro::Task<void> chooseImage(int slot);

    // The header screen; CONTINUE shows while the header is complete: it passes
    // its checks, an inspector is configured and the time zone is supported.
    void showHeader();
    bool isHeaderComplete() const;
    void notifyHeaderState();

    // The keypad for one field of a record (the accepted text, or nothing when
    // dismissed), and the edit of the current record's field through it.
    QCoro::Task<std::optional<QString>> numericDialog(const Inspection& record, std::string key, QString title,
                                                      std::shared_ptr<bool> estimated);
    QCoro::Task<void> editNumericField(std::string key, QString title, QAbstractButton* valueControl,
                                       QLabel* validityControl);

    // Stores the current record and says so on the status line; false (and
    // "Save failed: " with the reason) when it could not be stored.
    bool saveInspection();
    // Leaves the pole screen once the record passes its checks, after the
    // warnings and the circumference screening have been shown.
    QCoro::Task<void> continueToNotes();
    // Marks the record Completed after its checks and the cadastral check.
    QCoro::Task<void> completeInspection();

    // Pole screen: the record's location, COPY PREV and BACK, the pole form,
    // CUSTOM FIELDS when the deployment has such fields, and NEXT. Every call
    // rebuilds it from the record; the flag changes nothing.
    void showPole(bool fromHome);
    // The code list of a brand choice; in the "Species" and "Orig Treat" lists a
    // tapped code goes into the record, which is saved and shown again.
    QCoro::Task<void> showBrandHelp(QString title, std::vector<Brand> brands);
    // Tools of the pole screen that arrive with later work.
    void editCalculator();
    void editConstruction();
    // The previous record's identification and characteristics copied into
    // the current one (asking first when that would overwrite any).
    QCoro::Task<void> copyPreviousRecord();
    // The custom fields screen; throws when the custom field layout cannot be read.
    void showExtensionFields();

    // The window's close rule: refused while a sync runs.
    bool mayClose() const;

    // Dialogs, one at a time: while one is open (dialogOpen) a further one is not
    // shown and yields None at once. A dialog holding a text box gets a keyboard
    // of its own when the on-screen keyboard is on. A dialog that cannot be shown
    // yields None and leaves "Dialog unavailable: " and the reason in the status
    // line.
    QCoro::Task<ui::DialogResult> showDialog(ui::ContentDialog* dialog);
    // showDialog in the form the dialog builders take.
    ui::ShowDialog dialogPresenter();
    // A message closed by "Dismiss"; completes when it has closed.
    QCoro::Task<void> showMessage(QString title, QString message);
    // The same without waiting, for catch handlers; lost while another dialog is open.
    void reportFailure(QString title, QString message);
    // The picture confirmation and the picture dismiss of a prepared dialog.
    std::shared_ptr<bool> graphicalConfirmation(ui::ContentDialog* dialog, QWidget* panel,
                                                const std::filesystem::path& continueIcon,
                                                const QString& continueCaption,
                                                const std::filesystem::path& dismissIcon = {});
    void graphicalDismiss(ui::ContentDialog* dialog);

    // The window and its content.
    std::unique_ptr<MainWindow> window;
    // What the screens are built on: the records, the current record, the
    // settings, the frame, the dialogs and the status line.
    screens::ScreenContext context;
    // Parts of the frame, and the state the context keeps, under the names the
    // screens not yet moved out of the App use.
    QPointer<QWidget> layoutGrid;
    QPointer<QWidget> pagePanel;
    QPointer<QScrollArea> pageScroller;
    QPointer<QWidget> pageHost;
    QPointer<QWidget> contentColumn;
    QPointer<QMenuBar> ribbon;
    ui::VirtualKeyboard* keyboard = nullptr;
    QPointer<QLabel> statusText;
    std::string& screenKey = context.screenKey;
    std::unique_ptr<Database>& database = context.database;
    Inspection& inspection = context.inspection;
    DeviceSettings& settings = context.settings;
    bool& busy = context.busy;
    bool& dialogOpen = context.dialogOpen;
    std::shared_ptr<DrawingModel>& drawing = context.drawing;
    bool& drawingSaveFailed = context.drawingSaveFailed;
    std::map<std::int64_t, std::string>& acknowledgedWarnings = context.acknowledgedWarnings;
    std::string& brandWarning = context.brandWarning;
    std::string& circumferenceWarning = context.circumferenceWarning;
    QPointer<ui::ContentDialog>& openDialog = context.openDialog;
    QPointer<QWidget>& openWindow = context.openWindow;
    std::string& pendingAction = context.pendingAction;

    // The screens, each built on the context.
    std::unique_ptr<screens::HomeScreen> home;
    std::unique_ptr<screens::SettingsScreen> settingsScreen;
    std::unique_ptr<screens::HeaderScreen> headerScreen;
    std::unique_ptr<screens::PoleScreen> poleScreen;
    std::unique_ptr<screens::DocumentationScreen> documentationScreen;
    std::unique_ptr<screens::ImagesScreen> imagesScreen;
    std::unique_ptr<screens::ExtensionFieldsScreen> extensionFieldsScreen;

    std::string appliedMode;

    bool closing = false;
    bool syncBusy = false;

private:
    void initializeAppData();
    void startWeather();
    // Runs the database's integrity check on the thread pool once the event
    // loop runs (the window is shown by then); the home screen's integrityText keeps
    // "Unavailable" until the result, or the failure's text, arrives.
    void startIntegrityCheck();
    std::shared_ptr<IntegrityCheck> runningIntegrityCheck;
    // The running check's answer; the App does not end before it has.
    QFuture<std::string> integrityFuture;
    void stopIntegrityCheck();
};

// The screen nearest the active window, else the one under the cursor, else the
// primary screen.
QScreen* startupMonitor();

}  // namespace pole
