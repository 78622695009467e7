#include "Ui/Panel.h"

#include <QBoxLayout>
#include <QWidget>

#include <stdexcept>

namespace pole::ui {
QBoxLayout* panelLayout(QWidget* panel) {
    if (panel == nullptr) {
        throw std::invalid_argument("A control was built without its panel.");
    }
    if (panel->layout() == nullptr) {
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        return layout;
    }
    auto* layout = qobject_cast<QBoxLayout*>(panel->layout());
    if (layout == nullptr) {
        throw std::invalid_argument("A control's panel does not lay out its children in a row.");
    }
    return layout;
}

void appendToPanel(QWidget* panel, QWidget* child) { panelLayout(panel)->addWidget(child); }

QList<QWidget*> panelChildren(QWidget* panel) {
    QList<QWidget*> children;
    QBoxLayout* layout = panelLayout(panel);
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget()) {
            children.append(widget);
        }
    }
    return children;
}

}  // namespace pole::ui
