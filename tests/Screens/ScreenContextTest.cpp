#include "support/ScreenFixture.h"

#include "Screens/WhileBusy.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/GraphicButton.h"
#include "Ui/VirtualKeyboard.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pole {
namespace {

class ScreenContextTest : public ::testing::Test, public test::ScreenFixture {};

std::vector<ui::ContentDialog*> shownDialogs() {
    std::vector<ui::ContentDialog*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ui::ContentDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            shown.push_back(dialog);
        }
    }
    return shown;
}

TEST_F(ScreenContextTest, OneDialogAtATimeAndReportsWhileOneIsOpenAreLost) {
    ui::ContentDialog first(&window);
    first.setTitle("Delete record?");
    first.setCloseButtonText("Cancel");
    std::optional<ui::DialogResult> second;
    QTimer::singleShot(0, &first, [this, &first, &second] {
        EXPECT_TRUE(context.dialogOpen());
        ui::ContentDialog other(&window);
        other.setCloseButtonText("Dismiss");
        second = QCoro::waitFor(context.showDialog(&other));
        EXPECT_FALSE(other.isVisible());
        context.reportFailure("Cannot open record", "The record is gone.");
        QCoreApplication::processEvents();
        EXPECT_EQ(shownDialogs(), std::vector<ui::ContentDialog*>{&first});
        QTest::mouseClick(first.closeButton(), Qt::LeftButton);
    });
    EXPECT_EQ(QCoro::waitFor(context.showDialog(&first)), ui::DialogResult::None);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, ui::DialogResult::None);
    EXPECT_FALSE(context.dialogOpen());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownDialogs().empty());

    // A report with no dialog open is shown over the main window.
    context.reportFailure("Cannot open record", "The record is gone.");
    ASSERT_TRUE(test::waitUntil([] { return shownDialogs().size() == 1; }));
    ui::ContentDialog* report = shownDialogs().front();
    EXPECT_EQ(report->parentWidget(), &window);
    EXPECT_EQ(report->title(), "Cannot open record");
    QTest::mouseClick(report->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([this] { return !context.dialogOpen(); }));
}

TEST_F(ScreenContextTest, TextBoxDialogsGetTheirOwnKeyboardWhenItIsOn) {
    context.settings().Mode = "Handheld";
    context.frame()->layoutGrid->resize(390, 700);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "keyboard on" : "keyboard off");
        context.settings().VirtualKeyboardEnabled = on;
        ui::ContentDialog dialog(&window);
        dialog.setTitle("Inspector");
        auto* box = new QLineEdit();
        dialog.setContent(box);
        dialog.setPrimaryButtonText("Save");
        QTimer::singleShot(0, &dialog, [&dialog, box, on, this] {
            EXPECT_FALSE(context.frame()->keyboard->isShown());
            const bool rebuilt = dialog.content() != box;
            EXPECT_EQ(rebuilt, on);
            if (on) {
                QWidget* keyboard = ui::findByAccessibleName(&dialog, "On-screen keyboard");
                EXPECT_NE(keyboard, nullptr);
                if (keyboard == nullptr) keyboard = &dialog;
                EXPECT_EQ(dialog.content()->height() + keyboard->sizeHint().height(), 460);
                // Across the window at its foot (its frame too), so that the keys are
                // the window's own size.
                EXPECT_EQ(dialog.frameGeometry().left(), window.geometry().left());
                EXPECT_EQ(dialog.frameGeometry().right(), window.geometry().right());
                EXPECT_EQ(dialog.frameGeometry().bottom(), window.geometry().bottom());
            }
            QTest::mouseClick(test::button(&dialog, "Save"), Qt::LeftButton);
        });
        EXPECT_EQ(QCoro::waitFor(context.showDialog(&dialog)), ui::DialogResult::Primary);
    }
}

TEST_F(ScreenContextTest, RefusalGoesToTheStatusLineAndFailedSyncGetsAPictureDismiss) {
    ui::ContentDialog open(&window);
    QCoro::Task<ui::DialogResult> elsewhere = open.showAsync();
    EXPECT_EQ(QCoro::waitFor(context.showDialog(&open)), ui::DialogResult::None);
    EXPECT_EQ(status(), "Dialog unavailable: The dialog is already open.");
    EXPECT_FALSE(context.dialogOpen());
    open.hide();
    QCoro::waitFor(elsewhere);

    context.settings().Mode = "Handheld";
    context.reportFailure("Sync did not finish", "The server did not answer.");
    ASSERT_TRUE(test::waitUntil([] { return shownDialogs().size() == 1; }));
    ui::ContentDialog* message = shownDialogs().front();
    EXPECT_FALSE(message->closeButton()->isVisible());
    auto* dismiss = ui::findByAccessibleName<ui::GraphicButton>(message, "Dismiss");
    ASSERT_NE(dismiss, nullptr);
    EXPECT_TRUE(!dismiss->icon().isNull());
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([this] { return !context.dialogOpen() && shownDialogs().empty(); }));
}

