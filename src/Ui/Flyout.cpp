#include "Ui/Flyout.h"

#include "Ui/Style.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace pole::ui {

Flyout::Flyout(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("flyout"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#flyout { background-color: white; border: 1px solid %1; }")
                      .arg(cssColour(colour::buttonBackgroundPressed)));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 12, 12, 12);
}

void Flyout::setContent(QWidget* content) {
    if (content_ != nullptr && content_ != content) {
        delete content_.data();
    }
    content_ = content;
    if (content != nullptr) {
        layout_->addWidget(content);
    }
}

void Flyout::showAt(QWidget* anchor) {
    adjustSize();
    QPoint position;
    QRect available;
    if (anchor != nullptr) {
        const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
        position = QPoint(below.x() + (anchor->width() - width()) / 2, below.y());
        QScreen* screen = anchor->screen();
        available = screen != nullptr ? screen->availableGeometry() : QRect();
        if (available.isValid() && position.y() + height() > available.bottom()) {
            position.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        }
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        available = screen->availableGeometry();
        position = available.center() - QPoint(width() / 2, height() / 2);
    }
    if (available.isValid()) {
        position.setX(
            std::clamp(position.x(), available.left(), std::max(available.left(), available.right() - width())));
        position.setY(
            std::clamp(position.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    }
    move(position);
    show();
}

void Flyout::hideFlyout() { hide(); }

void Flyout::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (!event->spontaneous()) {
        emit closed();
    }
}

}  // namespace pole::ui
