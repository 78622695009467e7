/*
 * Checks how report text is converted, shortened, aligned and drawn. The prefix and conversion
 * tests call plain functions, while the drawing tests use a fixture that brings up the GUI
 * application first. They paint on a white page in page points, end the painter, and then count
 * dark pixels in strips inside and outside the boxes. One Result is passed to successive calls and
 * gathers the number of shortened fields.
 */
#include "Reports/ReportText.h"

#include "Reports/ReportFixture.h"
#include "support/GuiApplication.h"
#include "support/Messages.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <string>

using namespace pole;
using namespace pole::reports;

namespace {

class ReportText : public ::testing::Test {
protected:
    // Fonts and text painting in Qt need a QGuiApplication, so it has to exist before a test body
    // makes either.
    void SetUp() override { test::guiApplication(); }
};

TEST(ReportTextPrefix, LongestFittingPrefixByBisection) {
    const std::u16string smile = u"ab\U0001F600c";  // a, b, a surrogate pair, c
    const struct {
        std::u16string text;
        std::size_t fitting;  // prefixes up to this length fit
        // Can be less than fitting, because a cut must not split a surrogate pair: with 3 units of
        // smile fitting, the prefix would end on a lone high surrogate, so 2 are kept.
        std::size_t kept;
    } cases[] = {
        {u"abcdef", 3, 3}, {u"abcdef", 0, 0}, {u"abcdef", 5, 5}, {u"abcdef", 6, 6}, {u"a", 0, 0},
        {u"", 0, 0},       {smile, 3, 2},     {smile, 4, 4},     {smile, 2, 2},     {u"\U0001F600", 1, 0},
    };
    for (const auto& c : cases) {
        std::size_t calls = 0;
        const std::size_t kept = longestFittingPrefix(c.text, [&](std::size_t n) {
            ++calls;
            return n <= c.fitting;
        });
        EXPECT_EQ(kept, c.kept) << c.text.size() << " units, " << c.fitting << " fit";
        // Six units give seven possible answers, 0 to 6, which bisection settles in three probes.
        // The limit leaves one to spare but still fails a search that steps through a longer text
        // unit by unit.
        EXPECT_LE(calls, 4u);
    }
}

TEST(ReportTextPrefix, WideTextIsCheckedStrictly) {
    EXPECT_EQ(toWide(""), u"");
    EXPECT_EQ(toWide("\xCE\x94 Pole \xF0\x9F\x98\x80"), u"\u0394 Pole \U0001F600");
    // A lead byte with nothing after it, a surrogate encoded as three bytes, and a byte that UTF-8
    // does not use.
    for (const std::string bad : {"\xC3", "\xED\xA0\x80", "a\xFF"}) {
        EXPECT_EQ(test::messageOf([&] { toWide(bad); }), "Report contains invalid UTF-8 text.");
    }
}

TEST_F(ReportText, FontIsArialOrItsMetricTwinSizedInWorldUnits) {
    const QImage page = test::whitePage();
    const QFont font = reportFont(7, page);
    const QString family = QFontInfo(font).family();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family.toStdString();
    const QFontMetricsF metrics(font, &page);
    // For size 7 the expected height is 7 * 1.117 = 7.819 units.
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 7 * 1.117, 0.15);
    EXPECT_EQ(QFontInfo(font).style(), QFont::StyleNormal);
}

