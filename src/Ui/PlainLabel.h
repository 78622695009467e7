#pragma once

#include <QLabel>
#include <QString>

namespace pole::ui {

// A label for text shown as it is, never read as markup (records, files and
// the user's own text among it), wrapping at the label's width, with the text
// as its accessible name; in that font size (pixels) when one is given.
QLabel* plainLabel(const QString& text, int pixelSize = 0);

}  // namespace pole::ui
