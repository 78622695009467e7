/*
 * Gives the App one method per screen action and passes each call to the screen object, or to a
 * free function that takes the context. Three kinds of forwarding occur: plain calls that finish
 * before returning, functions that return the callee's task for the caller to await, and void
 * functions that hand a task to context.start because their caller has nothing to await. The
 * screen pointers are used without a null check, so the screens must exist before any of these
 * methods is called.
 */
#include "App/App.h"

#include "Screens/NumberPrompt.h"
#include "Screens/RecordMaintenance.h"
#include "Screens/ReportLayoutDialog.h"
#include "Screens/SettingsSave.h"

// The entry points of the screens: each one hands over to the screen, or the
// flow, that the Screens library builds on the App's context.

namespace pole {

// The placement comes first, so that a changed device mode has taken effect on the window by the
// time the home screen is shown. During the launch appliedMode is still empty and the placement
// step returns at once. An empty id is passed on as it is; the choice of record is left to the
// home screen.
void App::showHome(std::optional<std::int64_t> recordId) {
    applyStartupGeometry();
    home->show(recordId);
}

void App::showIntegrityText() { home->showIntegrityText(); }

void App::openInspection() { home->openInspection(); }

void App::editRecord(std::optional<std::int64_t> id) { home->editRecord(id); }

// The flag is ignored: true and false show the same screen.
void App::showSettings(bool) { settingsScreen->show(); }

void App::settingsBack() { settingsScreen->settingsBack(); }

void App::settingsAction(const std::string& key) { settingsScreen->settingsAction(key); }

void App::saveSettings(DeviceSettings saved) { screens::saveSettings(context, std::move(saved)); }

// Returns the screen's own task without awaiting it, so an exception stored in that task reaches
// the caller that awaits it, not this function.
QCoro::Task<void> App::editHandheldSetting(std::string key) {
    return settingsScreen->editHandheldSetting(std::move(key));
}

QCoro::Task<void> App::dataControlsDialog() { return settingsScreen->dataControlsDialog(); }

void App::showHeader() { headerScreen->show(); }

bool App::isHeaderComplete() const { return headerScreen->isHeaderComplete(); }

void App::notifyHeaderState() { headerScreen->notifyHeaderState(); }

void App::showPole(bool) { poleScreen->show(); }

QCoro::Task<void> App::showBrandHelp(QString title, std::vector<Brand> brands) {
    return poleScreen->showBrandHelp(std::move(title), std::move(brands));
}

// The shared flag is moved on, not copied, so this call adds no owner of its own; a caller that
// wants to read the flag afterwards has to keep its own pointer.
QCoro::Task<std::optional<QString>> App::numericDialog(const Inspection& record, std::string key, QString title,
                                                       std::shared_ptr<bool> estimated) {
    return poleScreen->numericDialog(record, std::move(key), std::move(title), std::move(estimated));
}

QCoro::Task<void> App::copyPreviousRecord() { return poleScreen->copyPreviousRecord(); }

QCoro::Task<void> App::editNumericField(std::string key, QString title, QAbstractButton* valueControl,
                                        QLabel* validityControl) {
    return poleScreen->editNumericField(std::move(key), std::move(title), valueControl, validityControl);
}

// Works on the context alone, as clearAllRecords does, so it needs none of the screen objects. The
// two strings are moved into the call, while the ids are passed as plain values.
QCoro::Task<void> App::deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                    std::optional<std::int64_t> neighbour) {
    return screens::deleteRecord(context, id, std::move(uuid), std::move(poleNumber), neighbour);
}

QCoro::Task<void> App::clearAllRecords() { return screens::clearAllRecords(context); }

bool App::saveInspection() { return context.saveInspection(); }

QCoro::Task<void> App::continueToNotes() { return poleScreen->continueToNotes(); }

void App::showDocumentation() { documentationScreen->show(); }

void App::saveDrawing(const std::string& strokesText) { documentationScreen->saveDrawing(strokesText); }

QCoro::Task<void> App::clearDrawing() { return documentationScreen->clearDrawing(); }

QCoro::Task<void> App::showCommentAbbreviations(QPointer<QWidget> notes) {
    return documentationScreen->showCommentAbbreviations(std::move(notes));
}

QCoro::Task<void> App::completeInspection() { return documentationScreen->completeInspection(); }

void App::showImages() { imagesScreen->show(); }

bool App::hasPhoto(int slot) const { return imagesScreen->hasPhoto(slot); }

QCoro::Task<void> App::deleteImage(int slot) { return imagesScreen->deleteImage(slot); }

QCoro::Task<void> App::chooseImage(int slot) { return imagesScreen->chooseImage(slot); }

// The lambda is an ordinary function that creates the task and returns it, not a coroutine, so the
// running task does not depend on the lambda's captures. The calculator object itself must stay
// alive until the task has ended.
void App::editCalculator() {
    context.start(QStringLiteral("Circumference Calculator"), [this] { return calculator->run(); });
}

bool App::saveCalculatorResult(std::int64_t recordId, const ui::DecayPlan& plan) {
    return calculator->saveCalculatorResult(recordId, plan);
}

void App::showGpsScreen() { gpsScreen->show(); }

QCoro::Task<void> App::closeAfterGps() { return gpsScreen->closeAfterGps(); }

void App::editConstruction() {
    context.start(QStringLiteral("Construction"), [this] { return construction->run(); });
}

void App::showExtensionFields() { extensionFieldsScreen->show(); }

bool App::hasStandardCustomFields() const { return extensionFieldsScreen->hasStandardCustomFields(); }

void App::showFiles() { fileScreen->show(); }

// The operation is captured by value because the parameter is gone once this function returns;
// capturing it by reference would be valid only if the lambda were called before that.
void App::runFileOperation(screens::FileOperation operation) {
    context.start(QStringLiteral("File operation"),
                  [this, operation] { return fileScreen->runFileOperation(operation); });
}

void App::exportReportPdf() {
    context.start(QStringLiteral("Export report"), [this] { return fileScreen->exportReportPdf(); });
}

std::vector<Inspection> App::allInspections() const { return fileScreen->allInspections(); }

void App::reportLayoutDialog() {
    context.start(QStringLiteral("Report Layout"), [this] { return screens::reportLayoutDialog(context); });
}

void App::showTimesheet() { timesheetScreen->show(); }

QCoro::Task<std::optional<QString>> App::promptNumber(std::string value, QString title) {
    return screens::promptNumber(context, std::move(value), std::move(title));
}

}  // namespace pole
