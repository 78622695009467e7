/*
 * Turns pointer input into strokes. A press opens a stroke and binds it to one pointer id, moves
 * and the release pass later positions to the tracker together with the stroke list, and endStroke
 * reports the resulting text. stroking_ gates all of this, so a second pointer is ignored until
 * the first is done. Redrawing and reporting are separate paths: a move only redraws, while the
 * change callback waits for the end of a stroke or a clear.
 */
#include "Documentation/DrawingModel.h"

#include <utility>

namespace pole {

DrawingModel::DrawingModel(const std::string& strokesText, ChangeCallback changed, CalculatorLayer layer)
    : strokes_(parseDrawingStrokes(strokesText)), calculatorLayer_(std::move(layer)), changed_(std::move(changed)) {}

bool DrawingModel::press(std::uint32_t pointerId, DrawingPoint position) {
    if (stroking_ || !insidePoleCircle(position)) return false;
    stroking_ = true;
    pointerId_ = pointerId;
    // The tracker outlives single strokes, so both its fields are set anew here; otherwise they
    // would still hold the previous stroke's values.
    tracker_.lastPoint = position;
    tracker_.inside = true;
    DrawingStroke stroke;
    stroke.width = brushWidth_;
    stroke.points.push_back(clampToPoleCircle(position));
    strokes_.push_back(std::move(stroke));
    notifyRedraw();
    return true;
}

bool DrawingModel::move(std::uint32_t pointerId, DrawingPoint position) {
    if (!stroking_ || pointerId != pointerId_) return false;
    tracker_.appendClippedSegment(strokes_, position, brushWidth_);
    notifyRedraw();
    return true;
}

bool DrawingModel::release(std::uint32_t pointerId, DrawingPoint position) {
    if (!stroking_ || pointerId != pointerId_) return false;
    tracker_.appendClippedSegment(strokes_, position, brushWidth_);
    // Shown at once, so that the screen never lags behind what is stored.
    notifyRedraw();
    endStroke();
    return true;
}

void DrawingModel::captureLost() {
    if (stroking_) endStroke();
}

void DrawingModel::setBrushWidth(float width) {
    if (stroking_) endStroke();
    brushWidth_ = width == kLargerBrush ? kLargerBrush : kNormalBrush;
}

void DrawingModel::clear() {
    // Reset directly instead of through endStroke, which would report the strokes about to be
    // dropped.
    stroking_ = false;
    strokes_.clear();
    calculatorLayer_.clear();
    notifyRedraw();
    if (changed_) changed_(text());
}

void DrawingModel::endStroke() {
    stroking_ = false;
    if (changed_) changed_(text());
}

void DrawingModel::notifyRedraw() const {
    if (redraw) redraw();
}

}  // namespace pole
