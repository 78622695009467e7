#include "Ui/DragScroll.h"

#include "Ui/ClickFocus.h"
#include "Ui/DragGlide.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace pole::ui {

namespace {

constexpr char kScrollsByDragging[] = "pole_scrollsByDragging";
constexpr char kKeepsDrags[] = "pole_keepsDrags";

// How far a finger goes before its touch counts as a drag rather than a tap.
constexpr double kDragStart = 16.0;
// The glide takes its speed from the drag's last stretch: a finger held still
// this long before it lets go leaves the content where it is.
constexpr quint64 kSpeedWindowMs = 100;

// The area whose viewport holds the widget directly, if it scrolls by dragging.
QAbstractScrollArea* areaOfViewport(const QWidget* widget) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (area == nullptr || area->viewport() != widget || !area->property(kScrollsByDragging).toBool()) return nullptr;
    return area;
}

// What stands around a pressed widget: the pages that scroll by dragging,
// innermost first, or the control that keeps its drags, if the widget is in one.
struct Surroundings {
    std::vector<QPointer<QAbstractScrollArea>> pages;
    QWidget* keepsDrags = nullptr;
};

Surroundings surroundings(const QWidget* widget) {
    Surroundings around;
    for (const QWidget* above = widget; above != nullptr && !above->isWindow(); above = above->parentWidget()) {
        if (above->property(kKeepsDrags).toBool()) {
            around.keepsDrags = const_cast<QWidget*>(above);
            around.pages.clear();
            return around;
        }
        if (QAbstractScrollArea* area = areaOfViewport(above)) around.pages.emplace_back(area);
    }
    return around;
}

bool isLeftPress(const QMouseEvent* mouse) {
    return mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton;
}

// The widget a window of widgets stands for.
QWidget* widgetOf(const QWindow* window) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [window](const QWidget* widget) { return widget->windowHandle() == window; });
    return found != windows.end() ? *found : nullptr;
}

// A control that opens its pop-up as soon as it is pressed; a drag that starts
// on it must not open it, so its press waits until the touch proves a tap.
bool opensOnPress(const QWidget* widget) { return qobject_cast<const QComboBox*>(widget) != nullptr; }

bool canScroll(const QAbstractScrollArea* area, Qt::Orientation orientation) {
    const QScrollBar* bar = orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    return bar->maximum() > bar->minimum();
}

// Follows every left-button (or finger) stroke in the application. A press
// inside a page that scrolls by dragging reaches the control under it at once,
// its moves only once the stroke is known to be the control's own; once it has
// gone far enough along a way the page scrolls, the control is told the press
// went elsewhere, the page follows each move, and when the finger lets go the
// page glides on at the speed it had.
//
// Every distance and speed comes from the events themselves (their positions
// and their timestamps), never from when they happen to be handled: on a busy
// machine a whole stroke can arrive at once and still scroll as it was made.
class DragTracker final : public QObject {
public:
    using QObject::QObject;

    static DragTracker* instance() {
        static QPointer<DragTracker> tracker;
        if (tracker == nullptr && qApp != nullptr) {
            tracker = new DragTracker(qApp);
            qApp->installEventFilter(tracker);
        }
        return tracker;
    }

    const QAbstractScrollArea* dragging() const { return phase_ == Phase::Dragging ? area_.data() : nullptr; }

    void whenTaken(QObject* owner, std::function<void(QWidget*)> taken) {
        listeners_.emplace_back(owner, std::move(taken));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && watched->isWindowType()) {
            return pressOnWindow(static_cast<QWindow*>(watched), mouse);
        }
        if (sending_ || !watched->isWidgetType()) return false;
        // An event no widget took goes on to the widgets around it: it is
        // looked at once, where it first arrived.
        const Seen seen{type, mouse->timestamp(), mouse->globalPosition()};
        if (seen == lastSeen_) return false;
        lastSeen_ = seen;

