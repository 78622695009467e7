#pragma once

#include "Calculators/DecayPoint.h"
#include "Core/DrawingStrokes.h"
#include "Documentation/StrokeTracker.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pole {

// The decay diagram of one record: the freehand strokes over the calculator
// layer, the brush and the stroke in progress. It lives apart from the canvas
// widget that shows it, so that it outlives the documentation screen; the
// widget turns pointer events into the calls below and repaints on redraw.
//
// Positions are canvas units (0 to 1024) with the pole circle of radius 500
// around (512, 512). Every finished stroke, brush change during a stroke and
// clearing reports the strokes text through the change callback.
class DrawingModel {
public:
    using ChangeCallback = std::function<void(const std::string& strokesText)>;

    static constexpr float kNormalBrush = 35.0f;
    static constexpr float kLargerBrush = 70.0f;

    // Reads the strokes from the stored text; takes over the layer.
    DrawingModel(const std::string& strokesText, ChangeCallback changed, CalculatorLayer layer);

    const std::vector<DrawingStroke>& strokes() const { return strokes_; }
    const CalculatorLayer& calculatorLayer() const { return calculatorLayer_; }
    std::uint32_t pointerId() const { return pointerId_; }
    // The strokes text of the current strokes.
    std::string text() const { return formatDrawingStrokes(strokes_); }

    // Pointer input. Each returns whether the event was taken (the widget then
    // marks it handled). A press begins a stroke only inside the circle and
    // while no other pointer draws; moves and the release count only for the
    // pointer that began the stroke. The release reports the strokes.
    bool press(std::uint32_t pointerId, DrawingPoint position);
    bool move(std::uint32_t pointerId, DrawingPoint position);
    bool release(std::uint32_t pointerId, DrawingPoint position);
    // The drawing pointer was taken away: the stroke so far is reported.
    void captureLost();

    // Ends a stroke in progress (reporting it), then takes 70 for exactly 70
    // and 35 for anything else.
    void setBrushWidth(float width);

    // Drops the stroke in progress, the strokes and the calculator layer,
    // redraws and reports the empty strokes text.
    void clear();

    // Called whenever what is shown changed; installed by the widget.
    std::function<void()> redraw;

private:
    void endStroke();
    void notifyRedraw() const;

    std::vector<DrawingStroke> strokes_;
    CalculatorLayer calculatorLayer_;
    float brushWidth_ = kNormalBrush;
    bool stroking_ = false;
    std::uint32_t pointerId_ = 0;
    StrokeTracker tracker_;
    ChangeCallback changed_;
};

}  // namespace pole
