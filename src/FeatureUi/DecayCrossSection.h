#pragma once

#include "Calculators/DecayInput.h"
#include "Calculators/DecayPoint.h"

#include <QPointF>
#include <QPolygonF>
#include <QWidget>

#include <vector>

namespace pole::ui {

// The calculator's small picture of the pole's cross-section: a white circle
// of radius 80 around (90, 90) on a 180 by 180 square, north up, with each
// decay area of the input filled black over it (even-odd, in the input's
// order). It draws what it was given and keeps no other state. Screen readers
// hear an image described by the areas drawn.
class DecayCrossSection : public QWidget {
    Q_OBJECT

public:
    explicit DecayCrossSection(const decay::Input& input, QWidget* parent = nullptr);

    // Where a point in pole radii lies on the square.
    static QPointF canvasPoint(const decay::Point& point);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QPolygonF> polygons_;
};

}  // namespace pole::ui
