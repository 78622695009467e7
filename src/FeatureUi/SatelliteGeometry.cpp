#include "FeatureUi/SatelliteGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pole::ui {
namespace {

constexpr double kCentre = kSkyPlotSize / 2;
constexpr double kHorizonRadius = 64;
constexpr double kRingRadii[] = {64, 42, 21};
constexpr double kAxisFrom = 16;
constexpr double kAxisTo = 144;
constexpr double kMarkerDiameter = 18;
constexpr double kMarkerLabelWidth = 22;
constexpr double kMarkerLabelOffset = 7;
constexpr double kMarkerLabelSize = 9;
constexpr double kMarkerLabelHeight = 12;
constexpr double kCompassSize = 10;
constexpr double kCompassBox = 14;

constexpr double kColumnWidth = 34;
constexpr double kColumnGap = 4;
constexpr double kBarAreaHeight = 44;
constexpr double kBarWidth = 20;
constexpr double kFullScaleSnr = 60;
constexpr double kValueSize = 10;
constexpr double kValueHeight = 14;
constexpr double kNameSize = 9;
constexpr double kNameHeight = 12;

QColor gridColour(GpsDisplay display) {
    return display == GpsDisplay::Capture ? QColor(130, 140, 150) : QColor(140, 150, 160);
}

PlacedText compassLetter(const char* letter, double x, double y) {
    return {QString::fromLatin1(letter), QRectF(x, y, kCompassBox, kCompassBox), kCompassSize};
}

QString markerTooltip(const GpsSatellite& satellite) {
    const QString signal = satellite.snr ? QString::number(*satellite.snr) : QStringLiteral("Unavailable");
    return QString::fromStdString(satellite.talker) + QLatin1Char(' ') + QString::fromStdString(satellite.prn) +
           QStringLiteral(" SNR: ") + signal;
}

}  // namespace

QColor satelliteColour(bool used) { return used ? QColor(0, 88, 190) : QColor(110, 120, 130); }

SkyPlotGeometry skyPlotGeometry(const std::vector<GpsSatellite>& satellites, GpsDisplay display) {
    SkyPlotGeometry plot;
    plot.grid = gridColour(display);
    for (const double r : kRingRadii) plot.rings.emplace_back(kCentre - r, kCentre - r, 2 * r, 2 * r);
    plot.axes = {QLineF(kAxisFrom, kCentre, kAxisTo, kCentre), QLineF(kCentre, kAxisFrom, kCentre, kAxisTo)};
    plot.compass = {compassLetter("N", 76, 0), compassLetter("S", 76, 145), compassLetter("W", 0, 73),
                    compassLetter("E", 150, 73)};
    for (const GpsSatellite& satellite : satellites) {
        if (!satellite.elevation || !satellite.azimuth) continue;
        const double r = (90.0 - *satellite.elevation) * kHorizonRadius / 90.0;
        const double theta = *satellite.azimuth * std::numbers::pi / 180.0;
        const double x = kCentre + r * std::sin(theta);
        const double y = kCentre - r * std::cos(theta);
        SkyMarker marker;
        marker.disc = QRectF(x - kMarkerDiameter / 2, y - kMarkerDiameter / 2, kMarkerDiameter, kMarkerDiameter);
        marker.fill = satelliteColour(satellite.used);
        marker.number = {
            QString::fromStdString(satellite.prn),
            QRectF(x - kMarkerLabelWidth / 2, y - kMarkerLabelOffset, kMarkerLabelWidth, kMarkerLabelHeight),
            kMarkerLabelSize};
        if (display == GpsDisplay::Test) marker.tooltip = markerTooltip(satellite);
        plot.markers.push_back(std::move(marker));
    }
    return plot;
}

SignalBarsGeometry signalBarsGeometry(const std::vector<GpsSatellite>& satellites, GpsDisplay display) {
    const double spacing = display == GpsDisplay::Test ? 2 : 0;
    const double height = kValueHeight + spacing + kBarAreaHeight + spacing + kNameHeight;
    SignalBarsGeometry bars;
    double left = 0;
    for (const GpsSatellite& satellite : satellites) {
        SignalColumn column;
        column.column = QRectF(left, 0, kColumnWidth, height);
        column.value = {satellite.snr ? QString::number(*satellite.snr) : QStringLiteral("--"),
                        QRectF(left, 0, kColumnWidth, kValueHeight), kValueSize};
        column.barArea = QRectF(left, kValueHeight + spacing, kColumnWidth, kBarAreaHeight);
        const double barHeight = std::min(kBarAreaHeight, satellite.snr.value_or(0) * kBarAreaHeight / kFullScaleSnr);
        column.bar =
            QRectF(left + (kColumnWidth - kBarWidth) / 2, column.barArea.bottom() - barHeight, kBarWidth, barHeight);
        column.fill = satelliteColour(satellite.used);
        column.name = {QString::fromStdString(satellite.talker + satellite.prn),
                       QRectF(left, column.barArea.bottom() + spacing, kColumnWidth, kNameHeight), kNameSize};
        bars.columns.push_back(std::move(column));
        left += kColumnWidth + kColumnGap;
    }
    bars.size = QSizeF(bars.columns.empty() ? 0 : left - kColumnGap, height);
    return bars;
}

}  // namespace pole::ui
