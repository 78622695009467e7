#include "Ui/VisualTree.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace pole::ui {
namespace {

bool isTextBox(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

void compact(QAbstractButton* button) {
    button->setMinimumHeight(0);
    button->setFixedHeight(28);
    button->setStyleSheet(button->styleSheet() + QStringLiteral(" * { padding: 0px 10px 0px 10px; }"));
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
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

void compactMenuItems(QWidget* element) {
    if (element == nullptr) {
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(element)) {
        compact(button);
    }
    for (QAbstractButton* button : element->findChildren<QAbstractButton*>()) {
        compact(button);
    }
}

}  // namespace pole::ui
