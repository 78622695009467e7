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
               "QPushButton:disabled { background-color: %5; color: %6; border-color: %5; }"
               "QToolButton { background-color: %1; color: %4; border: 1px solid %3;"
               " border-radius: 4px; padding: 6px 12px; }"
               "QToolButton:hover { background-color: %2; }"
               "QToolButton:pressed { background-color: %3; }"
               "QToolButton:disabled { background-color: %5; color: %6; border-color: %5; }")
        .arg(cssColour(colour::buttonBackground), cssColour(colour::buttonBackgroundHover),
             cssColour(colour::buttonBackgroundPressed), cssColour(colour::buttonForeground),
             cssColour(colour::disabledBackground), cssColour(colour::disabledForeground));
}

QColor fadedColour(const QColor& colour) {
    // Most of the way to white: the hue still tells which button it is, the
    // weak contrast that it cannot be pressed.
    constexpr int kKept = 45;  // percent of the colour left
    auto fade = [](int channel) { return (channel * kKept + 255 * (100 - kKept)) / 100; };
    return QColor(fade(colour.red()), fade(colour.green()), fade(colour.blue()), colour.alpha());
}

QString fixedButtonStyleSheet(const QColor& background, const QColor& foreground, const QString& extra) {
    const QString colours =
        QStringLiteral("background-color: %1; color: %2;").arg(cssColour(background), cssColour(foreground));
    const QString faded = QStringLiteral("background-color: %1; color: %2; border-color: %1;")
                              .arg(cssColour(fadedColour(background)), cssColour(fadedColour(foreground)));
    return QStringLiteral(
               "QPushButton { %1 %2 }"
               "QPushButton:hover { %1 }"
               "QPushButton:pressed { %1 }"
               "QPushButton:disabled { %3 }")
        .arg(colours, extra, faded);
}

QString accentButtonStyleSheet() {
    return fixedButtonStyleSheet(colour::filledGreen, Qt::white,
                                 QStringLiteral("border: 1px solid %1; border-radius: 4px;"
                                                " padding: 6px 12px; font-weight: bold;")
                                     .arg(cssColour(colour::filledGreen)));
}

}  // namespace pole::ui
