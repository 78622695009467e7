#include "AppTestSupport.h"

#include "App/MainWindow.h"
#include "Ui/Accessibility.h"
#include "Ui/Flyout.h"
#include "Ui/TabletRibbon.h"
#include "Ui/VirtualKeyboard.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace pole {
namespace {

// The window alone, without the data step.
class WindowContentTest : public ::testing::Test, public test::AppFixture {
protected:
    void SetUp() override {
        app = std::make_unique<App>();
        app->createMainWindow();
        app->createWindowContent();
        app->showHome();
        app->window->showMaximized();
        QCoreApplication::processEvents();
    }
};

TEST_F(WindowContentTest, ARestoredWindowReturnsTo390By844) {
    app->window->showNormal();
    QCoreApplication::processEvents();
    const ui::Rect work = app->window->workArea();
    const ui::FrameSize frame = app->window->frameSize();
    app->window->resize(500, 400);
    ASSERT_TRUE(test::waitUntil([this] { return app->window->size() != QSize(500, 400); }));
    // The client is 390:844 again, as wide as the work area's height allows.
    const int width = app->window->width();
    const int height = app->window->height();
    EXPECT_EQ(height, static_cast<int>(std::lround(width * 844.0 / 390.0)));
    EXPECT_LE(height, work.height() - frame.height);
    EXPECT_GT(height, work.height() - frame.height - 3);

    // Maximised, nothing is corrected.
    app->window->showMaximized();
    QCoreApplication::processEvents();
    const QSize maximised = app->window->size();
    // A correction would come from the event loop, after the resize that asked for it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->window->size(), maximised);
}

TEST_F(WindowContentTest, ScreenReadersMeetTheMainWindowAsAWindowWithItsTitle) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(app->window.get());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Window);
    EXPECT_EQ(face->text(QAccessible::Name), "Orlantic - HOME");
}

TEST_F(WindowContentTest, TheWindowStaysOpenWhileASyncRuns) {
    app->syncBusy = true;
    EXPECT_FALSE(app->window->close());
    EXPECT_TRUE(app->window->isVisible());
    app->context.busy = true;  // other long work does not hold the window
    app->syncBusy = false;
    EXPECT_TRUE(app->window->close());
    EXPECT_FALSE(app->window->isVisible());
}

TEST_F(WindowContentTest, ScreensAndToolsOfLaterWorkSaySo) {
    const std::pair<const char*, void (App::*)()> entries[] = {{"GPS", &App::showGpsScreen}};
    app->setSectionTitle("ENTER POLE RECORD");  // a screen that shows its status line
    for (const auto& [name, entry] : entries) {
        app->setStatus("");
        (app.get()->*entry)();
        EXPECT_EQ(app->context.frame->statusText->text(), "Not available in this version.") << name;
        EXPECT_FALSE(app->context.dialogOpen) << name;
    }
}

}  // namespace
}  // namespace pole
