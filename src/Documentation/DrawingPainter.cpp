/*
 * Draws the decay diagram in three passes: filled calculator outlines, strokes above them, and the
 * circle's outline last. The first two are clipped to the circle, and stroke points are also
 * clamped to it before drawing. The caller's painter state is saved on entry and restored at the
 * end, so the helpers set pens and brushes freely.
 */
#include "Documentation/DrawingPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

namespace pole {

namespace {

// Left edge 12 plus half of 1000 puts the centre at 512 and the radius at 500.
const QRectF kOutline(12.0, 12.0, 1000.0, 1000.0);

// Maps unit coordinates to the canvas without flipping y: -1 becomes 12, 0 becomes 512 and 1
// becomes 1012.
QPointF toCanvas(const decay::Point& point) {
    return {static_cast<float>(point.x * 500.0 + 512.0), static_cast<float>(point.y * 500.0 + 512.0)};
}

QPointF clamped(const DrawingPoint& point) {
    const DrawingPoint p = clampToPoleCircle(point);
    return {p.x, p.y};
}

void paintLayer(QPainter& painter, const CalculatorLayer& layer) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const auto& outline : layer) {
        if (outline.size() < 3) continue;  // no area to fill
        QPolygonF polygon;
        for (const auto& point : outline) polygon << toCanvas(point);
        // Where one outline crosses itself, a doubly enclosed area stays unfilled; separate
        // outlines do not cancel each other, as each is drawn by its own call.
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
}

void paintStroke(QPainter& painter, const DrawingStroke& stroke, DrawingLook look) {
    if (stroke.points.empty()) return;
    QPen pen(Qt::black, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (look == DrawingLook::Screen) {
        QPolygonF line;
        for (const auto& point : stroke.points) line << clamped(point);
        if (line.size() == 1) line << line.front() + QPointF(0.1, 0.1);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        return;
    }
    if (stroke.points.size() == 1) {
        const double radius = stroke.width / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(clamped(stroke.points.front()), radius, radius);
        return;
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        painter.drawLine(clamped(stroke.points[i - 1]), clamped(stroke.points[i]));
    }
}

}  // namespace

void paintDrawing(QPainter& painter, const std::vector<DrawingStroke>& strokes, const CalculatorLayer& layer,
                  DrawingLook look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath circle;
    circle.addEllipse(kOutline);
    painter.setClipPath(circle, Qt::IntersectClip);
    paintLayer(painter, layer);
    for (const auto& stroke : strokes) paintStroke(painter, stroke, look);
    // The outline is centred on the circle's edge, so with the clip still on, its outer half would
    // be cut off.
    painter.setClipping(false);
    painter.setPen(QPen(Qt::black, look == DrawingLook::Screen ? 3.0 : 4.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(kOutline);
    painter.restore();
}

}  // namespace pole
