/*
 * Checks two satellite views on two levels: the pure geometry functions, compared number by number
 * without painting, and the widgets, checked through rendered pixels, tooltips and accessibility
 * text. The sky plot is laid out on a 160 by 160 square and scaled into its widget, while the bars
 * are laid out directly in widget units. Expected positions in the painting tests therefore come
 * either from scaling plot coordinates or from calling the geometry function again with the same
 * satellites. Tests that create widgets call test::uiApplication() first, because a QWidget needs
 * a running application object.
 */
#include "FeatureUi/SatelliteGeometry.h"
#include "FeatureUi/SatelliteViews.h"
#include "Ui/Screenshots.h"
#include "Ui/UiTestApplication.h"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

// Takes the talker before the number, while GpsSatellite is initialised with the number first.
// Both are C strings, so swapping them by mistake would still compile.
GpsSatellite satellite(const char* talker, const char* prn, std::optional<int> elevation, std::optional<int> azimuth,
                       std::optional<int> snr, bool used) {
    return GpsSatellite{prn, talker, elevation, azimuth, snr, used};
}

// Expected fills for used and unused satellites, shared by the marker and bar tests and by the
// pixel checks.
const QColor kUsed{0, 88, 190};
const QColor kOther{110, 120, 130};

TEST(SkyPlotGeometry, AnEmptySkyIsTheGridAlone) {
    for (const GpsDisplay display : {GpsDisplay::Capture, GpsDisplay::Test}) {
        // The satellite has an elevation and a signal but no azimuth, so it cannot be placed and
        // the result must equal that of an empty sky.
        const SkyPlotGeometry plot =
            skyPlotGeometry({satellite("GP", "7", 40, std::nullopt, 30, true)}, display);  // no azimuth
        // Three circles around (80, 80) with radii 64, 42 and 21. The outer one is the horizon,
        // which leaves a margin of 16 on each side.
        EXPECT_EQ(plot.rings, (std::vector<QRectF>{{16, 16, 128, 128}, {38, 38, 84, 84}, {59, 59, 42, 42}}));
        EXPECT_EQ(plot.axes, (std::vector<QLineF>{{16, 80, 144, 80}, {80, 16, 80, 144}}));
        // ASSERT rather than EXPECT, since the loop below indexes four entries and must not run on
        // a shorter list.
        ASSERT_EQ(plot.compass.size(), 4u);
        // Letters are compared by index, so the order N, S, W, E is part of what is checked.
        const std::pair<const char*, QPointF> letters[] = {
            {"N", {76, 0}}, {"S", {76, 145}}, {"W", {0, 73}}, {"E", {150, 73}}};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(plot.compass[i].text, letters[i].first);
            EXPECT_EQ(plot.compass[i].box.topLeft(), letters[i].second);
            EXPECT_EQ(plot.compass[i].pixelSize, 10);
        }
        EXPECT_TRUE(plot.markers.empty());
    }
    // Only the grid colour is compared between the two displays here; the loop above holds the
    // layout equal for both.
    EXPECT_EQ(skyPlotGeometry({}, GpsDisplay::Capture).grid, QColor(130, 140, 150));
    EXPECT_EQ(skyPlotGeometry({}, GpsDisplay::Test).grid, QColor(140, 150, 160));
}

TEST(SkyPlotGeometry, MarkersStandWhereTheSatellitesAre) {
    struct Case {
        int elevation;
        int azimuth;
        QPointF centre;
    };
    // Distance from the centre is (90 - elevation) / 90 * 64, and azimuth runs clockwise from
    // north at the top. For 45/180 the distance is 32, straight down, which gives (80, 112). At
    // elevation 90 the distance is 0, so azimuth 123 has no effect.
    const Case cases[] = {
        {90, 123, {80, 80}}, {0, 0, {80, 16}},     {0, 90, {144, 80}},
        {0, 270, {16, 80}},  {45, 180, {80, 112}}, {0, 180, {80, 144}},
    };
    for (const Case& c : cases) {
        const SkyPlotGeometry plot =
            skyPlotGeometry({satellite("GP", "12", c.elevation, c.azimuth, 41, false)}, GpsDisplay::Capture);
        ASSERT_EQ(plot.markers.size(), 1u);
        const SkyMarker& marker = plot.markers.front();
        const std::string where = std::to_string(c.elevation) + "/" + std::to_string(c.azimuth);
        // Positions go through sine and cosine, so they are compared with a tolerance. The disc is
        // 18 wide, hence the offset of 9 from its centre.
        EXPECT_NEAR(marker.disc.left(), c.centre.x() - 9, 1e-9) << where;
        EXPECT_NEAR(marker.disc.top(), c.centre.y() - 9, 1e-9) << where;
        EXPECT_EQ(marker.disc.size(), QSizeF(18, 18)) << where;
        EXPECT_NEAR(marker.number.box.left(), c.centre.x() - 11, 1e-9) << where;
        EXPECT_NEAR(marker.number.box.top(), c.centre.y() - 7, 1e-9) << where;
        EXPECT_EQ(marker.number.box.width(), 22) << where;
        EXPECT_EQ(marker.number.text, "12");
        EXPECT_EQ(marker.number.pixelSize, 9);
    }
    // 30 degrees up lies just outside the ring of radius 42.
    const QPointF thirty =
        skyPlotGeometry({satellite("GP", "3", 30, 90, 30, true)}, GpsDisplay::Capture).markers[0].disc.center();
    // (90 - 30) / 90 * 64 = 42.6667, due east at azimuth 90, so the whole distance shows in x.
    EXPECT_NEAR(thirty.x() - 80, 42.6667, 1e-4);
}

