#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace pole::ui {

// The outermost window that a widget, dialog or pop-up belongs to, following
// the windows that own windows (a dialog's parent, a menu's button). For the
// main window, or a widget inside it, that is the main window itself.
QWidget* owningWindow(const QWidget* widget);

// Where a rectangle of the wanted size and place goes so that it lies inside
// area: where it was wanted when it fits, otherwise moved in, and cut to the
// area's size when it is larger.
QRect placeInside(const QRect& wanted, const QRect& area);

// The window frame around a shown window's client area (none before the window
// system has framed it).
QMargins frameMargins(const QWidget* window);

// Fits a dialog window into the window that owns it: at most as wide and high
// as that window's client area (as wide when fullWidth is set), as high as its
// content needs at that width, and placed inside it, frame included: centred,
// or at the bottom with atBottom. Nothing for a window that no other owns.
void fitIntoOwningWindow(QWidget* dialog, bool fullWidth, bool atBottom);

// Keeps a pop-up window (a menu, the list of a drop-down) inside the window that
// owns it whenever it is shown.
void keepInsideOwningWindow(QWidget* popup);

// Fits a dialog window that is not a ContentDialog (a file dialog) across the
// window that owns it whenever it is shown.
void fitAcrossOwningWindowWhenShown(QWidget* dialog);

}  // namespace pole::ui
