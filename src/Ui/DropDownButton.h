#pragma once

#include <QString>
#include <QToolButton>

#include <functional>

class QAction;
class QMenu;

namespace pole::ui {

// A button that opens a list of items when pressed. Toggle items show a check
// mark, flip it when chosen and report the new state.
class DropDownButton : public QToolButton {
    Q_OBJECT

public:
    explicit DropDownButton(const QString& text, QWidget* parent = nullptr);

    QAction* addToggleItem(const QString& text, bool checked, std::function<void(bool checked)> onToggled);
    QMenu* itemMenu() const { return menu_; }

private:
    QMenu* menu_ = nullptr;
};

}  // namespace pole::ui
