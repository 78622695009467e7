#include "Ui/InfoButton.h"

#include "Ui/Icons.h"
#include "Ui/Style.h"

#include <QIcon>

#include <algorithm>

namespace pole::ui {

QToolButton* infoButton(const QString& accessibleName, const std::filesystem::path& icon, int side) {
    auto* button = new QToolButton();
    button->setAutoRaise(true);
    button->setStyleSheet(
        QStringLiteral("QToolButton, QToolButton:hover, QToolButton:pressed"
                       " { background-color: transparent; border: none; padding: 0px; margin: 0px; }"));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Additional information"));
    button->setAccessibleName(accessibleName);
    // Drawn large once; the icon is scaled down to whatever square the button gets.
    if (auto pixmap = loadIconPixmap(std::filesystem::absolute(icon), QSize(64, 64), 2.0)) {
        button->setIcon(QIcon(*pixmap));
    }
    setInfoIconSide(button, side);
    return button;
}

void setInfoIconSide(QToolButton* button, int side) {
    side = std::max(1, side);
    const int target = std::max(side, kTouchMinimum);
    button->setFixedSize(target, target);
    button->setIconSize(QSize(side, side));
}

}  // namespace pole::ui
