#include "FeatureUi/DrawingCanvas.h"
#include "Ui/UiTestApplication.h"

#include <QAccessible>
#include <QImage>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

class DrawingCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::uiApplication();
        model = std::make_shared<DrawingModel>(
            "", [this](const std::string& text) { reports.push_back(text); }, CalculatorLayer{});
    }

    std::vector<std::string> reports;
    std::shared_ptr<DrawingModel> model;
};

TEST_F(DrawingCanvasTest, MouseStrokesArriveInCanvasUnitsOfTheScaledCanvas) {
    Drawing canvas(model);
    canvas.resize(256, 256);  // a quarter of the canvas: one pixel is four units
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));

    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(128, 128));
    QTest::mouseMove(&canvas, QPoint(128, 53));
    QTest::mouseMove(&canvas, QPoint(128, 0));  // leaves through (512, 12)
    QTest::mouseMove(&canvas, QPoint(-4, -4));  // (a null point would mean the centre)
    QTest::mouseMove(&canvas, QPoint(-4, 128));
    QTest::mouseMove(&canvas, QPoint(78, 128));  // back in through (12, 512)
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(78, 128));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "35|512,512 512,212 512,12 ;35|12,512 312,512 ;");

    // A right click draws nothing; a press outside the circle neither.
    QTest::mouseClick(&canvas, Qt::RightButton, {}, QPoint(128, 128));
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(reports.size(), 1u);

    // The larger brush, and a tap shown as a dot of the pen width.
    canvas.setBrushWidth(70);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(100, 75));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], "35|512,512 512,212 512,12 ;35|12,512 312,512 ;70|400,300 ;");

    const QImage shown = canvas.grab().toImage();
    EXPECT_EQ(shown.pixelColor(100, 75), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(100 + 6, 75), QColor(Qt::black));  // 70 units across: about 8 pixels either side
    EXPECT_EQ(shown.pixelColor(100 + 12, 75), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::white));
}

TEST_F(DrawingCanvasTest, ASecondFingerIsIgnoredWhileTheFirstDraws) {
    Drawing canvas(model);
    canvas.resize(1024, 1024);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* screen = device.get();

    QTest::touchEvent(&canvas, screen).press(0, QPoint(500, 500));
    QTest::touchEvent(&canvas, screen).stationary(0).press(1, QPoint(600, 600));
    QTest::touchEvent(&canvas, screen).move(0, QPoint(520, 500)).move(1, QPoint(650, 650));
    QTest::touchEvent(&canvas, screen).stationary(0).release(1, QPoint(650, 650));
    QTest::touchEvent(&canvas, screen).release(0, QPoint(540, 500));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "35|500,500 520,500 540,500 ;");
}

TEST_F(DrawingCanvasTest, ScreenReadersKnowItAsACanvas) {
    Drawing canvas(model);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Canvas);
    EXPECT_EQ(face->text(QAccessible::Name), "Decay diagram");
}

TEST_F(DrawingCanvasTest, TheModelOutlivesItsWidget) {
    {
        Drawing canvas(model);
        canvas.resize(1024, 1024);
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(400, 300));
    }
    EXPECT_EQ(model->text(), "35|400,300 ;");
    model->clear();  // no widget left to repaint
    EXPECT_EQ(reports.back(), "");

    Drawing again(model);
    EXPECT_EQ(&again.model(), model.get());
}

}  // namespace
}  // namespace pole::ui
