#pragma once

#include <QRectF>

#include <string_view>

class QPainter;

namespace pole::timesheet {

enum class TextAlignment : int { Left = 0, Centred = 1, Right = 2 };

// Draws a text in black "Arial" (or its metric twin) of the given size, in the
// painter's world units, into a box. Line ends always break lines; with wrap
// set, lines also break between words (inside a word too long for a line).
// Lines stand at the font's pitch, from the top of the box when it wraps and
// the box is higher than 40 units, otherwise centred in it as a block. Only
// whole lines are drawn: a line that is too wide, and the last line that fits
// when more lines follow, end in an ellipsis. An empty text draws nothing.
// Throws "Invalid timesheet text." for a text that is not UTF-8.
void drawTimesheetText(QPainter& painter, std::string_view text, const QRectF& box, double fontSize,
                       TextAlignment alignment, bool bold, bool wrap);

}  // namespace pole::timesheet
