/*
 * Tells whether a widget is, or contains at any depth, a line edit or plain-text edit. The widget
 * itself is tested first, because findChildren returns its descendants alone.
 */
#include "Ui/VisualTree.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace pole::ui {
namespace {

bool isTextBox(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

}  // namespace

bool hasTextInput(const QWidget* element) {
    if (element == nullptr) {
        return false;
    }
    if (isTextBox(element)) {
        return true;
    }
    for (const QWidget* child : element->findChildren<const QWidget*>()) {
        if (isTextBox(child)) {
            return true;
        }
    }
    return false;
}

}  // namespace pole::ui
