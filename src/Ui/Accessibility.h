#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QWidget>

namespace pole::ui {

// Gives a control its accessible name and the same text as its tooltip, so that
// people and tests find it by that name.
void setAccessibleText(QWidget* widget, const QString& name);

// Gives a widget the role screen readers announce for it: the main window is a
// frame, the drawing a canvas. A button given the check box or radio button
// role is an on/off control to them, whole, with the action that flips it as a
// tap does. Set it before the widget is shown.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Tells screen readers that what the widget says is news to be heard now,
// wherever the focus is: its name and description changed, and it alerts.
// Call it after the widget has its new text and is shown.
void announce(QWidget* widget);

// Makes the program's accessible interfaces the ones screen readers get (the
// roles given below, and labels named for what they show heard with their
// text as the description). Once, before the first window is shown.
void useAccessibleInterfaces();

// The first widget of type T below root (or root itself) whose accessible name is
// name, or null.
template <typename T = QWidget>
T* findByAccessibleName(QWidget* root, const QString& name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (auto* self = qobject_cast<T*>(root); self != nullptr && root->accessibleName() == name) {
        return self;
    }
    for (T* candidate : root->findChildren<T*>()) {
        if (candidate->accessibleName() == name) {
            return candidate;
        }
    }
    return nullptr;
}

}  // namespace pole::ui
