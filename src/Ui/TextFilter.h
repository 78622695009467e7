#pragma once

#include <QString>

#include <functional>

class QLineEdit;

namespace pole::ui {

// Lets a line edit refuse a change before it happens: the filter sees the whole
// text that an edit would leave and returns false to keep the old text. Typing,
// paste and the on-screen keyboard all pass through it; the program's own
// setText does not.
void setBeforeChangeFilter(QLineEdit* box, std::function<bool(const QString& proposed)> filter);

}  // namespace pole::ui
