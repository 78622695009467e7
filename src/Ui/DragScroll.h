#pragma once

class QAbstractScrollArea;
class QWidget;

namespace pole::ui {

// Lets a finger (or a held mouse button) dragged across the area scroll it.
// A tap still reaches the control under it at once; a press that turns into a
// drag is taken back from that control, so a drag never presses a button.
void scrollByDragging(QAbstractScrollArea* area);

// A control that draws with drags (the drawing canvas): the areas it stands in
// scroll by their scroll bars only, so that a drag on it always draws.
void keepDragsFor(QWidget* control);

// Whether a widget is a scrolled page or a text that is only read (a log), the
// areas that scroll by dragging wherever they are made.
bool scrollsByDragging(const QWidget* widget);

}  // namespace pole::ui
