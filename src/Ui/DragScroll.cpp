#include "Ui/DragScroll.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QObject>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace pole::ui {

namespace {

// Stops the scrolled areas around a control that draws with drags as soon as
// the control is pressed: the press reaches their drag gesture first, which
// would otherwise take the stroke for a scroll.
class DragsKeptForControl final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::TouchBegin) return false;
        auto* control = qobject_cast<QWidget*>(watched);
        for (QWidget* above = control != nullptr ? control->parentWidget() : nullptr; above != nullptr;
             above = above->parentWidget()) {
            if (QScroller::hasScroller(above)) QScroller::scroller(above)->stop();
        }
        return false;
    }
};

}  // namespace

void keepDragsFor(QWidget* control) {
    if (control != nullptr) control->installEventFilter(new DragsKeptForControl(control));
}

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
