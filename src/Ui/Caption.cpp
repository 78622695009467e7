/*
 * Doubles every ampersand: "A & B" becomes "A && B".
 */
#include "Ui/Caption.h"

namespace pole::ui {

QString captionText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return shown;
}

}  // namespace pole::ui
