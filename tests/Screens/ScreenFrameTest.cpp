#include "Screens/ScreenFrame.h"

#include "Ui/Accessibility.h"
#include "Ui/TabletRibbon.h"
#include "Ui/VirtualKeyboard.h"
#include "support/ScreenTesting.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pole {
namespace {

// The frame alone in a maximised window, as the launch places it.
class ScreenFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<screens::ScreenFrame>(&window, key);
        window.showMaximized();
        QCoreApplication::processEvents();
    }

    test::ApplicationFirst application;
    QWidget window;
    std::string key = "home";
    std::unique_ptr<screens::ScreenFrame> frame;
};

TEST_F(ScreenFrameTest, TheColumnKeepsThePortraitAndThePageItsInset) {
    struct Case {
        QSize layout;
        int column;
    };
    for (const Case& c : {Case{{1000, 844}, 390}, Case{{300, 844}, 300}, Case{{2000, 1688}, 780}}) {
        frame->layoutGrid->resize(c.layout);
        EXPECT_EQ(frame->contentColumn->maximumWidth(), c.column) << c.layout.width();
    }
    for (const char* screen : {"home", "settings", "tablet"}) {
        key = screen;
        frame->pageScroller->resize(10, 10);
        frame->pageScroller->resize(390, 600);
        EXPECT_EQ(frame->pageHost->maximumWidth(), std::string(screen) == "tablet" ? 390 : 366) << screen;
    }
}

TEST_F(ScreenFrameTest, SectionTitlesAndTheStatusLine) {
    struct Case {
        const char* section;
        const char* title;
        bool statusShown;
    };
    const Case cases[] = {
        {"Header Info", "Orlantic - HEADER", true}, {"ENTER POLE RECORD", "Orlantic - POLE INFO", true},
        {"NOTES", "Orlantic - NOTES", false},       {"IMAGES", "Orlantic - IMAGES", true},
        {"HOME", "Orlantic - HOME", false},         {"TIMESHEET - ADJUST", "Orlantic - TIMESHEET - ADJUST", false},
        {"Quorvane", "Orlantic - Quorvane", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        frame->setSectionTitle(c.section);
        EXPECT_EQ(window.windowTitle().toStdString(), c.title);
        EXPECT_EQ(frame->statusText->isVisible(), c.statusShown);
    }
}

TEST_F(ScreenFrameTest, ClearingThePageEmptiesItButKeepsTheStatus) {
    auto* layout = frame->pagePanel->layout();
    QPointer<QPushButton> tile = new QPushButton("Tile");
    layout->addWidget(tile);
    for (int i = 0; i < 40; ++i) {
        layout->addWidget(new QLabel(QString("line %1").arg(i)));
    }
    frame->statusText->setText("Saved.");
    frame->fullHeightElement = tile;
    QCoreApplication::processEvents();
    frame->pageScroller->verticalScrollBar()->setValue(200);

    // Cleared from a handler of the page itself: its button must survive the call.
    QObject::connect(tile, &QPushButton::clicked, [this] { frame->clearPage(); });
    QTest::mouseClick(tile, Qt::LeftButton);

    EXPECT_TRUE(frame->pagePanel->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(frame->pagePanel->layout()->count(), 0);
    EXPECT_EQ(frame->pageScroller->verticalScrollBar()->value(), 0);
    EXPECT_EQ(frame->statusText->text(), "Saved.");
    EXPECT_EQ(frame->fullHeightElement, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tile, nullptr);
}

TEST_F(ScreenFrameTest, TheStatusLineStaysInViewUnderALongPage) {
    key = "pole";
    window.showNormal();
    window.resize(390, 844);
    frame->setSectionTitle("ENTER POLE RECORD");
    for (int i = 0; i < 80; ++i) {
        frame->pagePanel->layout()->addWidget(new QLabel(QString("line %1").arg(i)));
    }
    frame->setStatus("Calculator unavailable: Decay reference data unavailable.");
    QCoreApplication::processEvents();
    ASSERT_GT(frame->pageScroller->verticalScrollBar()->maximum(), 0);
    for (int position : {0, frame->pageScroller->verticalScrollBar()->maximum() / 2}) {
        frame->pageScroller->verticalScrollBar()->setValue(position);
        QCoreApplication::processEvents();
        const QRect status(frame->statusText->mapTo(&window, QPoint(0, 0)), frame->statusText->size());
        EXPECT_TRUE(frame->statusText->isVisible());
        EXPECT_GT(status.height(), 0);
        EXPECT_TRUE(window.rect().contains(status)) << position;
    }
}

TEST_F(ScreenFrameTest, TheHomePageHasItsOwnPadding) {
    int left = 0, top = 0, right = 0, bottom = 0;
    key = "home";
    frame->applyScreenBackground();
    frame->contentColumn->layout()->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(QRect(left, top, right, bottom), QRect(10, 15, 24, 24));
    key = "settings";
    frame->applyScreenBackground();
    frame->contentColumn->layout()->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(QRect(left, top, right, bottom), QRect(24, 0, 0, 0));
    EXPECT_FALSE(frame->ribbon->isVisible());
}

TEST_F(ScreenFrameTest, TheKeyboardServesTheWholeContentAndHidesWhenThePageIsCleared) {
    frame->keyboard->setEnabled(true);
    auto* box = new QLineEdit();
    frame->pagePanel->layout()->addWidget(box);
    QCoreApplication::processEvents();
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(frame->keyboard->isShown());
    QTest::mouseClick(ui::findByAccessibleName<QPushButton>(frame->keyboard->root(), "W"), Qt::LeftButton);
    EXPECT_EQ(box->text(), "W");
    EXPECT_FALSE(window.grab().isNull());
    test::screenshotOf(&window, "keyboard.png");
    frame->clearPage();
    EXPECT_FALSE(frame->keyboard->isShown());
}

TEST_F(ScreenFrameTest, RibbonItemsFollowTheScreenAndSync) {
    QMenuBar* ribbon = frame->ribbon;
    auto item = [ribbon](const char* name) -> QAction* {
        for (QAction* menu : ribbon->actions()) {
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->data().toString() == name) {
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
    for (const Case& c : {Case{"home", true, false, true, true, true}, Case{"home", false, false, true, false, true},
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
