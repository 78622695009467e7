/*
 * Turns stored stroke text into points and back. Reading splits the text at ";", takes an optional
 * width before "|", then moves each readable point into the pole's circle. Streams use the classic
 * locale, so that "." is the decimal point whatever the process locale is.
 */
#include "Core/DrawingStrokes.h"

#include <fmt/format.h>

#include <cmath>
#include <locale>
#include <sstream>

namespace pole {

namespace {

bool onCanvas(float value) { return std::isfinite(value) && value >= 0.0f && value <= 1024.0f; }

// The width before "|": one number and nothing but blanks around it, 1 to 200.
bool readWidth(const std::string& text, float& width) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float value = 0.0f;
    if (!(in >> value)) return false;
    in >> std::ws;
    // Anything left after the blanks refuses the width: "35 " passes, "35x" does not.
    if (!in.eof()) return false;
    if (!std::isfinite(value) || value < 1.0f || value > 200.0f) return false;
    width = value;
    return true;
}

std::vector<DrawingPoint> readPoints(const std::string& text) {
    std::vector<DrawingPoint> points;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float x = 0.0f;
    float y = 0.0f;
    char separator = 0;
    // Reading ends at the first text that is not number, character, number. A wrong separator or
    // an off-canvas point costs only that point: "1,2 3/4 5,6" keeps the first and the last.
    while (in >> x >> separator >> y) {
        if (separator == ',' && onCanvas(x) && onCanvas(y)) points.push_back(clampToPoleCircle({x, y}));
    }
    return points;
}

}  // namespace

DrawingPoint clampToPoleCircle(DrawingPoint point) {
    const float dx = point.x - kPoleCircleCentre;
    const float dy = point.y - kPoleCircleCentre;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN distance also returns the point unchanged. The centre
    // returns here too, before the division. (1024, 512) has distance 512 and moves to (1012,
    // 512).
    if (!(distance > kPoleCircleRadius)) return point;
    return {kPoleCircleCentre + dx * kPoleCircleRadius / distance,
            kPoleCircleCentre + dy * kPoleCircleRadius / distance};
}

std::vector<DrawingStroke> parseDrawingStrokes(const std::string& text) {
    std::vector<DrawingStroke> strokes;
    std::istringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, ';')) {
        DrawingStroke stroke;
        const std::size_t bar = piece.find('|');
        if (bar != std::string::npos) {
            // An unreadable width drops the whole piece, points included; a piece without "|"
            // keeps the default width.
            if (!readWidth(piece.substr(0, bar), stroke.width)) continue;
            piece.erase(0, bar + 1);
        }
        stroke.points = readPoints(piece);
        if (!stroke.points.empty()) strokes.push_back(std::move(stroke));
    }
    return strokes;
}

std::string formatDrawingStrokes(const std::vector<DrawingStroke>& strokes) {
    // {fmt} ignores the process locale, which a running Qt application sets
    // from the environment; the stored text must always use ".".
    std::string text;
    for (const DrawingStroke& stroke : strokes) {
        if (stroke.points.empty()) continue;
        text += fmt::format("{:g}|", static_cast<double>(stroke.width));
        for (const DrawingPoint& point : stroke.points) {
            text += fmt::format("{:g},{:g} ", static_cast<double>(point.x), static_cast<double>(point.y));
        }
        text += ';';
    }
    return text;
}

}  // namespace pole