TEST(SkyPlotGeometry, ColoursOrderAndTooltips) {
    // The first two share one position but differ in talker, use and signal, so colour, tooltip
    // and stacking order can each be told apart.
    const std::vector<GpsSatellite> sky = {satellite("GP", "12", 50, 100, std::nullopt, true),
                                           satellite("GL", "75", 50, 100, 41, false),
                                           satellite("GA", "9", std::nullopt, 10, 20, true)};
    const SkyPlotGeometry test = skyPlotGeometry(sky, GpsDisplay::Test);
    ASSERT_EQ(test.markers.size(), 2u);  // the one without elevation is left out
    EXPECT_EQ(test.markers[0].fill, kUsed);
    EXPECT_EQ(test.markers[1].fill, kOther);
    EXPECT_EQ(test.markers[0].tooltip, "GP 12 SNR: Unavailable");
    EXPECT_EQ(test.markers[1].tooltip, "GL 75 SNR: 41");
    // Tooltips belong to the Test display; the same sky under Capture must leave them empty.
    for (const SkyMarker& marker : skyPlotGeometry(sky, GpsDisplay::Capture).markers) {
        EXPECT_TRUE(marker.tooltip.isEmpty());
    }

    // Two satellites at one place: the later one in the list is on top.
    test::uiApplication();
    SkyPlot plot(GpsDisplay::Test);
    // At 160 by 160 the plot is drawn at scale 1, so geometry coordinates can be passed to
    // toolTipAt unchanged.
    plot.resize(160, 160);
    plot.setSatellites(sky);
    EXPECT_EQ(plot.toolTipAt(test.markers[0].disc.center()), "GL 75 SNR: 41");
    // The markers lie about 28 from the centre (40 / 90 * 64) and have a radius of 9, so the
    // centre itself hits none of them.
    EXPECT_EQ(plot.toolTipAt({80, 80}), "");
}