// A flow that asks a question and fails once it is answered.
QCoro::Task<void> failAfterQuestion(screens::ScreenContext& context, bool* resumed) {
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
    dialog->setTitle("Go on?");
    dialog->setCloseButtonText("Dismiss");
    QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
    co_await shown;
    if (dialog != nullptr) dialog->deleteLater();
    *resumed = true;
    throw std::runtime_error("The drawing folder is gone.");
}

TEST_F(ScreenContextTest, WhatEscapesAStartedFlowIsLoggedAndReportedUnderItsTitle) {
    // At once, from a plain call.
    context.start("Header information", [] { throw std::runtime_error("Cannot locate application assets."); });
    EXPECT_EQ(test::dialogMessage(test::waitForDialog("Header information")), "Cannot locate application assets.");
    test::answerDialog("Header information", "Dismiss");

    // Later, when the flow resumes after its dialog: the handler has long returned.
    bool resumed = false;
    context.start("Continue to Notes", [this, &resumed] { return failAfterQuestion(context, &resumed); });
    EXPECT_FALSE(resumed);
    test::answerDialog("Go on?", "Dismiss");
    ASSERT_TRUE(test::waitUntil([&] { return resumed; }));
    EXPECT_EQ(test::dialogMessage(test::waitForDialog("Continue to Notes")), "The drawing folder is gone.");
    test::answerDialog("Continue to Notes", "Dismiss");

    // Work that succeeds says nothing.
    bool ran = false;
    context.start("Settings", [&ran] { ran = true; });
    EXPECT_TRUE(ran);
    QCoreApplication::processEvents();
    EXPECT_FALSE(context.dialogOpen());

    const std::vector<std::string> entries = test::logEntries(data.path());
    EXPECT_EQ(test::countEntries(entries, "Header information failed: Cannot locate application assets."), 1);
    EXPECT_EQ(test::countEntries(entries, "Continue to Notes failed: The drawing folder is gone."), 1);
    EXPECT_EQ(test::countEntries(entries, "Settings failed"), 0);
}

TEST_F(ScreenContextTest, AFailureWhileAnotherDialogIsOpenIsStillLogged) {
    ui::ContentDialog open(&window);
    open.setTitle("Busy");
    QCoro::Task<ui::DialogResult> shown = context.showDialog(&open);
    ASSERT_TRUE(context.dialogOpen());
    context.start("Images", [] { throw std::runtime_error("Photo slots locked."); });
    QCoreApplication::processEvents();
    EXPECT_EQ(test::openDialog("Images"), nullptr);
    EXPECT_EQ(test::countEntries(test::logEntries(data.path()), "Images failed: Photo slots locked."), 1);
    open.hide();
    QCoro::waitFor(shown);
}

TEST_F(ScreenContextTest, AScreenStartsWithTheStatusItIsGivenNotWithWhatAnotherLeft) {
    const auto showScreen = [this](const char* key, const char* section) {
        context.setScreen(key, section);
        context.leavePage();
    };
    showScreen("pole", "ENTER POLE RECORD");
    context.setStatus("Saved locally.");
    EXPECT_EQ(status(), "Saved locally.");
    showScreen("pole", "ENTER POLE RECORD");
    EXPECT_EQ(status(), "Saved locally.") << "the screen built again keeps what it was told";
    showScreen("header", "Header Info");
    EXPECT_EQ(status(), "") << "another screen does not inherit it";
    context.setStatus("Saved locally.");
    showScreen("documentation", "NOTES");
    showScreen("pole", "ENTER POLE RECORD");
    EXPECT_EQ(status(), "");
    // A flow that shows a screen and then reports is heard there.
    showScreen("home", "HOME");
    context.setStatus("Inspection saved.");
    EXPECT_EQ(status(), "Inspection saved.");
}

// A window that waits for its work to close says why on every screen, those
// without a status line too, and a screen reader is told it as an alert. Work
// that shows its own progress takes the sentence there instead.
TEST_F(ScreenContextTest, TheClosingNoticeIsSeenAndHeardOnEveryScreen) {
    const char* const sentence = "Finishing the current operation. The window closes when it is done.";
    const struct {
        const char* key;
        const char* section;
    } screens[] = {{"file", "FILE"}, {"timesheet", "TIMESHEET"}, {"home", "HOME"}, {"pole", "ENTER POLE RECORD"}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.section);
        context.setScreen(screen.key, screen.section);
        context.leavePage();
        context.noticeClosing(sentence);
        QLabel* notice = context.frame()->closingNotice;
        ASSERT_NE(notice, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(notice->isVisible());
        EXPECT_FALSE(notice->visibleRegion().isEmpty());
        EXPECT_EQ(notice->text(), sentence);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(notice);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), sentence);
        EXPECT_EQ(face->role(), QAccessible::AlertMessage);
    }

    // Work that shows its progress says it there, and only there.
    context.frame()->closingNotice->hide();
    std::vector<QString> taken;
    context.onClosingNotice([&taken](const QString& text) {
        taken.push_back(text);
        return true;
    });
    context.noticeClosing(sentence);
    EXPECT_EQ(taken, std::vector<QString>{sentence});
    EXPECT_TRUE(context.frame()->closingNotice->isHidden());
}

