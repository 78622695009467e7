#include "Documentation/DrawingBitmap.h"

#include "support/FailingWriter.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <stdexcept>
#include <string>

using namespace pole;
namespace fs = std::filesystem;

namespace {

QImage load(const fs::path& path) { return QImage(QString::fromStdString(path.string())); }

bool black(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); }
bool white(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

TEST(DrawingBitmap, OutlineLayerAndStrokesInsideTheCircleOnWhite) {
    test::TempDir folder;
    const fs::path target = folder / "drawing-a.bmp";
    const std::vector<DrawingStroke> strokes{
        {{{400, 300}}, 35.0f},              // a dot of the pen width
        {{{300, 700}, {450, 700}}, 20.0f},  // a line
        {{{1000, 512}}, 200.0f},            // wide, near the edge: cut by the circle
    };
    const CalculatorLayer layer{
        {{0, 0}, {0.2, 0}, {0, 0.2}},  // a triangle from the centre
        {{-0.5, -0.5}, {-0.4, -0.4}},  // two points: no area, not drawn
    };
    saveDrawingBitmap(target, strokes, layer);

    EXPECT_EQ(test::readFile(target).substr(0, 2), "BM");
    const QImage image = load(target);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1024);
    EXPECT_EQ(image.height(), 1024);

    // Outside the circle: white, even where the wide stroke would reach.
    for (const auto& [x, y] : {std::pair{0, 0}, {1023, 0}, {0, 1023}, {1023, 1023}, {1020, 512}, {60, 60}}) {
        EXPECT_TRUE(white(image, x, y)) << x << "," << y;
    }
    // The outline, 4 wide, on the circle of radius 500.
    for (const auto& [x, y] : {std::pair{12, 512}, {1011, 512}, {512, 12}, {512, 1011}}) {
        EXPECT_TRUE(black(image, x, y)) << x << "," << y;
    }
    EXPECT_TRUE(white(image, 18, 512));
    // Inside: the dot of diameter 35, the line, the wide stroke up to the outline, the triangle.
    EXPECT_TRUE(black(image, 400, 300));
    EXPECT_TRUE(black(image, 414, 300));
    EXPECT_TRUE(white(image, 420, 300));
    EXPECT_TRUE(black(image, 375, 700));
    EXPECT_TRUE(white(image, 375, 715));
    EXPECT_TRUE(black(image, 950, 512));
    EXPECT_TRUE(black(image, 1005, 512));
    EXPECT_TRUE(black(image, 530, 530));
    EXPECT_TRUE(white(image, 512 - 30, 512 - 30));  // the short "polygon"
    EXPECT_TRUE(white(image, 700, 300));
}

TEST(DrawingBitmap, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    test::TempDir folder;
    const fs::path target = folder / "drawing-b.bmp";
    test::writeFile(target, "old");
    saveDrawingBitmap(target, {{{{512, 512}}, 35.0f}}, {});
    EXPECT_TRUE(black(load(target), 512, 512));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(DrawingBitmap, IsFlushedBeforeItTakesItsNameAndTheFolderAfter) {
    test::TempDir folder;
    test::FailingWriter disk;
    saveDrawingBitmap(folder / "drawing-a.bmp", {{{{512, 512}}, 35.0f}}, {});
    const auto flushes = disk.flushes();
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].kind, FlushTarget::File);
    EXPECT_EQ(flushes[0].target.parent_path(), folder.path());
    EXPECT_NE(flushes[0].target.filename(), "drawing-a.bmp");
    EXPECT_EQ(flushes[1], (test::FailingWriter::Flush{FlushTarget::Folder, folder.path()}));
    EXPECT_EQ(disk.written(), fs::file_size(folder / "drawing-a.bmp"));
}

TEST(DrawingBitmap, BaseImageLiesBeneathTheDrawing) {
    test::TempDir folder;
    QImage base(64, 64, QImage::Format_RGB32);
    base.fill(QColor(200, 0, 0));
    ASSERT_TRUE(base.save(QString::fromStdString((folder / "base.png").string())));
    saveDrawingBitmap(folder / "calculator.bmp", {{{{512, 512}}, 35.0f}}, {}, folder / "base.png");
    const QImage image = load(folder / "calculator.bmp");
    EXPECT_EQ(image.pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(image.pixel(700, 700), qRgb(200, 0, 0));
    EXPECT_TRUE(black(image, 512, 512));
    EXPECT_TRUE(black(image, 12, 512));

    test::writeFile(folder / "broken.png", "not an image");
    EXPECT_THAT([&] { saveDrawingBitmap(folder / "x.bmp", {}, {}, folder / "broken.png"); },
                test::ThrowsWithText("Cannot read the drawing's base image."));
    EXPECT_THAT([&] { saveDrawingBitmap(folder / "y.bmp", {}, {}, folder / "missing.png"); },
                test::ThrowsWithText("Cannot read the drawing's base image."));
    EXPECT_FALSE(fs::exists(folder / "x.bmp"));
}

TEST(DrawingBitmap, UnwritableTargetsAreReportedAndLeaveNothingBehind) {
    test::TempDir folder;
    EXPECT_THAT([&] { saveDrawingBitmap(folder / "missing" / "drawing-a.bmp", {}, {}); },
                test::ThrowsWithText("Unable to save drawing bitmap"));
    fs::create_directory(folder / "drawing-a.bmp");
    test::writeFile(folder / "drawing-a.bmp" / "keep", "x");
    EXPECT_THAT([&] { saveDrawingBitmap(folder / "drawing-a.bmp", {}, {}); },
                test::ThrowsWithText("Unable to save drawing bitmap"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
