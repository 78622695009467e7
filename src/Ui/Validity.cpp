#include "Ui/Validity.h"

#include <QLabel>
#include <QPalette>

namespace pole::ui {

void setLabelEmphasis(QLabel* label, bool emphasised) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, emphasised ? kLabelDarkRed : kLabelBlack);
    label->setPalette(palette);
    QFont font = label->font();
    font.setWeight(emphasised ? QFont::Bold : QFont::Normal);
    label->setFont(font);
}

void markValidity(QLabel* label, bool valid) {
    if (label != nullptr) {
        setLabelEmphasis(label, !valid);
    }
}

}  // namespace pole::ui
