#include "App/App.h"

#include "App/MainWindow.h"
#include "Platform/AppFolders.h"
#include "Ui/MessageDialogs.h"
#include "Ui/VirtualKeyboard.h"

#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace pole {
namespace {

bool isHandheld(const DeviceSettings& settings) {
    return settings.Mode == "Handheld";
}

// A new window is given at most two thirds of the screen's height, which
// squeezes the controls of a tall dialog over each other. Once shown, the
// dialog takes the height its content needs at its width, within the screen.
void fitToContent(ui::ContentDialog* dialog) {
    QTimer::singleShot(0, dialog, [dialog] {
        QLayout* layout = dialog->layout();
        if (layout == nullptr || !dialog->isVisible()) return;
        int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog->width())
                                                  : layout->totalSizeHint().height();
        if (const QScreen* screen = dialog->screen()) {
            needed = std::min(needed, screen->availableGeometry().height());
        }
        if (needed > dialog->height()) {
            dialog->resize(dialog->width(), needed);
        }
    });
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
    if (!dialogOpen && dialog != nullptr) {
        fitToContent(dialog);
    }
    return ui::showDialogGated(dialog, dialogOpen, std::move(context));
}

void App::setStatus(const std::string& text) {
    if (statusText != nullptr) {
        statusText->setText(QString::fromStdString(text));
    }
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
