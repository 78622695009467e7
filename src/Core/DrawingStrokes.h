#pragma once

#include <string>
#include <vector>

namespace pole {

// One point of a freehand stroke on the 1024 by 1024 drawing canvas.
struct DrawingPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One freehand mark: its points in drawing order and its pen width (1 to 200
// canvas units; 4 when the stored text gives none).
struct DrawingStroke {
    std::vector<DrawingPoint> points;
    float width = 4.0f;
};

// The pole's cross-section on the canvas: the circle of radius 500 around (512, 512).
inline constexpr float kPoleCircleCentre = 512.0f;
inline constexpr float kPoleCircleRadius = 500.0f;

// A point farther than 500 from (512, 512) moved along the ray from the centre
// onto the circle; any other point unchanged.
DrawingPoint clampToPoleCircle(DrawingPoint point);

// Reads the drawing strokes text ("35|512,512 600.25,480.5 ;70|300,700 ;").
// Forgiving: what cannot be read is dropped, the rest kept; never throws for
// bad content. Every returned stroke has at least one point.
std::vector<DrawingStroke> parseDrawingStrokes(const std::string& text);

// Writes the drawing strokes text that parseDrawingStrokes reads: per stroke
// with points its width, "|", each point as "x,y " and a closing ";". Numbers
// have six significant digits ("%g", always "." as decimal point). Strokes
// without points are left out; no strokes give "".
std::string formatDrawingStrokes(const std::vector<DrawingStroke>& strokes);

}  // namespace pole
