#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace pole::ui {

// Gives a control its accessible name and the same text as its tooltip, so that
// people and tests find it by that name.
void setAccessibleText(QWidget* widget, const QString& name);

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