// A notice of the running work covers the page: the sentence is said in it,
// and in each notice of the work that follows, but not in a question.
TEST_F(ScreenContextTest, UnderANoticeOfWorkTheClosingNoticeIsSaidInIt) {
    const QString sentence = QStringLiteral("Finishing the current operation. The window closes when it is done.");
    const auto said = [&sentence](ui::ContentDialog& dialog) {
        QCoreApplication::processEvents();
        auto* alert = ui::findByAccessibleName<QLabel>(&dialog, sentence);
        if (alert == nullptr || !alert->isVisible() || alert->text() != sentence) return false;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(alert);
        return face != nullptr && face->role() == QAccessible::AlertMessage;
    };
    // Shows the dialog through the context, checks it, and closes it.
    const auto shownThrough = [this](ui::ContentDialog& dialog, const std::function<void()>& check) {
        QCoro::Task<ui::DialogResult> shown = context.showDialog(&dialog);
        ASSERT_TRUE(test::waitUntil([&] { return dialog.isVisible(); }));
        check();
        dialog.hide();
        QCoro::waitFor(shown);
    };
    context.setScreen("file", "FILE");
    ui::ContentDialog checking(&window);
    checking.setTitle("Checking VESK Server credentials");
    checking.setWorkNotice(true);
    shownThrough(checking, [&] {
        context.noticeClosing(sentence.toStdString());
        EXPECT_TRUE(said(checking));
        EXPECT_TRUE(context.frame()->closingNotice->isHidden()) << "said once, where the user reads";
    });
    ui::ContentDialog uploading(&window);
    uploading.setTitle("Uploading and verifying records");
    uploading.setWorkNotice(true);
    shownThrough(uploading, [&] { EXPECT_TRUE(said(uploading)); });
    ui::ContentDialog question(&window);
    question.setTitle("Record already exists");
    question.setPrimaryButtonText("Replace");
    shownThrough(question, [&] { EXPECT_FALSE(said(question)); });
}

TEST_F(ScreenContextTest, SavingTheCurrentRecordSaysHowItWent) {
    context.inspection() = context.database()->createInspection(std::nullopt);
    EXPECT_TRUE(context.saveInspection());
    EXPECT_EQ(status().rfind("Saved locally.", 0), 0u) << status();

    // A record that is gone: the reason on the status line, and as a message
    // where the screen hides its status line.
    ASSERT_TRUE(context.database()->deleteInspection(context.inspection().id, context.inspection().uuid));
    for (const auto& [screen, section] : {std::pair{"pole", "ENTER POLE RECORD"}, std::pair{"home", "HOME"}}) {
        SCOPED_TRACE(screen);
        context.setScreen(screen, section);
        EXPECT_FALSE(context.saveInspection());
        EXPECT_EQ(status(), "Save failed: Record no longer exists");
        QCoreApplication::processEvents();
        EXPECT_EQ(test::openDialog("Save failed") != nullptr, std::string(screen) == "home");
        test::closeDialogs();
    }

    context.setDatabase(nullptr);
    EXPECT_FALSE(context.saveInspection());
    EXPECT_EQ(status(), "Save failed: The records database is not open.");
}

TEST_F(ScreenContextTest, ANestedJobDoesNotEndTheOuterJobsBusyState) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QCoro::Task<void> outer = screens::whileBusy(context, [released] { released.wait(); });
    ASSERT_TRUE(context.busy());

    // Jobs nested in the outer one end, one of them failing: the outer job still runs.
    QCoro::Task<void> nested = screens::whileBusy(context, [] {});
    ASSERT_TRUE(test::waitUntil([&] { return nested.isReady(); }));
    EXPECT_TRUE(context.busy()) << "a finished nested job lowered the outer job's busy state";
    QCoro::Task<void> failing = screens::whileBusy(context, [] { throw std::runtime_error("Disk full."); });
    ASSERT_TRUE(test::waitUntil([&] { return failing.isReady(); }));
    EXPECT_TRUE(context.busy()) << "a failed nested job lowered the outer job's busy state";
    { const HeldFlag::Hold held = context.busy().hold(); }
    EXPECT_TRUE(context.busy());

    release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return outer.isReady(); }));
    EXPECT_FALSE(context.busy()) << "the last job to end lowers it";
}

}  // namespace
}  // namespace pole
