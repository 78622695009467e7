/*
 * Makes a flat, square icon button that runs onClick when tapped. The button is returned without a
 * parent, so the caller must place it or delete it.
 */
#include "Ui/CalculatorHelp.h"

#include "Ui/Icons.h"

#include <QIcon>

#include <algorithm>
#include <cmath>

namespace pole::ui {

QToolButton* calculatorHelp(const std::filesystem::path& icon, double size, std::function<void()> onClick) {
    auto* button = new QToolButton();
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral(
        "QToolButton, QToolButton:hover, QToolButton:pressed"
        " { background-color: transparent; border: none; padding: 0px; margin: 0px; }"));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Additional information"));
    button->setAccessibleName(QStringLiteral("Eff Circ calculator"));
    // Drawn large once; the icon is scaled down to whatever square the button gets.
    if (auto pixmap = loadIconPixmap(std::filesystem::absolute(icon), QSize(64, 64), 2.0)) {
        button->setIcon(QIcon(*pixmap));
    }
    // Rounded to whole pixels and never below 1: 17.6 gives 18, and 0.2 gives 1.
    const int side = std::max(1, static_cast<int>(std::lround(size)));
    button->setFixedSize(side, side);
    button->setIconSize(QSize(side, side));
    QObject::connect(button, &QToolButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return button;
}

}  // namespace pole::ui
