#include "Screens/ScreenContext.h"

#include "Diagnostics/DiagnosticLog.h"
#include "Documentation/DrawingModel.h"
#include "Inspection/SaveStatus.h"
#include "Platform/AppFolders.h"
#include "Ui/MessageDialogs.h"
#include "Ui/VirtualKeyboard.h"

#include <QLabel>

#include <stdexcept>

namespace pole::screens {
namespace {

bool isHandheld(const DeviceSettings& settings) { return settings.Mode == "Handheld"; }

}  // namespace

ScreenContext::ScreenContext(std::function<std::filesystem::path()> settingsFile)
    : settingsFile_(std::move(settingsFile)) {}
ScreenContext::~ScreenContext() = default;

void ScreenContext::setDatabase(std::unique_ptr<Database> database) { database_ = std::move(database); }

void ScreenContext::setDrawing(std::shared_ptr<DrawingModel> drawing) { drawing_ = std::move(drawing); }

QWidget* ScreenContext::window() const { return frame_ != nullptr ? frame_->window.data() : nullptr; }

QWidget* ScreenContext::page() const { return frame_ != nullptr ? frame_->pagePanel.data() : nullptr; }

void ScreenContext::createFrame(QWidget* owner) { frame_ = std::make_unique<ScreenFrame>(owner, screenKey_); }

void ScreenContext::destroyFrame() { frame_.reset(); }

void ScreenContext::setScreen(const std::string& key, const std::string& section) {
    screenKey_ = key;
    if (frame_ != nullptr) frame_->setSectionTitle(section);
}

void ScreenContext::leavePage() {
    const std::string next = screenKey_;
    for (const auto& listener : pageListeners_) listener(next);
    if (statusScreen_ != next) {
        statusScreen_ = next;
        if (frame_ != nullptr) frame_->setStatus({});
    }
    if (frame_ != nullptr) frame_->clearPage();
}

void ScreenContext::onLeavePage(std::function<void(const std::string&)> listener) {
    pageListeners_.push_back(std::move(listener));
}

void ScreenContext::setStatus(const std::string& text) {
    statusScreen_ = screenKey_;
    if (frame_ != nullptr) frame_->setStatus(text);
}

void ScreenContext::noticeClosing(const std::string& text) {
    const QString sentence = QString::fromStdString(text);
    closingSentence_ = sentence;
    // A notice of the running work covers the page: the sentence goes where
    // the user reads.
    if (ui::ContentDialog* notice = ui::ContentDialog::openWorkNotice(window())) {
        notice->showAlert(sentence);
        return;
    }
    for (const auto& listener : closingListeners_) {
        if (listener(sentence)) return;
    }
    if (frame_ != nullptr) frame_->showClosingNotice(text);
}

void ScreenContext::onClosingNotice(std::function<bool(const QString&)> listener) {
    closingListeners_.push_back(std::move(listener));
}

bool ScreenContext::saveInspection() {
    try {
        if (database_ == nullptr) throw std::runtime_error("The records database is not open.");
        database_->savePole(inspection_);
        setStatus(saveStatusText(inspection_));
        return true;
    } catch (const std::exception& failure) {
        setStatus(std::string("Save failed: ") + failure.what());
        if (screenKey_ == "home") reportFailure(QStringLiteral("Save failed"), QString::fromUtf8(failure.what()));
        return false;
    }
}

QCoro::Task<ui::DialogResult> ScreenContext::showDialog(ui::ContentDialog* dialog) {
    // The work goes on behind each of its notices, and so does the close that waits for it.
    if (dialog != nullptr && dialog->isWorkNotice() && !closingSentence_.isEmpty()) dialog->showAlert(closingSentence_);
    ui::DialogGateContext gate;
    if (frame_ != nullptr) gate.windowKeyboard = frame_->keyboard.get();
    gate.dialogKeyboard = isHandheld(settings_) && settings_.VirtualKeyboardEnabled;
    if (frame_ != nullptr && frame_->layoutGrid != nullptr) {
        gate.windowContentHeight = frame_->layoutGrid->height();
    } else if (window() != nullptr) {
        gate.windowContentHeight = window()->height();
    }
    try {
        gate.keyboardDismissIcon = assetsDirectory() / "keyboard-dismiss.svg";
    } catch (const std::exception&) {
        // The dismiss key then shows its glyph.
    }
    gate.showStatus = [this](const QString& line) { setStatus(line.toStdString()); };
    return ui::showDialogGated(dialog, dialogOpen_, std::move(gate));
}

ui::ShowDialog ScreenContext::dialogPresenter() {
    return [this](ui::ContentDialog* dialog) { return showDialog(dialog); };
}

QCoro::Task<void> ScreenContext::showMessage(QString title, QString message) {
    return ui::showMessage(window(), std::move(title), std::move(message), isHandheld(settings_), dialogPresenter());
}

void ScreenContext::reportFailure(QString title, QString message) {
    ui::reportFailure(window(), std::move(title), std::move(message), isHandheld(settings_), dialogPresenter());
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
