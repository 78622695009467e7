#pragma once

#include <QPainter>

namespace pole::reports {

// Saves the painter's state (clip, transform, pen, brush, font) and restores
// it when leaving scope, also when a drawing step throws.
class PainterState {
public:
    explicit PainterState(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~PainterState() { painter_.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& painter_;
};

}  // namespace pole::reports