TEST(SignalBarsGeometry, ColumnsBarsAndNames) {
    struct Case {
        std::optional<int> snr;
        const char* value;
        double height;
    };
    // Height is snr * 44 / 60, capped at 44: 30 gives 22, and both 60 and 99 fill the area. A
    // missing signal and a signal of 0 both have no height, and only the text, "--" or "0",
    // separates them.
    const Case cases[] = {
        {std::nullopt, "--", 0},    {0, "0", 0},    {30, "30", 22}, {45, "45", 33},
        {59, "59", 59 * 44.0 / 60}, {60, "60", 44}, {99, "99", 44},
    };
    std::vector<GpsSatellite> satellites;
    for (const Case& c : cases) satellites.push_back(satellite("GL", "75", std::nullopt, std::nullopt, c.snr, true));
    // One unused satellite at the end lets the loop check both fills.
    satellites.back().used = false;
    const SignalBarsGeometry bars = signalBarsGeometry(satellites, GpsDisplay::Capture);
    ASSERT_EQ(bars.columns.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const SignalColumn& column = bars.columns[i];
        EXPECT_EQ(column.value.text, cases[i].value);
        EXPECT_EQ(column.value.pixelSize, 10);
        EXPECT_DOUBLE_EQ(column.bar.height(), cases[i].height) << cases[i].value;
        EXPECT_EQ(column.bar.width(), 20);
        // The bar stands on the bottom of its 44-high area, centred in the 34-wide column.
        EXPECT_EQ(column.barArea.height(), 44);
        EXPECT_DOUBLE_EQ(column.bar.bottom(), column.barArea.bottom());
        EXPECT_DOUBLE_EQ(column.bar.center().x(), column.column.center().x());
        EXPECT_EQ(column.column.width(), 34);
        // Columns are 34 wide with a gap of 4, so each starts 38 after the one before.
        EXPECT_EQ(column.column.left(), 38.0 * i);
        EXPECT_EQ(column.name.text, "GL75");
        EXPECT_EQ(column.name.pixelSize, 9);
        EXPECT_EQ(column.fill, i + 1 < std::size(cases) ? kUsed : kOther);
    }
    // No gap follows the last column: 7 * 38 - 4 = 262.
    EXPECT_EQ(bars.size.width(), 38.0 * std::size(cases) - 4);

    // The test dialog puts 2 between the three parts of a column.
    const SignalColumn capture = bars.columns[0];
    const SignalColumn test = signalBarsGeometry(satellites, GpsDisplay::Test).columns[0];
    // The bar area has one gap above it and moves down by 2; the name has two gaps above it and
    // moves by 4.
    EXPECT_EQ(test.barArea.top() - capture.barArea.top(), 2);
    EXPECT_EQ(test.name.box.top() - capture.name.box.top(), 4);

    EXPECT_TRUE(signalBarsGeometry({}, GpsDisplay::Capture).columns.empty());
    // Default-constructed satellites carry no data, yet each still gets its column.
    EXPECT_EQ(signalBarsGeometry(std::vector<GpsSatellite>(128), GpsDisplay::Test).columns.size(), 128u);
}

// The colour of an image's pixel at a position of widget units.
QColor pixelAt(const QImage& image, double x, double y) {
    // A grabbed image can hold several pixels per widget unit, so positions are scaled by its
    // ratio before being rounded down to a pixel.
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(std::floor(x * ratio)), static_cast<int>(std::floor(y * ratio)));
}

