#include "Ui/ClickFocus.h"

#include <QWidget>

#include <algorithm>

namespace pole::ui {
namespace {

// The widget that takes the focus given to this one.
QWidget* focusTaker(QWidget* widget) {
    while (widget->focusProxy() != nullptr) widget = widget->focusProxy();
    return widget;
}

bool takesClickFocus(QWidget* widget) {
    return (widget->focusPolicy() & Qt::ClickFocus) != 0 && (focusTaker(widget)->focusPolicy() & Qt::ClickFocus) != 0;
}

}  // namespace

ClickFocusHeld::ClickFocusHeld(QWidget* pressed) {
    for (QWidget* widget = pressed; widget != nullptr; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        // A widget with a focus proxy takes the focus by a click only if its
        // proxy does, and a policy set on it passes on to the proxy: only the
        // widgets at the end of a proxy chain are changed, so that each gets
        // its own policy back.
        QWidget* taker = focusTaker(widget);
        const bool seen =
            std::any_of(held_.begin(), held_.end(), [taker](const auto& held) { return held.first == taker; });
        if (seen || (taker->focusPolicy() & Qt::ClickFocus) == 0) continue;
        held_.emplace_back(taker, taker->focusPolicy());
        taker->setFocusPolicy(static_cast<Qt::FocusPolicy>(taker->focusPolicy() & ~Qt::ClickFocus));
    }
}

ClickFocusHeld::~ClickFocusHeld() {
    for (const auto& [widget, policy] : held_) {
        if (widget != nullptr) widget->setFocusPolicy(policy);
    }
}

void focusAsPressed(QWidget* pressed, QPoint position) {
    for (QWidget* widget = pressed; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->isEnabled() && widget->rect().contains(position) && takesClickFocus(widget)) {
            widget->setFocus(Qt::MouseFocusReason);
            return;
        }
        // A press on what has the focus (or on what it stands in for) keeps it there.
        if (widget->isWindow() || focusTaker(widget)->hasFocus()) return;
        position += widget->pos();
    }
}

}  // namespace pole::ui
