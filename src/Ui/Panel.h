#pragma once

#include <QList>

class QBoxLayout;
class QWidget;

namespace pole::ui {

// A panel is a widget whose children are laid out one after the other by a box
// layout (a vertical one is made for a panel that has no layout yet). Builders
// append what they make to it; the order of the layout is the order of the
// children.
QBoxLayout* panelLayout(QWidget* panel);
void appendToPanel(QWidget* panel, QWidget* child);
// The panel's child widgets in layout order.
QList<QWidget*> panelChildren(QWidget* panel);

}  // namespace pole::ui