// Compares each colour channel separately and ignores alpha. The tolerance absorbs small rendering
// differences.
bool near(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(SatelliteViews, TheSkyPlotPaintsItsMarkersAndGridScaledIntoTheWidget) {
    test::uiApplication();
    SkyPlot plot(GpsDisplay::Capture);
    plot.setStyleSheet(QStringLiteral("background: white;"));
    plot.setAutoFillBackground(true);
    // One marker sits at the centre and the other on the eastern horizon, so the two sampled discs
    // are far apart.
    plot.setSatellites({satellite("GP", "12", 90, 0, 44, true), satellite("GP", "5", 0, 90, 30, false)});
    // Wider than tall, and taller than the plot may grow: a 200 square in the middle.
    plot.resize(300, 260);
    const QImage image = test::screenshot(plot, QStringLiteral("gps-sky-plot"), 300);
    // The side is capped at 200 and centred across the width, (300 - 200) / 2 = 50, but the square
    // stays at the top edge.
    EXPECT_EQ(plot.plotArea(), QRectF(50, 0, 200, 200));
    const double scale = 200.0 / 160.0;
    // Converts plot coordinates to widget units: (74, 80) becomes 50 + 74 * 1.25 = 142.5 and 100.
    const auto at = [&](double x, double y) { return pixelAt(image, 50 + x * scale, y * scale); };
    // Beside each marker's number, inside its disc.
    EXPECT_TRUE(near(at(80 - 6, 80), kUsed)) << at(74, 80).name().toStdString();
    EXPECT_TRUE(near(at(144 - 6, 80 + 1), kOther)) << at(138, 81).name().toStdString();
    // The horizon ring at 45 degrees is drawn; between the rings is the background.
    const double ring = 64 / std::sqrt(2.0);
    // The point up and to the right at 45 degrees avoids both axes and both markers, so only the
    // ring can darken it.
    EXPECT_LT(at(80 + ring, 80 - ring).lightness(), 235);
    // Offsets 37 and -27 give a distance of about 45.8, between the rings of radius 42 and 64.
    EXPECT_TRUE(near(at(80 + 37, 80 - 37 + 10), Qt::white));
    // Nothing beyond the plot's square.
    EXPECT_TRUE(near(pixelAt(image, 20, 100), Qt::white));
}

TEST(SatelliteViews, SignalBarsPaintEachBarUpFromTheBottomOfItsArea) {
    test::uiApplication();
    SignalBars bars(GpsDisplay::Capture);
    bars.setStyleSheet(QStringLiteral("background: white;"));
    bars.setAutoFillBackground(true);
    const std::vector<GpsSatellite> satellites{satellite("GP", "2", 45, 120, 45, true),
                                               satellite("GP", "33", 40, 180, std::nullopt, false),
                                               satellite("GP", "31", 5, 330, 20, false)};
    bars.setSatellites(satellites);
    // The test never resizes the widget, so its size has to follow from the satellites: three
    // columns and two gaps of 4.
    EXPECT_EQ(bars.size(), QSize(34 * 3 + 8, 70));
    const QImage image = bars.grab().toImage();
    test::screenshot(bars, QStringLiteral("gps-signal-bars"), bars.width());
    // Where the columns of those satellites belong, as the widget paints them.
    const SignalBarsGeometry geometry = signalBarsGeometry(satellites, GpsDisplay::Capture);
    const QRectF first = geometry.columns[0].bar;
    // Signal 45 gives a bar 33 high in the area of 44. Sampling just inside its bottom and just
    // above its top shows both that it is filled and where it ends.
    EXPECT_TRUE(near(pixelAt(image, first.center().x(), first.bottom() - 2), kUsed));
    EXPECT_TRUE(near(pixelAt(image, first.center().x(), first.top() - 3), Qt::white));
    const QRectF third = geometry.columns[2].bar;
    EXPECT_TRUE(near(pixelAt(image, third.center().x(), third.bottom() - 2), kOther));
    EXPECT_TRUE(near(pixelAt(image, third.center().x(), third.top() - 3), Qt::white));
    // No signal: an empty bar area.
    const QRectF area = geometry.columns[1].barArea;
    EXPECT_TRUE(near(pixelAt(image, area.center().x(), area.bottom() - 2), Qt::white));
}

// A screen reader hears both views as charts described by what they show, and
// hears the new count as soon as a snapshot changes it.
TEST(SatelliteViews, ScreenReadersHearChartsDescribedByTheLatestSatellites) {
    test::uiApplication();
    struct Case {
        std::vector<GpsSatellite> satellites;
        const char* sky;
        const char* bars;
    };
    // The rows run in order on the same widgets, so each must replace the text of the one before,
    // including the return to an empty sky. The third row counts a satellite without a position
    // and takes the strongest signal, 44, from one that is not used.
    const Case cases[] = {
        {{}, "No satellites in view", "No satellites in view"},
        {{satellite("GP", "2", 45, 120, 45, true)},
         "1 satellite in view, 1 used",
         "1 satellite in view, 1 used, strongest signal 45 dB-Hz"},
        {{satellite("GP", "2", 45, 120, 31, true), satellite("GL", "70", std::nullopt, std::nullopt, 44, false),
          satellite("GP", "31", 5, 330, std::nullopt, true)},
         "3 satellites in view, 2 used",
         "3 satellites in view, 2 used, strongest signal 44 dB-Hz"},
        {{satellite("GP", "9", 10, 10, std::nullopt, false)},
         "1 satellite in view, 0 used",
         "1 satellite in view, 0 used, no signal strengths reported"},
        {{}, "No satellites in view", "No satellites in view"},
    };
    for (const GpsDisplay display : {GpsDisplay::Capture, GpsDisplay::Test}) {
        SkyPlot plot(display);
        SignalBars bars(display);
        // The interfaces are fetched once, before any satellites are set, so later descriptions
        // must reflect the widget's current state. Qt owns these objects; the test must not delete
        // them.
        QAccessibleInterface* plotFace = QAccessible::queryAccessibleInterface(&plot);
        QAccessibleInterface* barsFace = QAccessible::queryAccessibleInterface(&bars);
        ASSERT_NE(plotFace, nullptr);
        ASSERT_NE(barsFace, nullptr);
        EXPECT_EQ(plotFace->role(), QAccessible::Chart);
        EXPECT_EQ(barsFace->role(), QAccessible::Chart);
        EXPECT_EQ(plotFace->text(QAccessible::Name), "Satellite sky plot");
        EXPECT_EQ(barsFace->text(QAccessible::Name), "Satellite signal bars");
        for (const Case& c : cases) {
            plot.setSatellites(c.satellites);
            bars.setSatellites(c.satellites);
            EXPECT_EQ(plotFace->text(QAccessible::Description).toStdString(), c.sky);
            EXPECT_EQ(barsFace->text(QAccessible::Description).toStdString(), c.bars);
        }
    }
}

}  // namespace
}  // namespace pole::ui
