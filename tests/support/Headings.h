#pragma once

#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <vector>

namespace pole::test {

namespace headings {

// The widgets a layout places, in its order, those of nested layouts in their place.
inline void laidOut(QLayout* layout, std::vector<QWidget*>& widgets) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            widgets.push_back(widget);
        } else if (QLayout* inner = item->layout()) {
            laidOut(inner, widgets);
        }
    }
}

// The widget itself when it is a label with words, else its first such label.
inline QLabel* wordsIn(QWidget* widget) {
    const auto hasWords = [](const QLabel* label) { return !label->text().trimmed().isEmpty(); };
    if (auto* label = qobject_cast<QLabel*>(widget)) return hasWords(label) ? label : nullptr;
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        if (hasWords(label)) return label;
    }
    return nullptr;
}

}  // namespace headings

// The label that heads a control as someone reading the form finds it: the
// label laid out just before the control, or just before the nearest widget
// around it that has something before it in its layout. Null when that is no
// label.
inline QLabel* headingOf(const QWidget* control) {
    const QWidget* item = control;
    for (QWidget* scope = control != nullptr ? control->parentWidget() : nullptr; scope != nullptr;
         item = scope, scope = scope->parentWidget()) {
        if (scope->layout() == nullptr) continue;
        std::vector<QWidget*> widgets;
        headings::laidOut(scope->layout(), widgets);
        const auto at = std::find(widgets.begin(), widgets.end(), item);
        if (at == widgets.end() || at == widgets.begin()) continue;
        return headings::wordsIn(*std::prev(at));
    }
    return nullptr;
}

}  // namespace pole::test
