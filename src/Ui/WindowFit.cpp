#include "Ui/WindowFit.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace pole::ui {
namespace {

// Moves a pop-up back inside its owner's window once it has been placed.
class PopupKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* popup = static_cast<QWidget*>(watched);
            QWidget* owner = owningWindow(popup);
            if (owner != nullptr && owner != popup) {
                const QRect placed = placeInside(popup->geometry(), owner->geometry());
                if (placed != popup->geometry()) {
                    popup->setGeometry(placed);
                }
            }
        }
        return false;
    }
};

int neededHeight(QWidget* dialog, int width) {
    QLayout* layout = dialog->layout();
    if (layout == nullptr) {
        return dialog->sizeHint().height();
    }
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    return std::max(height, layout->totalMinimumSize().height());
}

}  // namespace

QWidget* owningWindow(const QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    QWidget* window = widget->window();
    while (window->parentWidget() != nullptr) {
        window = window->parentWidget()->window();
    }
    return window;
}

QRect placeInside(const QRect& wanted, const QRect& area) {
    QRect placed(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.left() + area.width() - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.top() + area.height() - placed.height()));
    return placed;
}

QMargins frameMargins(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void fitIntoOwningWindow(QWidget* dialog, bool fullWidth, bool atBottom) {
    QWidget* owner = owningWindow(dialog);
    if (dialog == nullptr || owner == nullptr || owner == dialog) {
        return;
    }
    const QRect area = owner->geometry();
    const QMargins frame = frameMargins(dialog);
    // A dialog that limits itself further keeps its own limits.
    const int widest = std::max(1, std::min(dialog->maximumWidth(), area.width() - frame.left() - frame.right()));
    const int highest = std::max(1, std::min(dialog->maximumHeight(), area.height() - frame.top() - frame.bottom()));
    dialog->setMaximumSize(widest, highest);

    int width = widest;
    if (!fullWidth) {
        // A dialog sized before (by its maker, by the platform as it was shown,
        // or by an earlier fit) keeps its width where the window allows it.
        QLayout* layout = dialog->layout();
        const int wanted = dialog->testAttribute(Qt::WA_Resized) || layout == nullptr ? dialog->width()
                                                                                      : layout->totalSizeHint().width();
        width = std::min(widest, std::max(wanted, dialog->minimumSizeHint().width()));
    }
    const int height = std::min(highest, neededHeight(dialog, width));

    const QSize outer(width + frame.left() + frame.right(), height + frame.top() + frame.bottom());
    QPoint corner(
        area.left() + (area.width() - outer.width()) / 2,
        atBottom ? area.top() + area.height() - outer.height() : area.top() + (area.height() - outer.height()) / 2);
    const QRect placed = placeInside(QRect(corner, outer), area);
    const QRect client = placed.marginsRemoved(frame);
    if (client != dialog->geometry()) {
        dialog->setGeometry(client);
    }
}

void keepInsideOwningWindow(QWidget* popup) {
    static PopupKeeper* keeper = new PopupKeeper();
    if (popup != nullptr) {
        popup->removeEventFilter(keeper);
        popup->installEventFilter(keeper);
    }
}

}  // namespace pole::ui
