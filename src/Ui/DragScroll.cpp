#include "Ui/DragScroll.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace pole::ui {

void scrollByDragging(QAbstractScrollArea* area) {
    if (area == nullptr) return;
    QWidget* viewport = area->viewport();
    if (QScroller::hasScroller(viewport)) return;
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    // The press goes to the control at once (a tap is never delayed or lost);
    // once the finger has moved far enough to scroll, the control is told the
    // press went elsewhere.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
}

bool scrollsByDragging(const QWidget* widget) {
    if (qobject_cast<const QScrollArea*>(widget) != nullptr) return true;
    if (const auto* log = qobject_cast<const QPlainTextEdit*>(widget)) return log->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return text->isReadOnly();
    return false;
}

}  // namespace pole::ui
