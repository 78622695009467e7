/*
 * Runs a flow that holds a notice open while pool work is pending, and checks both outcomes: work
 * outlasting the delay brings the notice up, quick work never does. The test decides when the work
 * may end through an atomic flag shared with the worker. The gate records that a dialog came, and
 * the fixture's flag tells whether one is up now.
 */
#include "Ui/ProgressNotice.h"

#include "Screenshots.h"
#include "Ui/Background.h"
#include "UiTestApplication.h"
#include "support/Wait.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace pole::ui {
namespace {

using namespace std::chrono_literals;

class ProgressNoticeTest : public ::testing::Test {
protected:
    void SetUp() override { test::uiApplication(); }

    // Shows dialogs as the application's gate does: one at a time; notes that one came.
    ShowDialog gate() {
        return [this](ContentDialog* dialog) {
            // Never cleared, so it still tells after the notice has closed that one came; showing
            // covers only the time a dialog is up.
            appeared = true;
            return showDialogGated(dialog, showing, {});
        };
    }
    static ContentDialog* notice() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<ContentDialog*>(widget);
            // The title must equal the one underNotice passes, or the notice is not found.
            if (dialog != nullptr && dialog->isOpen() && dialog->title() == "Saving timesheet") return dialog;
        }
        return nullptr;
    }

    // Runs work on the thread pool under a notice with that delay, as a flow does.
    QCoro::Task<int> underNotice(std::chrono::milliseconds delay, std::atomic<bool>& release) {
        ProgressNotice shown(nullptr, gate(), "Saving timesheet", "/home/dana/Timesheet.pdf", delay);
        QCoro::Task<int> work = runInBackground([&release] {
            while (!release) std::this_thread::yield();
            return 3;
        });
        const int pages = co_await work;
        // Awaited before the result is returned, so that once the caller has its 3 the notice is
        // closed and showing is free.
        QCoro::Task<void> closing = shown.close();
        co_await closing;
        co_return pages;
    }

    HeldFlag showing;
    bool appeared = false;
};

TEST_F(ProgressNoticeTest, LongWorkShowsTheNoticeUntilItEnds) {
    std::atomic<bool> release = false;
    QCoro::Task<int> flow = underNotice(0ms, release);
    ASSERT_TRUE(test::waitUntil([] { return notice() != nullptr; }));
    ContentDialog* open = notice();
    auto* bar = open->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->accessibleName(), "Saving timesheet");
    for (QPushButton* button : open->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isVisible()) << "no buttons";
    }
    test::screenshot(*open, "progress-notice", 320);
    EXPECT_TRUE(showing) << "the notice counts as the open dialog";

    release = true;
    EXPECT_EQ(QCoro::waitFor(flow), 3);
    EXPECT_TRUE(appeared);
    EXPECT_EQ(notice(), nullptr);
    EXPECT_FALSE(showing) << "the next dialog may follow at once";
}

TEST_F(ProgressNoticeTest, QuickWorkShowsNothing) {
    std::atomic<bool> release = true;
    // The work may end at once and the delay is an hour, so the outcome does not hang on the
    // machine's speed.
    EXPECT_EQ(QCoro::waitFor(underNotice(1h, release)), 3);
    EXPECT_FALSE(appeared);
    EXPECT_FALSE(showing);
}

}  // namespace
}  // namespace pole::ui
