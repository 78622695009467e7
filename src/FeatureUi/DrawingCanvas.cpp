#include "FeatureUi/DrawingCanvas.h"

#include "Documentation/DrawingPainter.h"
#include "Ui/Accessibility.h"
#include "Ui/DragScroll.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <algorithm>
#include <utility>

namespace pole::ui {

namespace {

constexpr double kCanvasSize = 1024.0;
constexpr std::uint32_t kMousePointer = 0;

// Touch points are numbered after the mouse.
std::uint32_t touchPointer(const QEventPoint& point) { return static_cast<std::uint32_t>(point.id()) + 1; }

}  // namespace

Drawing::Drawing(std::shared_ptr<DrawingModel> model, QWidget* parent) : QWidget(parent), model_(std::move(model)) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    keepDragsFor(this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Decay diagram"));
    setAccessibleRole(this, QAccessible::Canvas);
    model_->redraw = [this] { update(); };
}

Drawing::~Drawing() {
    // The model outlives this widget; it must not call back into it.
    model_->redraw = nullptr;
}

void Drawing::setBrushWidth(float width) {
    model_->setBrushWidth(width);
    // Whatever pointer drew goes on without drawing until it is lifted.
}

void Drawing::render() { update(); }

double Drawing::scale() const { return std::min(width(), height()) / kCanvasSize; }

DrawingPoint Drawing::toCanvas(const QPointF& position) const {
    const double factor = scale();
    if (factor <= 0.0) return {};
    return {static_cast<float>(position.x() / factor), static_cast<float>(position.y() / factor)};
}

QSize Drawing::sizeHint() const { return QSize(224, 224).boundedTo(maximumSize()); }

void Drawing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = scale();
    if (factor <= 0.0) return;
    painter.scale(factor, factor);
    painter.fillRect(QRectF(0, 0, kCanvasSize, kCanvasSize), Qt::white);
    paintDrawing(painter, model_->strokes(), model_->calculatorLayer(), DrawingLook::Screen);
}

void Drawing::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && model_->press(kMousePointer, toCanvas(event->position()))) {
        event->accept();
    } else {
        event->ignore();
    }
}

void Drawing::mouseMoveEvent(QMouseEvent* event) {
    if (model_->move(kMousePointer, toCanvas(event->position()))) {
        event->accept();
    } else {
        event->ignore();
    }
}

void Drawing::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && model_->release(kMousePointer, toCanvas(event->position()))) {
        event->accept();
    } else {
        event->ignore();
    }
}

void Drawing::touch(QTouchEvent* event) {
    if (event->type() == QEvent::TouchCancel) {
        model_->captureLost();
        return;
    }
    for (const QEventPoint& point : event->points()) {
        const DrawingPoint position = toCanvas(point.position());
        switch (point.state()) {
            case QEventPoint::Pressed:
                model_->press(touchPointer(point), position);
                break;
            case QEventPoint::Updated:
                model_->move(touchPointer(point), position);
                break;
            case QEventPoint::Released:
                model_->release(touchPointer(point), position);
                break;
            default:
                break;
        }
    }
}

bool Drawing::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            // Touch sequences are taken whole, so that no mouse events are made from them.
            touch(static_cast<QTouchEvent*>(event));
            event->accept();
            return true;
        }
        case QEvent::UngrabMouse:
            // The mouse was taken away while it drew (a popup, a dialog).
            if (model_->pointerId() == kMousePointer) model_->captureLost();
            return QWidget::event(event);
        default:
            return QWidget::event(event);
    }
}

}  // namespace pole::ui