        switch (type) {
            case QEvent::MouseButtonPress:
                return press(static_cast<QWidget*>(watched), mouse);
            case QEvent::MouseMove:
                return move(mouse);
            case QEvent::MouseButtonRelease:
                return release(mouse);
            default:
                return phase_ == Phase::Dragging || swallowed_ || heldPress_ != nullptr ? consume(event) : false;
        }
    }

private:
    // Pressed: not yet known to be a tap or a drag. Declined: a stroke the
    // pages leave to the control.
    enum class Phase { Idle, Pressed, Dragging, Declined };

    struct Seen {
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        QPointF position;
        bool operator==(const Seen&) const = default;
    };

    struct Sample {
        quint64 timestamp;
        QPointF position;
    };

    static bool consume(QEvent* event) {
        event->accept();
        return true;
    }

    // A press reaches the window before any widget in it, and the application
    // gives the focus away as it hands the press on to the widget under it: a
    // press that waits for its stroke is handed on here with the focus held
    // where it is.
    bool pressOnWindow(QWindow* window, QMouseEvent* mouse) {
        if (mouse == redelivering_ || QApplication::activePopupWidget() != nullptr) return false;
        QWidget* top = widgetOf(window);
        if (top == nullptr) return false;
        QWidget* pressed = top->childAt(mouse->position().toPoint());
        if (pressed == nullptr || !pressWaitsForStroke(pressed, mouse)) return false;
        const ClickFocusHeld held(pressed);
        redelivering_ = mouse;
        QApplication::sendEvent(window, mouse);
        redelivering_ = nullptr;
        return true;
    }

    bool press(QWidget* widget, QMouseEvent* mouse) {
        reset();
        if (!isLeftPress(mouse)) return false;
        Surroundings around = surroundings(widget);
        if (around.keepsDrags != nullptr) {
            // The control draws with the stroke; the pages around it stand still.
            for (QWidget* outer = around.keepsDrags; outer != nullptr; outer = outer->parentWidget()) {
                if (auto* area = qobject_cast<QAbstractScrollArea*>(outer)) stopGlide(area);
            }
            return false;
        }
        std::vector<QPointer<QAbstractScrollArea>> areas = std::move(around.pages);
        if (areas.empty()) return false;

        bool stoppedGlide = false;
        for (const auto& area : areas) stoppedGlide = stopGlide(area) || stoppedGlide;
        phase_ = Phase::Pressed;
        target_ = widget;
        areas_ = std::move(areas);
        pressedAt_ = mouse->globalPosition();
        samples_.push_back({mouse->timestamp(), mouse->globalPosition()});
        // A touch that stops a gliding page only stops it.
        if (stoppedGlide) {
            swallowed_ = true;
            return consume(mouse);
        }
        if (opensOnPress(widget)) {
            heldPress_ = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, mouse->position(),
                                                       mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                                                       mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
            heldPress_->setTimestamp(mouse->timestamp());
            return consume(mouse);
        }
        return false;
    }

    bool move(QMouseEvent* mouse) {
        if (phase_ == Phase::Idle) return false;
        if ((mouse->buttons() & Qt::LeftButton) == 0) {
            // The release went where it was not seen.
            reset();
            return false;
        }
        remember(mouse);
        if (phase_ == Phase::Pressed) startDrag(mouse);
        if (phase_ == Phase::Dragging) {
            follow(mouse->globalPosition());
            return consume(mouse);
        }
        // Until the stroke is known to be a tap or a drag, the control under it
        // sees none of its moves: a drag selects no text on its way.
        return phase_ == Phase::Pressed || swallowed_ ? consume(mouse) : false;
    }

    bool release(QMouseEvent* mouse) {
        if (phase_ == Phase::Idle) return false;
        if (mouse->button() != Qt::LeftButton) return phase_ == Phase::Dragging ? consume(mouse) : false;
        remember(mouse);
        // The moves may have been merged into the lift.
        if (phase_ == Phase::Pressed) startDrag(mouse);
        if (phase_ == Phase::Dragging) {
            follow(mouse->globalPosition());
            QAbstractScrollArea* area = area_;
            const QPointF speed = fingerSpeed();
            reset();
            // The content moves against the finger's way.
            startGlide(area, -speed);
            return consume(mouse);
        }
        const bool swallowed = swallowed_;
        if (!swallowed && phase_ == Phase::Pressed) {
            // A tap: it moves the focus as its press would have.
            takenByControl();
        }
        if (heldPress_ != nullptr && target_ != nullptr) {
            // The held press reaches the control now, then its release.
            QMouseEvent press(QEvent::MouseButtonPress, target_->mapFromGlobal(heldPress_->globalPosition()),
                              heldPress_->scenePosition(), heldPress_->globalPosition(), heldPress_->button(),
                              heldPress_->buttons(), heldPress_->modifiers(), heldPress_->pointingDevice());
            press.setTimestamp(heldPress_->timestamp());
            const QPointer<QWidget> target = target_;
            reset();
            send(target, &press);
            return false;
        }
        reset();
        return swallowed ? consume(mouse) : false;
    }

    // Turns the stroke into a drag of the innermost page around it that scrolls
    // the way the finger went, once it has gone far enough; a stroke along a
    // way no page scrolls is left to the control.
    void startDrag(const QMouseEvent* mouse) {
        const QPointF travel = mouse->globalPosition() - pressedAt_;
        if (std::hypot(travel.x(), travel.y()) < kDragStart) return;
        const Qt::Orientation way = std::abs(travel.y()) >= std::abs(travel.x()) ? Qt::Vertical : Qt::Horizontal;
        for (const auto& area : areas_) {
            if (area != nullptr && canScroll(area, way)) {
                area_ = area;
                break;
            }
        }
        if (area_ == nullptr) {
            // A held press is dropped: the control never saw the stroke begin,
            // so it sees none of it. Otherwise the stroke is the control's.
            if (heldPress_ != nullptr) {
                swallowed_ = true;
            } else if (!swallowed_) {
                takenByControl();
            }
            heldPress_.reset();
            phase_ = Phase::Declined;
            return;
        }
        phase_ = Phase::Dragging;
        // The content follows from where the finger crossed the distance, so
        // that it does not jump, however far apart the moves came.
        dragFrom_ = pressedAt_ + travel * (kDragStart / std::hypot(travel.x(), travel.y()));
        startValues_ = QPoint(area_->horizontalScrollBar()->value(), area_->verticalScrollBar()->value());
        if (!swallowed_ && heldPress_ == nullptr && target_ != nullptr) {
            // The control was pressed: it is let go far away, so that it does
            // nothing (a button does not click).
            const QPointF away(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
            QMouseEvent letGo(QEvent::MouseButtonRelease, away, away, away, Qt::LeftButton,
                              mouse->buttons() & ~Qt::LeftButton, mouse->modifiers(), mouse->pointingDevice());
            letGo.setTimestamp(mouse->timestamp());
            send(target_, &letGo);
        }
        heldPress_.reset();
    }

    // The stroke is the pressed control's: the focus goes where its press
    // would have put it, and those who follow taps are told.
    void takenByControl() {
        const QPointer<QWidget> pressed = target_;
        if (pressed == nullptr) return;
        focusAsPressed(pressed, pressed->mapFromGlobal(pressedAt_).toPoint());
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                        [](const auto& listener) { return listener.first == nullptr; }),
                         listeners_.end());
        const auto listeners = listeners_;
        for (const auto& [owner, taken] : listeners) {
            if (owner != nullptr && pressed != nullptr) taken(pressed);
        }
    }

    void follow(QPointF position) {
        if (area_ == nullptr) return;
        const QPointF travel = position - dragFrom_;
        area_->horizontalScrollBar()->setValue(startValues_.x() - static_cast<int>(std::lround(travel.x())));
        area_->verticalScrollBar()->setValue(startValues_.y() - static_cast<int>(std::lround(travel.y())));
    }

    void remember(const QMouseEvent* mouse) {
        samples_.push_back({mouse->timestamp(), mouse->globalPosition()});
        // The oldest sample that still spans the window is kept.
        while (samples_.size() > 2 && samples_.back().timestamp - samples_[1].timestamp >= kSpeedWindowMs) {
            samples_.pop_front();
        }
    }

    // Pixels a millisecond over the drag's last stretch, at least the window
    // long where the drag was, by the events' own times: moves merged while the
    // program was busy still give the speed they were made at, and a finger
    // that stood still before it let go gives none.
    QPointF fingerSpeed() const {
        if (samples_.size() < 2) return {};
        const Sample& last = samples_.back();
        const Sample* from = &samples_.front();
        for (auto sample = samples_.rbegin(); sample != samples_.rend(); ++sample) {
            if (last.timestamp - sample->timestamp >= kSpeedWindowMs) {
                from = &*sample;
                break;
            }
        }
        const quint64 elapsed = last.timestamp - from->timestamp;
        return elapsed > 0 ? (last.position - from->position) / static_cast<double>(elapsed) : QPointF();
    }

    void send(QWidget* receiver, QMouseEvent* event) {
        sending_ = true;
        QApplication::sendEvent(receiver, event);
        sending_ = false;
    }

    void reset() {
        phase_ = Phase::Idle;
        target_ = nullptr;
        area_ = nullptr;
        areas_.clear();
        samples_.clear();
        heldPress_.reset();
        swallowed_ = false;
    }

    Phase phase_ = Phase::Idle;
    QPointer<QWidget> target_;
    std::vector<QPointer<QAbstractScrollArea>> areas_;
    QPointer<QAbstractScrollArea> area_;
    QPointF pressedAt_;
    QPointF dragFrom_;
    QPoint startValues_;
    std::deque<Sample> samples_;
    std::unique_ptr<QMouseEvent> heldPress_;
    bool swallowed_ = false;
    bool sending_ = false;
    const QMouseEvent* redelivering_ = nullptr;
    Seen lastSeen_;
    std::vector<std::pair<QPointer<QObject>, std::function<void(QWidget*)>>> listeners_;
};

}  // namespace

