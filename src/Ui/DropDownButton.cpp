/*
 * Sets up a touch-high text button whose menu opens at once on a press, and fills that menu with
 * checkable items that hand each change of their check mark to a callback.
 */
#include "Ui/DropDownButton.h"

#include "Ui/Accessibility.h"
#include "Ui/Caption.h"

#include <QAction>
#include <QMenu>

namespace pole::ui {

DropDownButton::DropDownButton(const QString& text, QWidget* parent) : QToolButton(parent) {
    setText(captionText(text));
    setAccessibleText(this, text);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    menu_ = new QMenu(this);
    setMenu(menu_);
}

QAction* DropDownButton::addToggleItem(const QString& text, bool checked, std::function<void(bool)> onToggled) {
    QAction* item = menu_->addAction(captionText(text));
    item->setCheckable(true);
    item->setChecked(checked);
    item->setToolTip(text);
    // Connected after the starting state is set, so the callback hears only later changes,
    // including those made by code.
    connect(item, &QAction::toggled, this, [onToggled = std::move(onToggled)](bool state) {
        if (onToggled) {
            onToggled(state);
        }
    });
    return item;
}

}  // namespace pole::ui
