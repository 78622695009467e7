#pragma once

#include <QString>

class QCalendarWidget;
class QDateEdit;
class QWidget;

namespace pole::ui {

// A date box for a finger: the box and, beside it, a button that opens a month
// calendar in a pop-up drawn in the window (part of it for screen readers),
// whose days are touch targets. A day picked there becomes the box's date, within
// the box's range; the pop-up then closes. The row takes ownership of the box.
// The calendar button's accessible name is the box's name and " calendar"; the
// pop-up's, the box's name and " calendar pop-up".
QWidget* touchDateRow(QDateEdit* box);

}  // namespace pole::ui
