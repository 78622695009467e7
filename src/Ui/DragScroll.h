#pragma once

#include <functional>

class QAbstractScrollArea;
class QMouseEvent;
class QObject;
class QWidget;

namespace pole::ui {

// Lets a finger (or a held mouse button) dragged across the area scroll it.
// A tap still reaches the control under it at once; a press that turns into a
// drag is taken back from that control, so a drag never presses a button, and a
// drop-down opens on a tap, never under a drag. The content follows each move
// of the finger and, let go while moving, glides on at the finger's speed.
// The focus stays where it was until the stroke is known: a drag leaves it
// (and the on-screen keyboard) as it was.
void scrollByDragging(QAbstractScrollArea* area);

// Whether a press on the widget waits to be known as a tap or a drag before it
// moves the focus: a left-button press in a page that scrolls by dragging, on
// no control that keeps its drags. The focus goes where the press would have
// put it once the stroke proves the control's own (a tap, or a stroke along a
// way no page scrolls), never for a drag of the page.
bool pressWaitsForStroke(const QWidget* widget, const QMouseEvent* press);

// Calls `taken` with the widget a waiting press was on each time its stroke
// proves the control's own, once the focus has moved and before the control
// sees the rest of the stroke, for as long as `owner` lives.
void whenStrokeTaken(QObject* owner, std::function<void(QWidget* pressed)> taken);

// A control that draws with drags (the drawing canvas): the areas it stands in
// scroll by their scroll bars only, so that a drag on it always draws.
void keepDragsFor(QWidget* control);

// Whether a widget is a scrolled page or a text that is only read (a log), the
// areas that scroll by dragging wherever they are made.
bool scrollsByDragging(const QWidget* widget);

// What dragging is doing to an area now: a finger drags it, or it glides on
// after the finger let go, or neither.
enum class DragScrolling { Still, Dragging, Gliding };
DragScrolling dragScrolling(const QAbstractScrollArea* area);

}  // namespace pole::ui
