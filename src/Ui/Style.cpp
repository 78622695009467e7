#include "Ui/Style.h"

namespace pole::ui {

QString cssColour(const QColor& colour) {
    if (colour.alpha() == 255) {
        return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    }
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QString applicationStyleSheet() {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %4; border: 1px solid %3;"
               " border-radius: 4px; padding: 6px 12px; }"
               "QPushButton:hover { background-color: %2; color: %4; }"
               "QPushButton:pressed { background-color: %3; color: %4; }"
               "QPushButton:disabled { background-color: %1; }"
               "QToolButton { background-color: %1; color: %4; border: 1px solid %3;"
               " border-radius: 4px; padding: 6px 12px; }"
               "QToolButton:hover { background-color: %2; }"
               "QToolButton:pressed { background-color: %3; }")
        .arg(cssColour(colour::buttonBackground), cssColour(colour::buttonBackgroundHover),
             cssColour(colour::buttonBackgroundPressed), cssColour(colour::buttonForeground));
}

QString fixedButtonStyleSheet(const QColor& background, const QColor& foreground, const QString& extra) {
    const QString colours =
        QStringLiteral("background-color: %1; color: %2;").arg(cssColour(background), cssColour(foreground));
    return QStringLiteral(
               "QPushButton { %1 %2 }"
               "QPushButton:hover { %1 }"
               "QPushButton:pressed { %1 }"
               "QPushButton:disabled { %1 }")
        .arg(colours, extra);
}

QString accentButtonStyleSheet() {
    return fixedButtonStyleSheet(colour::filledGreen, Qt::white,
                                 QStringLiteral("border: 1px solid %1; border-radius: 4px;"
                                                " padding: 6px 12px; font-weight: bold;")
                                     .arg(cssColour(colour::filledGreen)));
}

}  // namespace pole::ui
