#include "Ui/TouchStyle.h"

#include "Ui/DragScroll.h"
#include "Ui/Style.h"
#include "Ui/WindowFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QStyledItemDelegate>

#include <algorithm>

namespace pole::ui {
namespace {

// Rows a drop-down's list shows before it scrolls.
constexpr int kVisibleListRows = 7;

QSize atLeastTouchHigh(QSize size) { return {size.width(), std::max(size.height(), kTouchMinimum)}; }

}  // namespace

TouchStyle::TouchStyle() = default;

QSize TouchStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
        case CT_CheckBox:
        case CT_RadioButton:
            return base.expandedTo(QSize(kTouchMinimum, kTouchMinimum));
        case CT_MenuItem: {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item != nullptr && item->menuItemType == QStyleOptionMenuItem::Separator) {
                return base;
            }
            // A taller row draws a wider check column beside its text; the row
            // grows as much in width, so that the text keeps its room.
            const QSize high = atLeastTouchHigh(base);
            return {base.width() + high.height() - base.height(), high.height()};
        }
        case CT_ItemViewItem:
            return atLeastTouchHigh(base);
        default:
            return base;
    }
}

int TouchStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    // A scrolling list, not a menu of every item that may stand taller than the window.
    if (hint == SH_ComboBox_Popup) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void TouchStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // Rows drawn by a styled delegate take their height from this style.
        if (qobject_cast<QStyledItemDelegate*>(box->itemDelegate()) == nullptr) {
            box->setItemDelegate(new QStyledItemDelegate(box));
        }
        box->setMaxVisibleItems(kVisibleListRows);
        keepInsideOwningWindow(box->view()->window());
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        keepInsideOwningWindow(menu);
    } else if (scrollsByDragging(widget)) {
        scrollByDragging(static_cast<QAbstractScrollArea*>(widget));
    }
}

void useTouchStyle() {
    static QPointer<QStyle> installed;
    if (installed == nullptr && qApp != nullptr) {
        installed = new TouchStyle();
        QApplication::setStyle(installed);
    }
}

}  // namespace pole::ui
