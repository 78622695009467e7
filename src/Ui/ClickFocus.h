#pragma once

#include <QPoint>
#include <QPointer>

#include <utility>
#include <vector>

class QWidget;

namespace pole::ui {

// While it lives, a press on the widget moves the focus nowhere: neither the
// widget nor any around it out to its window takes the focus by a click.
// (The application hands the focus out on a press before any filter sees it,
// so a press that is not yet known to be a tap is delivered under this.) The
// focus each had is put back when it ends.
class ClickFocusHeld {
public:
    explicit ClickFocusHeld(QWidget* pressed);
    ~ClickFocusHeld();
    ClickFocusHeld(const ClickFocusHeld&) = delete;
    ClickFocusHeld& operator=(const ClickFocusHeld&) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> held_;
};

// Moves the focus where a press at `position` (in the widget's own
// coordinates) moves it: to the first widget out from the pressed one that is
// enabled, covers the point and takes the focus by a click, unless one on the
// way already has it.
void focusAsPressed(QWidget* pressed, QPoint position);

}  // namespace pole::ui
