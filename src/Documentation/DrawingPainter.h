#pragma once

#include "Calculators/DecayPoint.h"
#include "Core/DrawingStrokes.h"

#include <vector>

class QPainter;

namespace pole {

// The two looks of the decay diagram. On screen a stroke is one polyline
// (a single point gets a second one 0.1 away so its round caps show a dot) and
// the outline is 3 wide; in the bitmap a stroke is one line per pair of
// points (a single point a filled circle of the pen width) and the outline is
// 4 wide.
enum class DrawingLook { Screen, Bitmap };

// Paints the calculator layer and the strokes, clipped to the pole circle,
// then the unclipped outline, in canvas units (1024 by 1024) on whatever the
// painter was prepared with. Paints no background.
void paintDrawing(QPainter& painter, const std::vector<DrawingStroke>& strokes, const CalculatorLayer& layer,
                  DrawingLook look);

}  // namespace pole
