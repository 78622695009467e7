#pragma once

#include <QPointF>

class QAbstractScrollArea;

namespace pole::ui {

// The glide of a scrolled area after a finger let go of it while moving: the
// content goes on at the finger's speed, slowing evenly until it stops or meets
// an end. `velocity` is in pixels of scroll value per millisecond.
void startGlide(QAbstractScrollArea* area, QPointF velocity);

// Stops the area's glide where it is; true when it was still moving at a
// speed the eye follows (not in its last slow creep).
bool stopGlide(QAbstractScrollArea* area);

bool isGliding(const QAbstractScrollArea* area);

}  // namespace pole::ui
