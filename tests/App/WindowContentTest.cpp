#include "AppTestSupport.h"

#include "App/MainWindow.h"
#include "Ui/Accessibility.h"
#include "Ui/Flyout.h"
#include "Ui/TabletRibbon.h"
#include "Ui/VirtualKeyboard.h"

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

// The frame alone, without the data step.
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

TEST_F(WindowContentTest, TheColumnKeepsThePortraitAndThePageItsInset) {
    struct Case {
        QSize layout;
        int column;
    };
    for (const Case& c : {Case{{1000, 844}, 390}, Case{{300, 844}, 300}, Case{{2000, 1688}, 780}}) {
        app->layoutGrid->resize(c.layout);
        EXPECT_EQ(app->contentColumn->maximumWidth(), c.column) << c.layout.width();
    }
    for (const char* key : {"home", "settings", "tablet"}) {
        app->screenKey = key;
        app->pageScroller->resize(10, 10);
        app->pageScroller->resize(390, 600);
        EXPECT_EQ(app->pageHost->maximumWidth(), std::string(key) == "tablet" ? 390 : 366) << key;
    }
}

TEST_F(WindowContentTest, SectionTitlesAndTheStatusLine) {
    struct Case {
        const char* section;
        const char* title;
        bool statusShown;
    };
    const Case cases[] = {
        {"Header Info", "Orlantic - HEADER", true},
        {"ENTER POLE RECORD", "Orlantic - POLE INFO", true},
        {"NOTES", "Orlantic - NOTES", false},
        {"IMAGES", "Orlantic - IMAGES", true},
        {"HOME", "Orlantic - HOME", false},
        {"TIMESHEET - ADJUST", "Orlantic - TIMESHEET - ADJUST", false},
        {"Quorvane", "Orlantic - Quorvane", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        app->setSectionTitle(c.section);
        EXPECT_EQ(app->window->windowTitle().toStdString(), c.title);
        EXPECT_EQ(app->statusText->isVisible(), c.statusShown);
    }
}

TEST_F(WindowContentTest, LeavingAPageEmptiesItButKeepsTheStatus) {
    auto* layout = app->pagePanel->layout();
    QPointer<QPushButton> tile = new QPushButton("Tile");
    layout->addWidget(tile);
    for (int i = 0; i < 40; ++i) {
        layout->addWidget(new QLabel(QString("line %1").arg(i)));
    }
    app->statusText->setText("Saved.");
    app->integrityFlyout = new ui::Flyout(app->window.get());
    app->integrityFlyout->showAt(tile);
    QTimer* timer = new QTimer(app->window.get());
    timer->start(7000);
    app->integrityTimer = timer;
    app->homeElement = tile;
    QCoreApplication::processEvents();
    app->pageScroller->verticalScrollBar()->setValue(200);

    // Left from a handler of the page itself: its button must survive the call.
    QObject::connect(tile, &QPushButton::clicked, [this] { app->leavePage(); });
    QTest::mouseClick(tile, Qt::LeftButton);

    EXPECT_TRUE(app->pagePanel->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(app->pagePanel->layout()->count(), 0);
    EXPECT_EQ(app->pageScroller->verticalScrollBar()->value(), 0);
    EXPECT_EQ(app->statusText->text(), "Saved.");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(app->integrityFlyout, nullptr);
    EXPECT_EQ(app->integrityTimer, nullptr);
    EXPECT_EQ(app->homeElement, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tile, nullptr);
}

TEST_F(WindowContentTest, TheHomePageHasItsOwnPadding) {
    int left = 0, top = 0, right = 0, bottom = 0;
    app->screenKey = "home";
    app->applyScreenBackground();
    app->contentColumn->layout()->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(QRect(left, top, right, bottom), QRect(10, 15, 24, 24));
    app->screenKey = "settings";
    app->applyScreenBackground();
    app->contentColumn->layout()->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(QRect(left, top, right, bottom), QRect(24, 0, 0, 0));
    EXPECT_FALSE(app->ribbon->isVisible());
}

TEST_F(WindowContentTest, TheKeyboardServesTheWholeContentAndHidesOnPageChange) {
    app->keyboard->setEnabled(true);
    auto* box = new QLineEdit();
    app->pagePanel->layout()->addWidget(box);
    QCoreApplication::processEvents();
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(app->keyboard->isShown());
    QTest::mouseClick(ui::findByAccessibleName<QPushButton>(app->keyboard->root(), "W"), Qt::LeftButton);
    EXPECT_EQ(box->text(), "W");
    EXPECT_TRUE(screenshot("keyboard.png"));
    app->leavePage();
    EXPECT_FALSE(app->keyboard->isShown());
}

TEST_F(WindowContentTest, ARestoredWindowReturnsTo390By844) {
    app->window->showNormal();
    QCoreApplication::processEvents();
    const ui::Rect work = app->window->workArea();
    const ui::FrameSize frame = app->window->frameSize();
    app->window->resize(500, 400);
    for (int waited = 0; waited < 2000 && app->window->size() == QSize(500, 400); waited += 20) {
        QTest::qWait(20);
    }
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
    QTest::qWait(50);
    EXPECT_EQ(app->window->size(), maximised);
}

TEST_F(WindowContentTest, TheWindowStaysOpenWhileASyncRuns) {
    app->syncBusy = true;
    EXPECT_FALSE(app->window->close());
    EXPECT_TRUE(app->window->isVisible());
    app->busy = true;  // other long work does not hold the window
    app->syncBusy = false;
    EXPECT_TRUE(app->window->close());
    EXPECT_FALSE(app->window->isVisible());
}

TEST_F(WindowContentTest, RibbonItemsFollowTheScreenAndSync) {
    QMenuBar* ribbon = app->ribbon;
    auto item = [ribbon](const char* key) -> QAction* {
        for (QAction* menu : ribbon->actions()) {
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->data().toString() == key) {
                    return entry;
                }
            }
        }
        return nullptr;
    };
    ASSERT_NE(item("pdf"), nullptr);
    ASSERT_NE(item("settings"), nullptr);
    struct Case {
        const char* screen;
        bool credentials;
        bool syncDisabled;
        bool syncVisible;
        bool syncEnabled;
        bool timesheetEnabled;
    };
    for (const Case& c : {Case{"home", true, false, true, true, true},
                          Case{"home", false, false, true, false, true},
                          Case{"timesheet", true, true, false, true, false}}) {
        ui::updateRibbonItems(ribbon, c.screen, c.credentials, c.syncDisabled);
        EXPECT_EQ(item("sync")->isVisible(), c.syncVisible);
        if (c.syncVisible) {  // a hidden action counts as disabled anyway
            EXPECT_EQ(item("sync")->isEnabled(), c.syncEnabled);
        }
        EXPECT_EQ(item("timesheet")->isEnabled(), c.timesheetEnabled);
        EXPECT_TRUE(item("records")->isEnabled());
    }
}

}  // namespace
}  // namespace pole
