#include "Reports/PageRows.h"

#include "Core/MediaFiles.h"
#include "Reports/PageGeometry.h"
#include "Reports/ReportFixture.h"
#include "support/GuiApplication.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace pole;
using namespace pole::reports;
using test::darkPixels;

namespace {

const auto& b = kColumnBounds;

// The text box of a cell of the row at position i.
QRectF cellBox(std::size_t j, std::size_t k, std::size_t i) {
    return QRectF(b[j] + 1, rowTop(i) + 1, b[k] - b[j] - 2, kCellHeight);
}

bool dark(const QImage& page, double x, double y) {
    const QColor c = test::colourAt(page, x, y);
    return c.red() < 128 && c.green() < 128 && c.blue() < 128;
}

class PageDrawing : public ::testing::Test {
protected:
    void SetUp() override { test::guiApplication(); }

    QImage draw(const std::vector<Row>& rows, Layout layout, std::uint64_t number = 1, std::uint64_t count = 1) {
        QImage page = test::whitePage();
        QPainter painter(&page);
        test::usePagePoints(painter);
        pageRows(painter, rows, 0, rows.size(), number, count, result, layout);
        return page;
    }

    Result result;
};

// The columns b13 to b23 of the first row that carry ink.
std::set<std::size_t> inkedColumns(const QImage& page) {
    std::set<std::size_t> columns;
    for (std::size_t j = kFirstMethodBound; j < 23; ++j) {
        if (darkPixels(page, cellBox(j, j + 1, 0)) > 0) columns.insert(j - kFirstMethodBound);
    }
    return columns;
}

TEST_F(PageDrawing, MarksAndCountsStandInTheirFormsColumns) {
    const auto row = [](std::set<std::size_t> marks, bool reject = false, bool internal = false,
                        std::string superfume = "", std::string boron = "") {
        Row r;
        for (const std::size_t mark : marks) r.marks[mark] = true;
        r.rejectOrDanger = reject;
        r.internalTreat = internal;
        r.superfumeCount = std::move(superfume);
        r.boronCount = std::move(boron);
        return r;
    };
    const struct {
        const char* name;
        Row row;
        Layout layout;
        std::set<std::size_t> columns;  // counted from b13
    } cases[] = {
        {"visual", row({2}), Layout::Customer, {0}},
        {"sound and bore", row({3}), Layout::Legacy, {1}},
        {"partial", row({4}), Layout::Customer, {2}},
        {"partial with effective", row({5}), Layout::Customer, {3}},
        {"full", row({6}), Layout::Customer, {4}},
        {"full with effective", row({7}), Layout::Customer, {5}},
        {"reject", row({}, true), Layout::Customer, {6}},
        {"internal", row({}, false, true), Layout::Customer, {7}},
        {"customer superfume", row({}, false, false, "3", ""), Layout::Customer, {8}},
        {"customer boron", row({}, false, false, "", "4"), Layout::Customer, {9}},
        {"legacy has no partial columns", row({4, 5}), Layout::Legacy, {}},
        {"legacy excavated", row({6}), Layout::Legacy, {2}},
        {"legacy decay", row({7}), Layout::Legacy, {3}},
        {"legacy reject", row({}, true), Layout::Legacy, {4}},
        {"legacy internal", row({}, false, true), Layout::Legacy, {5}},
        {"legacy superfume", row({}, false, false, "3", ""), Layout::Legacy, {6}},
        {"legacy boron", row({}, false, false, "", "4"), Layout::Legacy, {7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inkedColumns(draw({c.row}, c.layout)), c.columns) << c.name;
    }
}

TEST_F(PageDrawing, TotalsStandUnderEveryMarkAndCountColumn) {
    Row row;
    row.marks[2] = true;
    const struct {
        Layout layout;
        std::size_t totals;
    } cases[] = {{Layout::Legacy, 8}, {Layout::Customer, 10}};
    for (const auto& c : cases) {
        const QImage page = draw({row}, c.layout);
        for (std::size_t k = 0; k < 10; ++k) {
            const QRectF box(b[13 + k] + 0.4, kTotalsTop, b[14 + k] - b[13 + k] - 0.8, kTotalsHeight);
            EXPECT_EQ(darkPixels(page, box) > 0, k < c.totals) << "total " << k;
        }
    }
}

TEST_F(PageDrawing, CellsOfEveryRowLandInTheirBoxes) {
    std::vector<Row> rows(20);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].poleNumber = std::to_string(1000 + i);
    Row& first = rows.front();
    first.marks[0] = true;
    first.marks[1] = true;
    first.vintage = "1962";
    first.height = "40";
    first.poleClass = "4";
    first.remarks = "REJECT shell rot";
    rows[1].marks[1] = true;  // estimated, but no vintage: no ellipse
    const QImage page = draw(rows, Layout::Legacy);

    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_GT(darkPixels(page, cellBox(0, 1, i)), 0) << "row " << i;
    EXPECT_GT(darkPixels(page, QRectF(103.2031, rowTop(0) + 1, 9, kCellHeight)), 0);
    EXPECT_EQ(darkPixels(page, QRectF(103.2031, rowTop(1) + 1, 9, kCellHeight)), 0);
    EXPECT_TRUE(dark(page, 294.9, rowTop(0) + 9));  // left edge of the ellipse
    EXPECT_FALSE(dark(page, 294.9, rowTop(1) + 9));
    EXPECT_GT(darkPixels(page, QRectF(380, rowTop(0) + 1, 15, 8)), 0);
    EXPECT_GT(darkPixels(page, QRectF(363, rowTop(0) + 9, 16, 8)), 0);
    EXPECT_EQ(darkPixels(page, QRectF(363, rowTop(0) + 1, 16, 8)), 0);
    EXPECT_GT(darkPixels(page, QRectF(b[24] + 1, rowTop(0) + 1, 30, kCellHeight)), 0);
    EXPECT_EQ(darkPixels(page, QRectF(b[24] + 80, rowTop(0) + 1, 150, kCellHeight)), 0);
    EXPECT_EQ(result.truncatedFields, 0u);

    rows[3].location = "Bad \xFF";
    EXPECT_EQ(test::messageOf([&] { draw(rows, Layout::Legacy); }), "Report contains invalid UTF-8 text.");
}

TEST_F(PageDrawing, HeaderTextsAndScreeningNote) {
    Row row;
    Header& header = row.inspection.header;
    header.customer = "North Co-op";
    header.inspector = "Dana Reyes";
    header.weather = "Rain 10mph-NW";
    header.jobNumber = "J-7";
    header.mapNumber = "M-14";
    header.township = 12;
    row.inspection.createdLocal = "2024-05-01T09:00:00.000";
    const std::vector<QRectF> boxes{QRectF(75, 74, 50, 14),    QRectF(343, 42, 340, 13), QRectF(482, 74, 245, 14),
                                    QRectF(480, 571, 240, 16), QRectF(201, 74, 98, 14),  QRectF(115, 91, 177, 28),
                                    QRectF(115, 123, 177, 22), QRectF(336, 74, 87, 14)};
    const QRectF note(113, 597, 872, 9);

    QImage page = draw({row}, Layout::Customer, 2, 3);
    for (const QRectF& box : boxes) EXPECT_GT(darkPixels(page, box), 0) << box.x() << "," << box.y();
    EXPECT_EQ(darkPixels(page, note), 0);

    row.inspection.fields["effective_basis"] = "disposition-assigned";
    page = draw({Row{}, row}, Layout::Customer);
    EXPECT_GT(darkPixels(page, note), 0);
    // The first row's header: job, map and place are those of an empty header.
    EXPECT_EQ(darkPixels(page, boxes[4]), 0);
    EXPECT_EQ(darkPixels(page, boxes[5]), 0);
    EXPECT_EQ(darkPixels(page, boxes[6]), 0);
}

TEST_F(PageDrawing, GpsMapShowsDiscsAndCrosses) {
    Row sound;
    sound.inspection.gps = GpsReading{};
    sound.inspection.gps->latitude = 10;
    sound.inspection.gps->longitude = 179.9;
    Row rejected = sound;
    rejected.inspection.gps->longitude = -179.9;
    rejected.rejectOrDanger = true;
    const QImage page = draw({rejected, sound}, Layout::Legacy);

    // The sound pole at the west edge, the rejected one at the east edge.
    const double y = kMapTop + kMapSide / 2;
    EXPECT_TRUE(dark(page, kMapLeft, y));
    EXPECT_TRUE(dark(page, kMapLeft + 1.1, y));
    const double x = kMapLeft + kMapSide;
    EXPECT_TRUE(dark(page, x, y));
    EXPECT_TRUE(dark(page, x + 1.1, y + 1.1));
    EXPECT_TRUE(dark(page, x - 1.1, y + 1.1));
    EXPECT_FALSE(dark(page, x + 1.25, y));
    EXPECT_FALSE(dark(page, x, y - 1.25));
}

TEST_F(PageDrawing, DecayDiagramClippedToItsCircleOrNoted) {
    test::TempDir dir;
    QImage diagram(64, 64, QImage::Format_RGB32);
    diagram.fill(Qt::black);
    ASSERT_TRUE(diagram.save(QString::fromStdString((dir / "drawing-a.bmp").string())));
    // The records' source reads the bytes; the page draws what it was given.
    Row drawn;
    drawn.inspection.id = 16;
    drawn.inspection.fields["drawing_path"] = (dir / "drawing-a.bmp").string();
    drawn.drawing = readImageFile(dir / "drawing-a.bmp");
    Row missing;
    missing.inspection.id = 17;
    missing.inspection.fields["drawing_path"] = (dir / "gone.bmp").string();
    Row undecodable;
    undecodable.inspection.id = 18;
    undecodable.inspection.fields["drawing_path"] = (dir / "drawing-b.bmp").string();
    undecodable.drawing = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    const QImage page = draw({drawn, missing, undecodable, Row{}}, Layout::Customer);

    EXPECT_EQ(result.notes,
              (std::vector<std::string>{"Drawing unavailable for record 17", "Drawing unavailable for record 18"}));
    const double top = rowTop(0);
    EXPECT_TRUE(dark(page, 739.5, top + 9));
    EXPECT_FALSE(dark(page, 732.7, top + 2.3));  // a corner of the box, outside the circle
    EXPECT_EQ(darkPixels(page, QRectF(731, rowTop(1), 17, 18)), 0);
}

}  // namespace
