#include "Ui/DialogGate.h"

#include "Ui/VirtualKeyboard.h"
#include "Ui/VisualTree.h"

#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>

namespace pole::ui {
namespace {

// Moves the dialog's content into a scroller above a keyboard of the dialog's
// own, which types into the content's text boxes.
std::unique_ptr<VirtualKeyboard> addDialogKeyboard(ContentDialog& dialog, const DialogGateContext& context) {
    QWidget* former = dialog.takeContent();
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("dialogKeyboardHost"));
    host->setFixedHeight(static_cast<int>(std::lround(dialogKeyboardHeight(context.windowContentHeight))));
    auto* layout = new QGridLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 0);

    auto* scroller = new QScrollArea();
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidget(former);
    layout->addWidget(scroller, 0, 0);

    auto keyboard = std::make_unique<VirtualKeyboard>(context.keyboardDismissIcon);
    layout->addWidget(keyboard->root(), 1, 0);
    keyboard->watch(scroller);
    dialog.setContent(host);
    return keyboard;
}

}  // namespace

double dialogKeyboardHeight(double windowContentHeight) {
    return std::max(240.0, std::min(windowContentHeight - 240.0, 540.0));
}

QCoro::Task<DialogResult> showDialogGated(ContentDialog* target, bool& showing, DialogGateContext context) {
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

    showing = true;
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
    showing = false;
    if (!failure.isNull() && context.showStatus) {
        context.showStatus(QStringLiteral("Dialog unavailable: ") + failure);
    }
    co_return result;
}

}  // namespace pole::ui
