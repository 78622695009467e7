#include "Documentation/StrokeTracker.h"

#include <algorithm>
#include <cmath>

namespace pole {

namespace {

constexpr double kRadiusSquared = 250000.0;

DrawingPoint along(double x0, double y0, double dx, double dy, double t) {
    return clampToPoleCircle({static_cast<float>(x0 + t * dx), static_cast<float>(y0 + t * dy)});
}

}  // namespace

bool insidePoleCircle(DrawingPoint point) {
    const float dx = point.x - kPoleCircleCentre;
    const float dy = point.y - kPoleCircleCentre;
    return dx * dx + dy * dy <= 250000.0f;
}

void StrokeTracker::appendClippedSegment(std::vector<DrawingStroke>& strokes, DrawingPoint position, float brushWidth) {
    const double x0 = lastPoint.x;
    const double y0 = lastPoint.y;
    const double dx = static_cast<double>(position.x) - x0;
    const double dy = static_cast<double>(position.y) - y0;
    const double e = dx * dx + dy * dy;
    if (e < 1e-12) {
        lastPoint = position;
        return;
    }

    // Where the line P0 + t * D meets the circle: t solves e t^2 + 2 g t + c = 0.
    const double cx = x0 - kPoleCircleCentre;
    const double cy = y0 - kPoleCircleCentre;
    const double g = dx * cx + dy * cy;
    const double disc = g * g - (cx * cx + cy * cy - kRadiusSquared) * e;
    double tEnter = 0.0;
    double tExit = -1.0;
    if (disc >= 0.0) {
        const double h = std::sqrt(disc);
        tExit = std::min((h - g) / e, 1.0);
        tEnter = std::max((-g - h) / e, 0.0);
    }
    if (disc < 0.0 || tExit < tEnter) {
        inside = false;
        lastPoint = position;
        return;
    }

    const bool sameWidth = !strokes.empty() && strokes.back().width == brushWidth;
    if (!inside || !sameWidth) {
        DrawingStroke stroke;
        stroke.width = brushWidth;
        stroke.points.push_back(along(x0, y0, dx, dy, tEnter));
        strokes.push_back(std::move(stroke));
    }
    strokes.back().points.push_back(along(x0, y0, dx, dy, tExit));
    inside = insidePoleCircle(position);
    lastPoint = position;
}

}  // namespace pole
