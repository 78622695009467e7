/*
 * Shows a framed panel as a child of its anchor's window and closes it on the next press outside
 * it or on Escape. showAt moves the panel into that window, sizes and places it, gives focus to
 * its first usable control and installs an event filter on the whole application. However it is
 * hidden, hideEvent removes that filter, and watching_ keeps installing and removing in pairs.
 */
#include "Ui/Flyout.h"

#include "Ui/Style.h"
#include "Ui/WindowFit.h"

#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace pole::ui {

Flyout::Flyout(QWidget* owner) : QFrame(owner) {
    setObjectName(QStringLiteral("flyout"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#flyout { background-color: white; border: 1px solid %1; }")
                      .arg(cssColour(colour::buttonBackgroundPressed)));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 12, 12, 12);
    setVisible(false);
    // Shown, it is a child of its anchor's window; it still goes with its owner.
    if (owner != nullptr) {
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    }
}

Flyout::~Flyout() {
    if (watching_ && qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

void Flyout::setContent(QWidget* content) {
    // Passing the content already held must not delete it, hence the comparison.
    if (content_ != nullptr && content_ != content) {
        delete content_.data();
    }
    content_ = content;
    if (content != nullptr) {
        layout_->addWidget(content);
    }
}

void Flyout::showAt(QWidget* anchor) {
    QWidget* host =
        anchor != nullptr ? anchor->window() : (parentWidget() != nullptr ? parentWidget()->window() : nullptr);
    if (host == nullptr) {
        return;
    }
    if (parentWidget() != host) {
        setParent(host);  // leaves it hidden
    }
    const QRect area = host->rect();
    // The cap comes before adjustSize, so large content cannot make the panel bigger than its
    // window.
    setMaximumSize(area.size());
    adjustSize();

    QPoint position = area.center() - QPoint(width() / 2, height() / 2);
    if (anchor != nullptr) {
        const QPoint below = anchor->mapTo(host, QPoint(0, anchor->height()));
        // Centred under the anchor: one 100 wide at x 200 with a panel 160 wide gives 200 + (100 -
        // 160) / 2 = 170.
        position = QPoint(below.x() + (anchor->width() - width()) / 2, below.y());
        if (position.y() + height() > area.bottom()) {
            position.setY(anchor->mapTo(host, QPoint(0, 0)).y() - height());
        }
    }
    setGeometry(placeInside(QRect(position, size()), area));
    show();
    raise();
    // The first control takes the focus, as in a pop-up window of its own.
    for (QWidget* child : findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) != 0 && child->isVisibleTo(this) && child->isEnabled()) {
            child->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
    if (!watching_ && qApp != nullptr) {
        qApp->installEventFilter(this);
        watching_ = true;
    }
}

void Flyout::hideFlyout() { hide(); }

bool Flyout::eventFilter(QObject* watched, QEvent* event) {
    if (!isVisible()) {
        return false;
    }
    switch (event->type()) {
        // The filter first sees a press for the native window object, which is no widget and
        // passes, then for the widget under it, where inside or outside is decided.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            // A tap anywhere else closes the flyout and goes no further.
            if (watched->isWidgetType() && watched != this && !isAncestorOf(static_cast<QWidget*>(watched))) {
                hideFlyout();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                hideFlyout();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void Flyout::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (watching_ && qApp != nullptr) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
    // A spontaneous hide comes from the window system, as when the window is minimised, and is not
    // reported as a close.
    if (!event->spontaneous()) {
        emit closed();
    }
}

}  // namespace pole::ui