TEST_F(ReportText, TextThatDoesNotFitIsShortenedAndCounted) {
    QImage page = test::whitePage();
    QPainter painter(&page);
    test::usePagePoints(painter);
    Result result;
    const std::string location(200, 'W');
    // The location cell of three rows.
    for (int i = 0; i < 3; ++i) {
        const QRectF box(149.6406, 170 + 20 * i, 143.1953, 16.1488);
        drawText(painter, location, box, result, Qt::AlignHCenter, 7, true);
    }
    EXPECT_EQ(result.truncatedFields, 3u);
    drawText(painter, "Mill Rd", QRectF(149.6406, 240, 143.1953, 16.1488), result, Qt::AlignHCenter, 7, true);
    drawText(painter, "", QRectF(149.6406, 260, 143.1953, 16.1488), result, Qt::AlignHCenter, 7, true);
    EXPECT_EQ(result.truncatedFields, 3u);
    EXPECT_EQ(
        test::messageOf([&] { drawText(painter, "\xC3(", QRectF(0, 0, 50, 10), result, Qt::AlignLeft, 7, false); }),
        "Report contains invalid UTF-8 text.");
    painter.end();

    // Two wrapped lines fill the cell; nothing is drawn past its edges.
    const QRectF first(149.6406, 170, 143.1953, 16.1488);
    EXPECT_GT(test::darkPixels(page, first.adjusted(0, 0, 0, -8.5)), 0);
    EXPECT_GT(test::darkPixels(page, first.adjusted(0, 8.5, 0, 0)), 0);
    // The box ends at 170 + 16.1488 = 186.1488 and the next row starts at 190, so this strip from
    // 186.4 to 189.7 lies in the gap between them.
    EXPECT_EQ(test::darkPixels(page, QRectF(100, 186.4, 250, 3.3)), 0);
    EXPECT_EQ(test::darkPixels(page, QRectF(100, 160, 49.4, 20)), 0);
    EXPECT_EQ(test::darkPixels(page, QRectF(293, 160, 50, 20)), 0);
    EXPECT_EQ(test::darkPixels(page, QRectF(149.6406, 260, 143.1953, 16.1488)), 0);
}

TEST_F(ReportText, AlignmentAndLineBreaks) {
    QImage page = test::whitePage();
    QPainter painter(&page);
    test::usePagePoints(painter);
    Result result;
    const QRectF left(100, 100, 200, 20), centre(100, 200, 200, 20), right(100, 300, 200, 20);
    drawText(painter, "MMMM", left, result, Qt::AlignLeft, 7, false);
    drawText(painter, "MMMM", centre, result, Qt::AlignHCenter, 7, false);
    drawText(painter, "MMMM", right, result, Qt::AlignRight, 7, false);
    // A line end breaks even without wrapping; a second line does not fit 9 points.
    drawText(painter, "TOP\r\nBOTTOM", QRectF(100, 400, 200, 20), result, Qt::AlignLeft, 7, false);
    drawText(painter, "TOP\nBOTTOM", QRectF(100, 450, 200, 9), result, Qt::AlignLeft, 7, false);
    painter.end();
    // A line is about 7.8 points high, so two need about 15.6: they fit the 20-point box but not
    // the 9-point one, which alone is counted.
    EXPECT_EQ(result.truncatedFields, 1u);

    const auto inkIn = [&](double y, double x0, double x1) {
        return test::darkPixels(page, QRectF(x0, y, x1 - x0, 20));
    };
    // Four Ms at size 7 are about 23 points wide, so the ink spans roughly 100 to 123, 188 to 212
    // and 277 to 300 in the three boxes.
    EXPECT_GT(inkIn(100, 100, 130), 0);
    EXPECT_EQ(inkIn(100, 130, 300), 0);
    EXPECT_GT(inkIn(200, 185, 215), 0);
    EXPECT_EQ(inkIn(200, 100, 180), 0);
    EXPECT_EQ(inkIn(200, 220, 300), 0);
    EXPECT_GT(inkIn(300, 270, 300), 0);
    EXPECT_EQ(inkIn(300, 100, 265), 0);
    // Two lines, centred together: ink above and below the middle.
    EXPECT_GT(test::darkPixels(page, QRectF(100, 401, 200, 8)), 0);
    EXPECT_GT(test::darkPixels(page, QRectF(100, 411, 200, 8)), 0);
    // Only the first line of the short box.
    EXPECT_GT(test::darkPixels(page, QRectF(100, 450, 200, 9)), 0);
    EXPECT_EQ(test::darkPixels(page, QRectF(100, 459.5, 200, 10)), 0);
}

}  // namespace
