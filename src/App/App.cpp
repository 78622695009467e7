#include "App/App.h"

#include "App/Application.h"
#include "App/ComPortNames.h"
#include "App/Startup.h"
#include "Screens/HomeScreen.h"
#include "Screens/SettingsSave.h"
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

    screens::Navigation& go = context.navigation;
    go.home = [this](std::optional<std::int64_t> id) { showHome(id); };
    go.header = [this] { showHeader(); };
    go.pole = [this] { showPole(false); };
    go.documentation = [this] { showDocumentation(); };
    go.images = [this] { showImages(); };
    go.extensionFields = [this] { showExtensionFields(); };
    go.settings = [this] { showSettings(false); };
    go.files = [this] { showFiles(); };
    go.gpsScreen = [this] { showGpsScreen(); };
    go.calculator = [this] { editCalculator(); };
    go.construction = [this] { editConstruction(); };
    go.restartWeather = [this] { restartWeather(); };
    context.settingsFile = [] { return locateSettingsFile(); };
    home = std::make_unique<screens::HomeScreen>(context);
    settingsScreen = std::make_unique<screens::SettingsScreen>(context);
    settingsScreen->comPortNames = systemComPorts;
    headerScreen = std::make_unique<screens::HeaderScreen>(context);
    poleScreen = std::make_unique<screens::PoleScreen>(context);
    documentationScreen = std::make_unique<screens::DocumentationScreen>(context);
    imagesScreen = std::make_unique<screens::ImagesScreen>(context);
    extensionFieldsScreen = std::make_unique<screens::ExtensionFieldsScreen>(context);
}

App::~App() {
    setUnhandledExceptionHandler({});
    stopIntegrityCheck();
    // The keyboard's keys live in the window; both go before the database.
    keyboard = nullptr;
    context.frame.reset();
    window.reset();
}

void App::showHome(std::optional<std::int64_t> recordId) {
    applyStartupGeometry();
    home->show(recordId);
}

void App::showIntegrityText() {
    home->showIntegrityText();
}

void App::openInspection() {
    home->openInspection();
}

void App::editRecord(std::optional<std::int64_t> id) {
    home->editRecord(id);
}

void App::showSettings(bool) {
    settingsScreen->show();
}

void App::settingsBack() {
    settingsScreen->settingsBack();
}

void App::settingsAction(const std::string& key) {
    settingsScreen->settingsAction(key);
}

void App::saveSettings(DeviceSettings saved) {
    screens::saveSettings(context, std::move(saved));
}

QCoro::Task<void> App::editHandheldSetting(std::string key) {
    return settingsScreen->editHandheldSetting(std::move(key));
}

QCoro::Task<void> App::dataControlsDialog() {
    return settingsScreen->dataControlsDialog();
}

void App::showHeader() {
    headerScreen->show();
}

bool App::isHeaderComplete() const {
    return headerScreen->isHeaderComplete();
}

void App::notifyHeaderState() {
    headerScreen->notifyHeaderState();
}

void App::showPole(bool) {
    poleScreen->show();
}

QCoro::Task<void> App::showBrandHelp(QString title, std::vector<Brand> brands) {
    return poleScreen->showBrandHelp(std::move(title), std::move(brands));
}

QCoro::Task<std::optional<QString>> App::numericDialog(const Inspection& record, std::string key, QString title,
                                                        std::shared_ptr<bool> estimated) {
    return poleScreen->numericDialog(record, std::move(key), std::move(title), std::move(estimated));
}

QCoro::Task<void> App::editNumericField(std::string key, QString title, QAbstractButton* valueControl,
                                        QLabel* validityControl) {
    return poleScreen->editNumericField(std::move(key), std::move(title), valueControl, validityControl);
}

bool App::saveInspection() {
    return context.saveInspection();
}

QCoro::Task<void> App::continueToNotes() {
    return poleScreen->continueToNotes();
}

void App::showDocumentation() {
    documentationScreen->show();
}

void App::saveDrawing(const std::string& strokesText) {
    documentationScreen->saveDrawing(strokesText);
}

QCoro::Task<void> App::clearDrawing() {
    return documentationScreen->clearDrawing();
}

QCoro::Task<void> App::showCommentAbbreviations(QPointer<QWidget> notes) {
    return documentationScreen->showCommentAbbreviations(std::move(notes));
}

QCoro::Task<void> App::completeInspection() {
    return documentationScreen->completeInspection();
}

void App::showImages() {
    imagesScreen->show();
}

bool App::hasPhoto(int slot) const {
    return imagesScreen->hasPhoto(slot);
}

QCoro::Task<void> App::deleteImage(int slot) {
    return imagesScreen->deleteImage(slot);
}

QCoro::Task<void> App::chooseImage(int slot) {
    return imagesScreen->chooseImage(slot);
}

void App::showExtensionFields() {
    extensionFieldsScreen->show();
}

bool App::hasStandardCustomFields() const {
    return extensionFieldsScreen->hasStandardCustomFields();
}

bool App::mayClose() const {
    return !syncBusy;
}

}  // namespace pole
