#include "Ui/Accessibility.h"

namespace pole::ui {

void setAccessibleText(QWidget* widget, const QString& name) {
    widget->setAccessibleName(name);
    widget->setToolTip(name);
}

}  // namespace pole::ui