void keepDragsFor(QWidget* control) {
    if (control != nullptr) control->setProperty(kKeepsDrags, true);
}

void scrollByDragging(QAbstractScrollArea* area) {
    if (area == nullptr || DragTracker::instance() == nullptr) return;
    area->setProperty(kScrollsByDragging, true);
}

bool pressWaitsForStroke(const QWidget* widget, const QMouseEvent* press) {
    return widget != nullptr && press != nullptr && isLeftPress(press) && !surroundings(widget).pages.empty();
}

void whenStrokeTaken(QObject* owner, std::function<void(QWidget* pressed)> taken) {
    if (DragTracker* tracker = DragTracker::instance(); tracker != nullptr && owner != nullptr) {
        tracker->whenTaken(owner, std::move(taken));
    }
}

bool scrollsByDragging(const QWidget* widget) {
    if (qobject_cast<const QScrollArea*>(widget) != nullptr) return true;
    if (const auto* log = qobject_cast<const QPlainTextEdit*>(widget)) return log->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return text->isReadOnly();
    return false;
}

DragScrolling dragScrolling(const QAbstractScrollArea* area) {
    if (area == nullptr) return DragScrolling::Still;
    if (const DragTracker* tracker = DragTracker::instance(); tracker != nullptr && tracker->dragging() == area) {
        return DragScrolling::Dragging;
    }
    return isGliding(area) ? DragScrolling::Gliding : DragScrolling::Still;
}

}  // namespace pole::ui
