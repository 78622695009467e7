#pragma once

#include "Configuration/DeviceSettings.h"
#include "Core/BrandCatalog.h"
#include "Core/Inspection.h"
#include "Documentation/CameraSource.h"
#include "Documentation/PhotoPicker.h"
#include "Records/Database.h"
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
struct DecayPlan;
class Flyout;
class PictureView;
class SettingsPage;
class TextBlock;
class VirtualKeyboard;
}  // namespace pole::ui

namespace pole {

class DrawingModel;
class IntegrityCheck;
class MainWindow;
struct DataToggle;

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
    QWidget* recordSummary(const Inspection* record, std::optional<std::int64_t> neighbour);
    QWidget* homeGraphic(const std::string& icon, const std::string& caption, std::function<void()> action,
                         const std::string& label, bool enabled, bool prominent);
    QWidget* homeIntegrityIndicator();
    // Brings the indicator on screen up to integrityText (the dot's colour, its
    // automation text and the flyout's text); nothing when none is shown.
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
    QWidget* dataToggleButton(const DataToggle& toggle);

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

    // Photographs of the current record. The images screen compacts the slots,
    // shows each photograph with its delete button and offers the first free
    // slot; a photograph comes from the camera or a JPEG or PNG file and is
    // stored in the database. A file photograph's file goes with it only from
    // the record's own media folder.
    void showImages();
    bool hasPhoto(int slot) const;
    QCoro::Task<void> loadPhoto(QPointer<ui::PictureView> image, QPointer<QWidget> frame, std::int64_t id, int slot,
                                std::string path);
    QCoro::Task<void> deleteImage(int slot);
    QCoro::Task<void> chooseImage(int slot);
    // Where photographs come from; empty: the platform's cameras and file dialog
    // (tests put their own in).
    std::function<std::vector<camera::CameraDevice>()> listCameraDevices;
    camera::CameraSourceFactory cameraSources;
    PhotoPicker pickPhoto;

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
    // Appends a wrapping line of text to the page.
    void addLabel(const QString& text);
    // The code list of a brand choice; in the "Species" and "Orig Treat" lists a
    // tapped code goes into the record, which is saved and shown again.
    QCoro::Task<void> showBrandHelp(QString title, std::vector<Brand> brands);
    // The circumference calculator for the current record, started from the
    // pole screen: it goes on by itself while its dialogs are shown.
    void editCalculator();
    // Applies a committed calculator result to the record that was current
    // when the calculator opened, writes a new calculator bitmap and saves
    // the record; false, with the record, the database and the media folder
    // as they were, when the record has changed or anything fails.
    bool saveCalculatorResult(std::int64_t recordId, const ui::DecayPlan& plan);
    // Where the calculator finds its reference table and document (empty: the
    // assets folder) and how a document is opened (empty: the desktop's
    // default viewer); tests put their own in.
    std::filesystem::path calculatorAssets;
    std::function<bool(const std::filesystem::path&)> openDocument;
    // A tool of the pole screen that arrives with later work.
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
    // The parts of the shown integrity indicator that follow integrityText.
    QPointer<QWidget> integrityIndicator;
    QPointer<QWidget> integrityDot;
    QPointer<ui::TextBlock> integrityMessage;

    bool closing = false;
    std::string integrityText = "Unavailable";
    std::shared_ptr<ui::SettingsPage> settingsPage;
    // Where the configuration installer gets its archive and the serial port
    // editor its ports (tests put their own in).
    std::function<std::optional<std::filesystem::path>(QWidget* owner)> pickConfiguration;
    std::function<std::vector<std::string>()> comPortNames;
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
    // The documentation screen's drawing, shared with its canvas; none until
    // that screen is built for the current record.
    std::shared_ptr<DrawingModel> drawing;
    bool drawingSaveFailed = false;
    // The larger brush, kept while the documentation screen is rebuilt.
    bool largerBrush = false;

private:
    void initializeAppData();
    void startWeather();
    // Runs the database's integrity check on the thread pool once the event
    // loop runs (the window is shown by then); integrityText keeps
    // "Unavailable" until the result, or the failure's text, arrives.
    void startIntegrityCheck();
    std::shared_ptr<IntegrityCheck> runningIntegrityCheck;
    // The running check's answer; the App does not end before it has.
    QFuture<std::string> integrityFuture;
    void stopIntegrityCheck();
    void onLayoutResized(int width, int height);
    void onScrollerResized(int width, int height);
};

// The screen nearest the active window, else the one under the cursor, else the
// primary screen.
QScreen* startupMonitor();

}  // namespace pole
