#include "FeatureUi/DecayCrossSection.h"

#include "Calculators/DecayOutline.h"

#include <QPainter>
#include <QPainterPath>

namespace pole::ui {
namespace {

constexpr int kSide = 180;
constexpr double kCentre = 90.0;
constexpr double kRadius = 80.0;

}  // namespace

DecayCrossSection::DecayCrossSection(const decay::Input& input, QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    setAccessibleName(QStringLiteral("Pole cross-section"));
    for (const std::vector<decay::Point>& outline : decay::decayAreaOutline(input)) {
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(outline.size()));
        for (const decay::Point& point : outline) polygon.append(canvasPoint(point));
        polygons_.push_back(std::move(polygon));
    }
    setAccessibleDescription(polygons_.empty() ? QStringLiteral("No decay areas drawn.")
                                               : QStringLiteral("%1 decay areas drawn.").arg(polygons_.size()));
}

QPointF DecayCrossSection::canvasPoint(const decay::Point& point) {
    return {kCentre + kRadius * point.x, kCentre + kRadius * point.y};
}

void DecayCrossSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(kCentre, kCentre), kRadius, kRadius);

    // Each area on its own, so that overlapping areas stay black.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QPolygonF& polygon : polygons_) painter.drawPolygon(polygon, Qt::OddEvenFill);
}

}  // namespace pole::ui
