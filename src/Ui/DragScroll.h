#pragma once

class QAbstractScrollArea;
class QWidget;

namespace pole::ui {

// Lets a finger (or a held mouse button) dragged across the area scroll it.
// A tap still reaches the control under it at once; a press that turns into a
// drag is taken back from that control, so a drag never presses a button, and a
// drop-down opens on a tap, never under a drag. The content follows each move
// of the finger and, let go while moving, glides on at the finger's speed.
void scrollByDragging(QAbstractScrollArea* area);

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
