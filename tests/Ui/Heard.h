#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace pole::test {

// What a screen reader hears of a widget: its accessible name, then, after
// ": ", its description when it has one; "(not heard)" without an interface.
inline QString heard(QWidget* widget) {
    QAccessibleInterface* face = widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    if (face == nullptr) return QStringLiteral("(not heard)");
    const QString description = face->text(QAccessible::Description);
    const QString name = face->text(QAccessible::Name);
    return description.isEmpty() ? name : name + QStringLiteral(": ") + description;
}

}  // namespace pole::test
