#include "AppTestSupport.h"

#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/GraphicButton.h"
#include "Ui/VirtualKeyboard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pole {
namespace {

// The window and its content, without the data step.
class AppDialogsTest : public ::testing::Test, public test::AppFixture {
protected:
    void SetUp() override {
        app = std::make_unique<App>();
        app->createMainWindow();
        app->createWindowContent();
        app->window->resize(390, 844);
        app->window->show();
        QCoreApplication::processEvents();
    }
};

std::vector<ui::ContentDialog*> shownDialogs() {
    std::vector<ui::ContentDialog*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ui::ContentDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            shown.push_back(dialog);
        }
    }
    return shown;
}

TEST_F(AppDialogsTest, OneDialogAtATimeAndReportsWhileOneIsOpenAreLost) {
    ui::ContentDialog first(app->window.get());
    first.setTitle("Delete record?");
    first.setCloseButtonText("Cancel");
    std::optional<ui::DialogResult> second;
    QTimer::singleShot(0, &first, [this, &first, &second] {
        EXPECT_TRUE(app->dialogOpen);
        ui::ContentDialog other(app->window.get());
        other.setCloseButtonText("Dismiss");
        second = QCoro::waitFor(app->showDialog(&other));
        EXPECT_FALSE(other.isVisible());
        app->reportFailure("Cannot open record", "The record is gone.");
        QTest::qWait(50);
        EXPECT_EQ(shownDialogs(), std::vector<ui::ContentDialog*>{&first});
        QTest::mouseClick(first.closeButton(), Qt::LeftButton);
    });
    EXPECT_EQ(QCoro::waitFor(app->showDialog(&first)), ui::DialogResult::None);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, ui::DialogResult::None);
    EXPECT_FALSE(app->dialogOpen);
    QTest::qWait(50);
    EXPECT_TRUE(shownDialogs().empty());

    // A report with no dialog open is shown over the main window.
    app->reportFailure("Cannot open record", "The record is gone.");
    ASSERT_TRUE(QTest::qWaitFor([] { return shownDialogs().size() == 1; }, 5000));
    ui::ContentDialog* report = shownDialogs().front();
    EXPECT_EQ(report->parentWidget(), app->window.get());
    EXPECT_EQ(report->title(), "Cannot open record");
    QTest::mouseClick(report->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !app->dialogOpen; }, 5000));
}

TEST_F(AppDialogsTest, TextBoxDialogsGetTheirOwnKeyboardWhenItIsOn) {
    app->settings.Mode = "Handheld";
    app->settings.VirtualKeyboardEnabled = true;
    app->layoutGrid->resize(390, 700);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "keyboard on" : "keyboard off");
        app->settings.VirtualKeyboardEnabled = on;
        ui::ContentDialog dialog(app->window.get());
        dialog.setTitle("Inspector");
        auto* box = new QLineEdit();
        dialog.setContent(box);
        dialog.setPrimaryButtonText("Save");
        QTimer::singleShot(0, &dialog, [&dialog, box, on, this] {
            EXPECT_FALSE(app->keyboard->isShown());
            const bool rebuilt = dialog.content() != box;
            EXPECT_EQ(rebuilt, on);
            if (on) {
                EXPECT_EQ(dialog.content()->height(), 460);
                EXPECT_NE(ui::findByAccessibleName<QFrame>(dialog.content(), "On-screen keyboard"), nullptr);
            }
            QTest::mouseClick(dialog.primaryButton(), Qt::LeftButton);
        });
        EXPECT_EQ(QCoro::waitFor(app->showDialog(&dialog)), ui::DialogResult::Primary);
    }
}

TEST_F(AppDialogsTest, RefusalGoesToTheStatusLineAndFailedSyncGetsAPictureDismiss) {
    ui::ContentDialog open(app->window.get());
    QCoro::Task<ui::DialogResult> elsewhere = open.showAsync();
    EXPECT_EQ(QCoro::waitFor(app->showDialog(&open)), ui::DialogResult::None);
    EXPECT_EQ(app->statusText->text(), "Dialog unavailable: The dialog is already open.");
    EXPECT_FALSE(app->dialogOpen);
    open.hide();
    QCoro::waitFor(elsewhere);

    app->settings.Mode = "Handheld";
    app->reportFailure("Sync did not finish", "The server did not answer.");
    ASSERT_TRUE(QTest::qWaitFor([] { return shownDialogs().size() == 1; }, 5000));
    ui::ContentDialog* message = shownDialogs().front();
    EXPECT_FALSE(message->closeButton()->isVisible());
    auto* dismiss = ui::findByAccessibleName<ui::GraphicButton>(message, "Dismiss");
    ASSERT_NE(dismiss, nullptr);
    EXPECT_TRUE(dismiss->hasPicture());
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !app->dialogOpen && shownDialogs().empty(); }, 5000));
}

}  // namespace
}  // namespace pole
