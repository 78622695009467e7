#pragma once

class QWidget;

namespace pole::ui {

// True when the element is a text box (single or multi-line) or holds one
// anywhere below it; false for no element. Other input controls count only
// through a text box of their own.
bool hasTextInput(const QWidget* element);

// Gives every button at or below the element the compact look of menu items:
// 28 high, 10 of padding left and right, text 12 pixels.
void compactMenuItems(QWidget* element);

}  // namespace pole::ui
