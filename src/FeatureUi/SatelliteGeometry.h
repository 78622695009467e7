#pragma once

#include "Devices/GpsStatusDecoder.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace pole::ui {

// The two GPS views that draw satellites. They differ in the colour of the sky
// plot's grid, in the tooltips of its markers and in the spacing inside a
// signal bar's column.
enum class GpsDisplay { Capture, Test };

// Side of the square the sky plot is laid out in (device-independent pixels).
inline constexpr double kSkyPlotSize = 160;

// A text placed by its top-left corner (and, with a width, centred in a box
// of that width).
struct PlacedText {
    QString text;
    QRectF box;
    double pixelSize = 10;
};

// One satellite on the sky plot: a filled disc with its number over it.
struct SkyMarker {
    QRectF disc;
    QColor fill;
    PlacedText number;
    QString tooltip;  // empty: none
};

// Everything the sky plot draws, back to front: rings, axes, compass letters,
// then the markers in list order (a later one covers an earlier one).
struct SkyPlotGeometry {
    QColor grid;
    std::vector<QRectF> rings;  // bounding boxes of the horizon, 30 and 60 degree rings
    std::vector<QLineF> axes;
    std::vector<PlacedText> compass;
    std::vector<SkyMarker> markers;
};

// One satellite's column of the signal bars: its value on top, the bar
// standing on the bottom of its area, its name below.
struct SignalColumn {
    QRectF column;
    PlacedText value;
    QRectF barArea;
    QRectF bar;  // height 0 without a signal
    QColor fill;
    PlacedText name;
};

struct SignalBarsGeometry {
    std::vector<SignalColumn> columns;
    QSizeF size;  // of the whole row
};

// Blue for a satellite the receiver uses in its fix, grey for the others.
QColor satelliteColour(bool used);

// The sky plot of the satellites on a 160 x 160 square, north up, the zenith
// in the centre and the horizon on the outer ring. A satellite without
// elevation or azimuth has no marker.
SkyPlotGeometry skyPlotGeometry(const std::vector<GpsSatellite>& satellites, GpsDisplay display);

// One column per satellite, in list order, 34 wide and 4 apart; 44 pixels
// stand for 60 dB-Hz, and every stronger signal fills the bar area.
SignalBarsGeometry signalBarsGeometry(const std::vector<GpsSatellite>& satellites, GpsDisplay display);

}  // namespace pole::ui
