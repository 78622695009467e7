#pragma once

#include <QColor>

class QLabel;

namespace pole::ui {

inline const QColor kLabelBlack{0, 0, 0};
inline const QColor kLabelDarkRed{190, 0, 0};

// Marks a field's label: black and normal weight while the field is valid, dark
// red and bold while it is empty or invalid.
void markValidity(QLabel* label, bool valid);

// A label for plain text (never markup) in the label colour and weight.
void setLabelEmphasis(QLabel* label, bool emphasised);

}  // namespace pole::ui
