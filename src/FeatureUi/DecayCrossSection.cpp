#include "FeatureUi/DecayCrossSection.h"

#include "Calculators/DecayAreaText.h"
#include "Calculators/DecayOutline.h"
#include "Ui/Accessibility.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace pole::ui {
namespace {

constexpr int kSide = 180;
constexpr double kCentre = 90.0;
constexpr double kRadius = 80.0;

// What the picture shows, for those who cannot see it: the areas drawn, in
// the words of the calculator's messages. Areas that do not fit are not drawn
// and so not named.
QString pictureDescription(const decay::Input& input) {
    QStringList drawn;
    for (const decay::Area& area : input.areas) {
        if (decay::decayInputProblem(input.original, area) == nullptr) {
            drawn << QString::fromStdString(decay::describeDecayArea(area));
        }
    }
    if (drawn.isEmpty()) return QStringLiteral("The pole's cross-section, north up, with no decay areas drawn.");
    return QStringLiteral("The pole's cross-section, north up, with %1 drawn in black: %2.")
        .arg(drawn.size() == 1 ? QStringLiteral("1 decay area") : QStringLiteral("%1 decay areas").arg(drawn.size()),
             drawn.join(QStringLiteral("; ")));
}

}  // namespace

DecayCrossSection::DecayCrossSection(const decay::Input& input, QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    setAccessibleName(QStringLiteral("Pole cross-section"));
    setAccessibleRole(this, QAccessible::Graphic);
    for (const std::vector<decay::Point>& outline : decay::decayAreaOutline(input)) {
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(outline.size()));
        for (const decay::Point& point : outline) polygon.append(canvasPoint(point));
        polygons_.push_back(std::move(polygon));
    }
    setAccessibleDescription(pictureDescription(input));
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
