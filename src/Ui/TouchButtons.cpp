#include "Ui/TouchButtons.h"

#include "Ui/Accessibility.h"
#include "Ui/Style.h"

namespace pole::ui {

TouchCheckBox::TouchCheckBox(const QString& text, QWidget* parent) : QCheckBox(parent) {
    setAccessibleRole(this, QAccessible::CheckBox);
    setText(text);
    setMinimumSize(kTouchMinimum, kTouchMinimum);
}

bool TouchCheckBox::hitButton(const QPoint& position) const { return rect().contains(position); }

TouchRadioButton::TouchRadioButton(const QString& text, QWidget* parent) : QRadioButton(parent) {
    setAccessibleRole(this, QAccessible::RadioButton);
    setText(text);
    setMinimumSize(kTouchMinimum, kTouchMinimum);
}

bool TouchRadioButton::hitButton(const QPoint& position) const { return rect().contains(position); }

}  // namespace pole::ui
