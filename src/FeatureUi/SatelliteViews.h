#pragma once

#include "Devices/GpsStatusDecoder.h"
#include "FeatureUi/SatelliteGeometry.h"

#include <QWidget>

#include <vector>

namespace pole::ui {

// The satellites of the latest GPS snapshot on a polar sky plot, painted in
// one widget from skyPlotGeometry and scaled uniformly into the widget (never
// taller than its maximum height), centred across and held at the top. In
// the test dialog a marker's tooltip names the satellite and its signal.
// Screen readers hear a chart described by the count of satellites in view
// and in use.
class SkyPlot : public QWidget {
    Q_OBJECT

public:
    SkyPlot(GpsDisplay display, QWidget* parent = nullptr);

    // Repaints only when the satellites differ from those shown.
    void setSatellites(std::vector<GpsSatellite> satellites);

    // The square the 160 x 160 plot is painted in, in widget pixels.
    QRectF plotArea() const;
    // The tooltip of the topmost marker under a widget position; empty when none.
    QString toolTipAt(QPointF position) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    GpsDisplay display_;
    std::vector<GpsSatellite> satellites_;
    SkyPlotGeometry geometry_;
};

// The signal strength of every satellite of the latest GPS snapshot as a row
// of columns, painted in one widget from signalBarsGeometry; as wide as its
// columns need, so that a scroll area around it scrolls them. Screen readers
// hear a chart described by the count and the strongest signal.
class SignalBars : public QWidget {
    Q_OBJECT

public:
    SignalBars(GpsDisplay display, QWidget* parent = nullptr);

    // Repaints only when the satellites differ from those shown.
    void setSatellites(std::vector<GpsSatellite> satellites);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GpsDisplay display_;
    std::vector<GpsSatellite> satellites_;
    SignalBarsGeometry geometry_;
};

}  // namespace pole::ui
