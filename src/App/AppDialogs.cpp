/*
 * Passes dialog, status and failure calls on to the screen context, and the two graphical helpers
 * to free functions of the Ui library, so no dialog state is kept here.
 */
#include "App/App.h"

#include "Ui/MessageDialogs.h"

namespace pole {

QCoro::Task<ui::DialogResult> App::showDialog(ui::ContentDialog* dialog) { return context.showDialog(dialog); }

void App::setStatus(const std::string& text) { context.setStatus(text); }

ui::ShowDialog App::dialogPresenter() { return context.dialogPresenter(); }

// This is not a coroutine itself: it returns the context's task, so whoever awaits it awaits that
// task directly. Both strings are taken by value and moved along.
QCoro::Task<void> App::showMessage(QString title, QString message) {
    return context.showMessage(std::move(title), std::move(message));
}

void App::reportFailure(QString title, QString message) { context.reportFailure(std::move(title), std::move(message)); }

std::shared_ptr<bool> App::graphicalConfirmation(ui::ContentDialog* dialog, QWidget* panel,
                                                 const std::filesystem::path& continueIcon,
                                                 const QString& continueCaption,
                                                 const std::filesystem::path& dismissIcon) {
    return ui::graphicalConfirmation(dialog, panel, continueIcon, continueCaption, dismissIcon);
}

void App::graphicalDismiss(ui::ContentDialog* dialog) { ui::graphicalDismiss(dialog); }

}  // namespace pole
