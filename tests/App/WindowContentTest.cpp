#include "AppTestSupport.h"

#include "App/MainWindow.h"
#include "FeatureUi/GpsCaptureView.h"
#include "Ui/Accessibility.h"
#include "Ui/Flyout.h"
#include "Ui/TabletRibbon.h"
#include "Ui/VirtualKeyboard.h"
#include "support/PseudoTerminal.h"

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
#include <memory>
#include <optional>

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

// A sync is never cut short: the window says why it stays, and closes once
// the run has ended.
TEST_F(WindowContentTest, TheWindowStaysOpenWhileASyncRunsAndClosesOnceItHasEnded) {
    HeldFlag::Hold running = app->pages->sync.running.hold();
    EXPECT_FALSE(app->window->close());
    EXPECT_TRUE(app->window->isVisible());
    QLabel* notice = app->context.frame()->closingNotice;
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->text(), "Finishing the current operation. The window closes when it is done.");
    EXPECT_TRUE(app->window->isVisible());
    running.release();
    EXPECT_TRUE(test::waitUntil([this] { return !app->window->isVisible(); }));
}

TEST_F(WindowContentTest, OnTheGpsScreenTheWindowClosesOnceTheReceiverHasStopped) {
    test::SerialDeviceFolder devices;
    test::PseudoTerminal receiver;                // on, and silent
    devices.link("ttyS4", receiver.slavePath());  // COM5
    app->context.inspection().id = 7;             // a stored record
    app->pages->gps.show();
    ASSERT_EQ(app->context.screenKey(), "gps");
    const std::shared_ptr<ui::GpsCaptureView> view = app->pages->gps.view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->monitor().readerActive());

    // Whether the receiver was still read when the window went.
    struct HideWatch : QObject {
        std::shared_ptr<ui::GpsCaptureView> view;
        std::optional<bool> readerActive;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide && !readerActive) readerActive = view->monitor().readerActive();
            return false;
        }
    } watch;
    watch.view = view;
    app->window->installEventFilter(&watch);

    EXPECT_FALSE(app->window->close());
    EXPECT_TRUE(app->window->isVisible());
    ASSERT_TRUE(test::waitUntil([this] { return !app->window->isVisible(); }));
    app->window->removeEventFilter(&watch);
    EXPECT_EQ(watch.readerActive, false);
    EXPECT_TRUE(app->pages->gps.allowWindowClose());  // the window it closed is not held again
    EXPECT_FALSE(app->context.busy());
    EXPECT_EQ(app->pages->gps.view(), nullptr);
}

}  // namespace
}  // namespace pole
