/*
 * Keeps dialogs and pop-ups inside the outermost window that owns them. owningWindow finds that
 * window, placeInside does the rectangle arithmetic and frameMargins converts between client and
 * outer rectangles; fitIntoOwningWindow combines the three for one dialog. Two shared event
 * filters repeat the work at each Show event, so a registered window is fitted again every time it
 * appears.
 */
#include "Ui/WindowFit.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace pole::ui {
namespace {

// Brings a window inside its owner's whenever it is shown: a pop-up stays where
// it was placed as far as it can, a dialog is fitted across the owner's width.
class FitWhenShown : public QObject {
public:
    explicit FitWhenShown(bool dialogAcross) : dialogAcross_(dialogAcross) {}

protected:
    // Returns false on every path, so the window still receives its own Show event after the
    // geometry has been corrected.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) {
            return false;
        }
        auto* shown = static_cast<QWidget*>(watched);
        if (dialogAcross_) {
            fitIntoOwningWindow(shown, true, false);
            return false;
        }
        QWidget* owner = owningWindow(shown);
        if (owner != nullptr && owner != shown) {
            const QRect placed = placeInside(shown->geometry(), owner->geometry());
            if (placed != shown->geometry()) {
                shown->setGeometry(placed);
            }
        }
        return false;
    }

private:
    bool dialogAcross_;
};

void watchShowing(QWidget* window, bool dialogAcross) {
    // Both filters are created at first use and never deleted, so they outlast the windows they
    // watch.
    static FitWhenShown* const popups = new FitWhenShown(false);
    static FitWhenShown* const dialogs = new FitWhenShown(true);
    FitWhenShown* fitter = dialogAcross ? dialogs : popups;
    if (window != nullptr) {
        // A window registered twice still carries the filter once and is fitted once per showing.
        window->removeEventFilter(fitter);
        window->installEventFilter(fitter);
    }
}

// The larger of the layout's height at this width and its minimum height. Without a layout the
// size hint answers, whatever the width.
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
    // A dialog is a window itself, so window() stops there; the loop climbs through parents until
    // a window has none.
    while (window->parentWidget() != nullptr) {
        window = window->parentWidget()->window();
    }
    return window;
}

// The size is cut first, so the upper bound of each clamp cannot fall below the lower one, as
// std::clamp requires. With an area from 100, 400 wide, a rectangle 200 wide wanted at 450 is
// moved to 300.
QRect placeInside(const QRect& wanted, const QRect& area) {
    QRect placed(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.left() + area.width() - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.top() + area.height() - placed.height()));
    return placed;
}

QMargins frameMargins(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    // QRect's right and bottom are inclusive in both rectangles, so that offset cancels out in the
    // differences.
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
    // At least 1 pixel remains even when the frame is larger than the owner's area.
    const int highest = std::max(1, std::min(dialog->maximumHeight(), area.height() - frame.top() - frame.bottom()));
    // Qt shrinks a larger widget at once, so the width read below already reflects this limit.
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

    // Placing works on the outer size. A client width of 300 with 8 pixels of frame on each side
    // is 316; centred in an area of 400 the frame starts at 42 and the client at 50.
    const QSize outer(width + frame.left() + frame.right(), height + frame.top() + frame.bottom());
    QPoint corner(
        area.left() + (area.width() - outer.width()) / 2,
        atBottom ? area.top() + area.height() - outer.height() : area.top() + (area.height() - outer.height()) / 2);
    const QRect placed = placeInside(QRect(corner, outer), area);
    // setGeometry expects the client rectangle, so the frame is taken off again.
    const QRect client = placed.marginsRemoved(frame);
    if (client != dialog->geometry()) {
        dialog->setGeometry(client);
    }
}

void keepInsideOwningWindow(QWidget* popup) { watchShowing(popup, false); }

void fitAcrossOwningWindowWhenShown(QWidget* dialog) { watchShowing(dialog, true); }

}  // namespace pole::ui
