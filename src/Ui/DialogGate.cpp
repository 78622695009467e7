#include "Ui/DialogGate.h"

#include "Ui/VirtualKeyboard.h"
#include "Ui/VisualTree.h"

#include <QFrame>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>

namespace pole::ui {
namespace {

// Moves the dialog's content into a scroller and gives the dialog a keyboard of
// its own below everything, edge to edge, which types into the content's text
// boxes. The scroller and the keyboard together take the height the window
// allows a dialog's content; the keys keep the size they have in the window.
std::unique_ptr<VirtualKeyboard> addDialogKeyboard(ContentDialog& dialog, const DialogGateContext& context) {
    QWidget* former = dialog.takeContent();
    auto keyboard = std::make_unique<VirtualKeyboard>(context.keyboardDismissIcon);
    const int keys = keyboard->root()->sizeHint().height();

    auto* scroller = new QScrollArea();
    scroller->setObjectName(QStringLiteral("dialogKeyboardHost"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const double height = dialogKeyboardHeight(context.windowContentHeight);
    scroller->setFixedHeight(std::max(0, static_cast<int>(std::lround(height)) - keys));
    scroller->setWidget(former);

    keyboard->watch(scroller);
    dialog.setContent(scroller);
    dialog.setKeyboardArea(keyboard->root());
    return keyboard;
}

}  // namespace

double dialogKeyboardHeight(double windowContentHeight) {
    return std::max(240.0, std::min(windowContentHeight - 240.0, 540.0));
}

QCoro::Task<DialogResult> showDialogGated(ContentDialog* target, HeldFlag& showing, DialogGateContext context) {
    QPointer<ContentDialog> dialog(target);
    if (showing || dialog == nullptr) {
        co_return DialogResult::None;
    }
    if (context.windowKeyboard != nullptr) {
        context.windowKeyboard->hide();
    }
    std::unique_ptr<VirtualKeyboard> keyboard;
    if (context.dialogKeyboard && dialog->content() != nullptr && hasTextInput(dialog->content())) {
        keyboard = addDialogKeyboard(*dialog, context);
    }

    HeldFlag::Hold shown = showing.hold();
    DialogResult result = DialogResult::None;
    QString failure;
    try {
        // A dialog already on screen (opened past the gate) cannot be shown again.
        if (dialog->isOpen()) {
            throw std::runtime_error("The dialog is already open.");
        }
        QCoro::Task<DialogResult> shown = dialog->showAsync();
        result = co_await shown;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        result = DialogResult::None;
    }
    shown.release();
    if (!failure.isNull() && context.showStatus) {
        context.showStatus(QStringLiteral("Dialog unavailable: ") + failure);
    }
    co_return result;
}

}  // namespace pole::ui
