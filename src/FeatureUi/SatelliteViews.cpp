#include "FeatureUi/SatelliteViews.h"

#include "Ui/Accessibility.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace pole::ui {
namespace {

// The capture view never lets its plot grow taller than this.
constexpr int kMaximumPlotHeight = 200;

void drawText(QPainter& painter, const PlacedText& text, const QColor& colour, Qt::Alignment alignment) {
    QFont font = painter.font();
    font.setPixelSize(static_cast<int>(std::lround(text.pixelSize)));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(text.box, static_cast<int>(alignment | Qt::AlignTop) | Qt::TextDontClip, text.text);
}

// What both views show, in words: how many satellites there are and how many
// the receiver uses.
QString satelliteCount(const std::vector<GpsSatellite>& satellites) {
    if (satellites.empty()) return QStringLiteral("No satellites in view");
    const auto used = std::count_if(satellites.begin(), satellites.end(), [](const GpsSatellite& s) { return s.used; });
    return QStringLiteral("%1 in view, %2 used")
        .arg(satellites.size() == 1 ? QStringLiteral("1 satellite")
                                    : QStringLiteral("%1 satellites").arg(satellites.size()))
        .arg(used);
}

// The bars add the strongest signal to the count.
QString signalDescription(const std::vector<GpsSatellite>& satellites) {
    std::optional<int> strongest;
    for (const GpsSatellite& satellite : satellites) {
        if (satellite.snr && (!strongest || *satellite.snr > *strongest)) strongest = satellite.snr;
    }
    QString text = satelliteCount(satellites);
    if (strongest)
        text += QStringLiteral(", strongest signal %1 dB-Hz").arg(*strongest);
    else if (!satellites.empty())
        text += QStringLiteral(", no signal strengths reported");
    return text;
}

}  // namespace

SkyPlot::SkyPlot(GpsDisplay display, QWidget* parent)
    : QWidget(parent), display_(display), geometry_(skyPlotGeometry({}, display)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(QStringLiteral("Satellite sky plot"));
    setAccessibleRole(this, QAccessible::Chart);
    setAccessibleDescription(satelliteCount(satellites_));
}

void SkyPlot::setSatellites(std::vector<GpsSatellite> satellites) {
    // The screens refresh more often than a receiver reports.
    if (satellites == satellites_) return;
    satellites_ = std::move(satellites);
    geometry_ = skyPlotGeometry(satellites_, display_);
    setAccessibleDescription(satelliteCount(satellites_));
    update();
}

QRectF SkyPlot::plotArea() const {
    const double side = std::min<double>(
        {static_cast<double>(width()), static_cast<double>(height()), static_cast<double>(kMaximumPlotHeight)});
    return QRectF((width() - side) / 2, 0, side, side);
}

QString SkyPlot::toolTipAt(QPointF position) const {
    const QRectF area = plotArea();
    if (area.width() <= 0) return {};
    const double scale = area.width() / kSkyPlotSize;
    const QPointF at((position.x() - area.left()) / scale, (position.y() - area.top()) / scale);
    for (auto marker = geometry_.markers.rbegin(); marker != geometry_.markers.rend(); ++marker) {
        const QPointF centre = marker->disc.center();
        const double dx = at.x() - centre.x();
        const double dy = at.y() - centre.y();
        if (dx * dx + dy * dy <= marker->disc.width() * marker->disc.width() / 4) return marker->tooltip;
    }
    return {};
}

QSize SkyPlot::sizeHint() const { return QSize(static_cast<int>(kSkyPlotSize), static_cast<int>(kSkyPlotSize)); }

int SkyPlot::heightForWidth(int width) const { return std::min(width, kMaximumPlotHeight); }

void SkyPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = plotArea();
    painter.translate(area.topLeft());
    painter.scale(area.width() / kSkyPlotSize, area.width() / kSkyPlotSize);

    painter.setPen(QPen(geometry_.grid, 1));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& ring : geometry_.rings) painter.drawEllipse(ring);
    for (const QLineF& axis : geometry_.axes) painter.drawLine(axis);
    const QColor text = palette().color(QPalette::WindowText);
    for (const PlacedText& letter : geometry_.compass) drawText(painter, letter, text, Qt::AlignLeft);
    for (const SkyMarker& marker : geometry_.markers) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(marker.fill);
        painter.drawEllipse(marker.disc);
        drawText(painter, marker.number, Qt::white, Qt::AlignHCenter);
    }
}

bool SkyPlot::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

SignalBars::SignalBars(GpsDisplay display, QWidget* parent)
    : QWidget(parent), display_(display), geometry_(signalBarsGeometry({}, display)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Satellite signal bars"));
    setAccessibleRole(this, QAccessible::Chart);
    setAccessibleDescription(signalDescription(satellites_));
    setFixedSize(sizeHint());
}

void SignalBars::setSatellites(std::vector<GpsSatellite> satellites) {
    if (satellites == satellites_) return;
    satellites_ = std::move(satellites);
    geometry_ = signalBarsGeometry(satellites_, display_);
    setAccessibleDescription(signalDescription(satellites_));
    setFixedSize(sizeHint());
    update();
}

QSize SignalBars::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(geometry_.size.width())),
                 static_cast<int>(std::ceil(geometry_.size.height())));
}

void SignalBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    for (const SignalColumn& column : geometry_.columns) {
        drawText(painter, column.value, text, Qt::AlignHCenter);
        painter.fillRect(column.bar, column.fill);
        drawText(painter, column.name, text, Qt::AlignHCenter);
    }
}

}  // namespace pole::ui
