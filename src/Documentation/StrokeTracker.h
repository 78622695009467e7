#pragma once

#include "Core/DrawingStrokes.h"

#include <vector>

namespace pole {

// True when the point lies on or inside the pole circle (squared distance from
// the centre at most 250000, in single precision as the pointer delivers it).
bool insidePoleCircle(DrawingPoint point);

// Where the pointer was at the last event of the stroke in progress. Marks
// exist only inside the pole circle: a movement that leaves the circle ends
// the stroke on the circle, one that comes back begins a new stroke on it.
struct StrokeTracker {
    DrawingPoint lastPoint;  // last pointer position, unclamped
    bool inside = false;     // it lay inside and the last stroke is still being extended

    // Adds the part of the movement from lastPoint to position that lies in
    // the circle: to the last stroke while it goes on, else as a new stroke of
    // the brush width starting where the movement enters the circle.
    void appendClippedSegment(std::vector<DrawingStroke>& strokes, DrawingPoint position, float brushWidth);
};

}  // namespace pole
