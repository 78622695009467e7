#pragma once

#include "Core/HeldFlag.h"
#include "Ui/ContentDialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>

namespace pole::ui {

class VirtualKeyboard;

// Presents a prepared dialog and yields the button that closed it; the form in
// which screens and dialog builders receive the application's gate.
using ShowDialog = std::function<QCoro::Task<DialogResult>(ContentDialog*)>;

// What the gate needs of the application.
struct DialogGateContext {
    // The main window's keyboard, hidden before every dialog that is shown.
    QPointer<VirtualKeyboard> windowKeyboard;
    // The on-screen keyboard is switched on (handheld use): a dialog holding a
    // text box then gets a keyboard of its own.
    bool dialogKeyboard = false;
    // Height of the main window's content, from which the dialog's height follows.
    double windowContentHeight = 0;
    // The dismiss key's icon of a dialog keyboard.
    std::filesystem::path keyboardDismissIcon;
    // Writes a line in the main window's status text.
    std::function<void(const QString&)> showStatus;
};

// Height of a dialog's content and its keyboard together while it carries one:
// the window's content height less 240, within 240 to 540.
double dialogKeyboardHeight(double windowContentHeight);

// Shows one dialog at a time. While `showing` is on, a further dialog is not
// shown and the result is None at once. Otherwise hides the window's keyboard,
// gives a dialog with a text box a keyboard of its own (its content then
// scrolls above the keyboard, which spans the window's width at the dialog's
// foot), holds `showing` until the dialog has closed (or the call is abandoned)
// and yields its result. A dialog that cannot be shown yields None and leaves
// "Dialog unavailable: " and the reason in the status text. `showing` must
// outlive the call (it is the application's flag).
QCoro::Task<DialogResult> showDialogGated(ContentDialog* dialog, HeldFlag& showing, DialogGateContext context);

}  // namespace pole::ui
