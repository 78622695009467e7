#include "App/App.h"

#include "App/MainWindow.h"
#include "Platform/AppFolders.h"
#include "Ui/MessageDialogs.h"
#include "Ui/VirtualKeyboard.h"

#include <QLabel>

#include <exception>

namespace pole {
namespace {

bool isHandheld(const DeviceSettings& settings) {
    return settings.Mode == "Handheld";
}

}  // namespace

QCoro::Task<ui::DialogResult> App::showDialog(ui::ContentDialog* dialog) {
    ui::DialogGateContext context;
    context.windowKeyboard = keyboard.get();
    context.dialogKeyboard = isHandheld(settings) && settings.VirtualKeyboardEnabled;
    if (layoutGrid != nullptr) {
        context.windowContentHeight = layoutGrid->height();
    } else if (window != nullptr) {
        context.windowContentHeight = window->height();
    }
    try {
        context.keyboardDismissIcon = assetsDirectory() / "keyboard-dismiss.svg";
    } catch (const std::exception&) {
        // The dismiss key then shows its glyph.
    }
    context.showStatus = [status = statusText](const QString& line) {
        if (status != nullptr) {
            status->setText(line);
        }
    };
    return ui::showDialogGated(dialog, dialogOpen, std::move(context));
}

ui::ShowDialog App::dialogPresenter() {
    return [this](ui::ContentDialog* dialog) { return showDialog(dialog); };
}

QCoro::Task<void> App::showMessage(QString title, QString message) {
    return ui::showMessage(window.get(), std::move(title), std::move(message), isHandheld(settings),
                           dialogPresenter());
}

void App::reportFailure(QString title, QString message) {
    ui::reportFailure(window.get(), std::move(title), std::move(message), isHandheld(settings),
                      dialogPresenter());
}

std::shared_ptr<bool> App::graphicalConfirmation(ui::ContentDialog* dialog, QWidget* panel,
                                                 const std::filesystem::path& continueIcon,
                                                 const QString& continueCaption,
                                                 const std::filesystem::path& dismissIcon) {
    return ui::graphicalConfirmation(dialog, panel, continueIcon, continueCaption, dismissIcon);
}

void App::graphicalDismiss(ui::ContentDialog* dialog) {
    ui::graphicalDismiss(dialog);
}

}  // namespace pole
