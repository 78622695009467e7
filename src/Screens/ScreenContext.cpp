#include "Screens/ScreenContext.h"

#include "Diagnostics/DiagnosticLog.h"
#include "Documentation/DrawingModel.h"
#include "Inspection/SaveStatus.h"
#include "Platform/AppFolders.h"
#include "Screens/SyncState.h"
#include "Ui/MessageDialogs.h"
#include "Ui/VirtualKeyboard.h"

#include <QLabel>

#include <stdexcept>

namespace pole::screens {
namespace {

bool isHandheld(const DeviceSettings& settings) { return settings.Mode == "Handheld"; }

}  // namespace

ScreenContext::ScreenContext() = default;
ScreenContext::~ScreenContext() = default;

QWidget* ScreenContext::window() const { return frame != nullptr ? frame->window.data() : nullptr; }

QWidget* ScreenContext::page() const { return frame != nullptr ? frame->pagePanel.data() : nullptr; }

void ScreenContext::createFrame(QWidget* owner) {
    frame = std::make_unique<ScreenFrame>(owner, screenKey);
    frame->syncState = [this] { return std::pair{hasSyncCredentials(*this), isSyncDisabled(*this)}; };
}

void ScreenContext::setScreen(const std::string& key, const std::string& section) {
    screenKey = key;
    if (frame != nullptr) frame->setSectionTitle(section);
}

void ScreenContext::leavePage() {
    const std::string next = screenKey;
    for (const auto& listener : pageListeners_) listener(next);
    if (statusScreen_ != next) {
        statusScreen_ = next;
        if (frame != nullptr) frame->setStatus({});
    }
    if (frame != nullptr) frame->clearPage();
}

void ScreenContext::onLeavePage(std::function<void(const std::string&)> listener) {
    pageListeners_.push_back(std::move(listener));
}

void ScreenContext::setStatus(const std::string& text) {
    statusScreen_ = screenKey;
    if (frame != nullptr) frame->setStatus(text);
}

bool ScreenContext::saveInspection() {
    try {
        if (database == nullptr) throw std::runtime_error("The records database is not open.");
        database->savePole(inspection);
        setStatus(saveStatusText(inspection));
        return true;
    } catch (const std::exception& failure) {
        setStatus(std::string("Save failed: ") + failure.what());
        if (screenKey == "home") reportFailure(QStringLiteral("Save failed"), QString::fromUtf8(failure.what()));
        return false;
    }
}

QCoro::Task<ui::DialogResult> ScreenContext::showDialog(ui::ContentDialog* dialog) {
    ui::DialogGateContext gate;
    if (frame != nullptr) gate.windowKeyboard = frame->keyboard.get();
    gate.dialogKeyboard = isHandheld(settings) && settings.VirtualKeyboardEnabled;
    if (frame != nullptr && frame->layoutGrid != nullptr) {
        gate.windowContentHeight = frame->layoutGrid->height();
    } else if (window() != nullptr) {
        gate.windowContentHeight = window()->height();
    }
    try {
        gate.keyboardDismissIcon = assetsDirectory() / "keyboard-dismiss.svg";
    } catch (const std::exception&) {
        // The dismiss key then shows its glyph.
    }
    gate.showStatus = [this](const QString& line) { setStatus(line.toStdString()); };
    return ui::showDialogGated(dialog, dialogOpen, std::move(gate));
}

ui::ShowDialog ScreenContext::dialogPresenter() {
    return [this](ui::ContentDialog* dialog) { return showDialog(dialog); };
}

QCoro::Task<void> ScreenContext::showMessage(QString title, QString message) {
    return ui::showMessage(window(), std::move(title), std::move(message), isHandheld(settings), dialogPresenter());
}

void ScreenContext::reportFailure(QString title, QString message) {
    ui::reportFailure(window(), std::move(title), std::move(message), isHandheld(settings), dialogPresenter());
}

void ScreenContext::reportEscaped(const QString& title, std::exception_ptr error) {
    std::string reason = "Unknown failure.";
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
    }
    logDiagnostic(title.toStdString() + " failed: " + reason);
    try {
        reportFailure(title, QString::fromStdString(reason));
    } catch (const std::exception& failure) {
        // The log line above is what remains of it.
        logDiagnostic(std::string("Report not shown: ") + failure.what());
    }
}

QCoro::Task<void> ScreenContext::watchFlow(QString title, std::function<QCoro::Task<void>()> work) {
    try {
        QCoro::Task<void> flow = work();
        co_await flow;
    } catch (...) {
        reportEscaped(title, std::current_exception());
    }
}

}  // namespace pole::screens
