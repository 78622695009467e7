#pragma once

#include <vector>

namespace pole::decay {

// One vertex of a decay area of the circumference calculator, in pole radii
// around the centre of the cross-section: x towards east (right), y towards
// south (down). On the 1024 by 1024 drawing canvas it lies at
// (x * 500 + 512, y * 500 + 512).
struct Point {
    double x = 0.0;
    double y = 0.0;
};

}  // namespace pole::decay

namespace pole {

// The calculator's decay areas: one closed outline (the last point joins the
// first) per area, drawn filled beneath the freehand strokes.
using CalculatorLayer = std::vector<std::vector<decay::Point>>;

}  // namespace pole
