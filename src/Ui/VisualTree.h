#pragma once

class QWidget;

namespace pole::ui {

// True when the element is a text box (single or multi-line) or holds one
// anywhere below it; false for no element. Other input controls count only
// through a text box of their own.
bool hasTextInput(const QWidget* element);

}  // namespace pole::ui
