/*
 * Drives the modal dialogs through real event loops: one dialog at a time behind a gate, message
 * and confirmation dialogs, a keyboard inside a dialog, and the window underneath. The gate tests
 * hand a ContentDialog and a callback to throughGate; the callback runs inside the loop that waits
 * for the result, checks the open dialog and closes it, which ends the wait. A HeldFlag passed to
 * successive gate calls is what makes a second call fail while the first is still open. Helpers
 * build a standard delete confirmation and list the dialogs on screen, while other tests call
 * showAsync or show directly to get past the gate.
 */
#include "Screenshots.h"
#include "Ui/Accessibility.h"
#include "Ui/DialogGate.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/MessageDialogs.h"
#include "Ui/Panel.h"
#include "Ui/Style.h"
#include "Ui/VirtualKeyboard.h"
#include "UiTestApplication.h"
#include "support/GridCells.h"
#include "support/TempDir.h"
#include "support/Wait.h"
#include "support/WindowSystem.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

class DialogsTest : public ::testing::Test {
protected:
    // Widgets can only be constructed once an application object exists, so it is requested before
    // any test body runs.
    void SetUp() override { test::uiApplication(); }
};

// The assets folder is a sibling of the test data directory, hence the step up before the name is
// appended.
std::filesystem::path asset(const char* name) { return test::testDataPath("../assets") / name; }

// Every content dialog on screen.
std::vector<ContentDialog*> shownDialogs() {
    std::vector<ContentDialog*> shown;
    // The list of top-level widgets includes hidden ones, such as a dialog that is built but not
    // yet shown, so visibility has to be tested as well as type.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ContentDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            shown.push_back(dialog);
        }
    }
    return shown;
}

// Runs the dialog through the gate; act runs once it is open.
template <typename Act>
DialogResult throughGate(ContentDialog& dialog, HeldFlag& showing, DialogGateContext context, Act act) {
    // A zero timer fires only when an event loop runs, which here is the one inside waitFor below,
    // so act finds the dialog already open. The dialog is also the timer's context object, which
    // drops the callback if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
    // Blocks until the dialog closes, so act has to close it; otherwise this call does not return.
    return QCoro::waitFor(showDialogGated(&dialog, showing, std::move(context)));
}

TEST_F(DialogsTest, GateShowsOneDialogAtATime) {
    HeldFlag showing;
    ContentDialog first;
    first.setTitle("First");
    first.setCloseButtonText("Dismiss");
    ContentDialog second;
    second.setTitle("Second");
    second.setCloseButtonText("Dismiss");

    // Stays empty if the callback never runs, which a plain DialogResult could not tell apart from
    // a refusal, since that is also None.
    std::optional<DialogResult> refused;
    const DialogResult result = throughGate(first, showing, {}, [&](ContentDialog& open) {
        EXPECT_TRUE(showing);
        // This wait is nested inside the first dialog's wait. It returns at once because the gate
        // sees the flag held and refuses, leaving nothing to wait for.
        refused = QCoro::waitFor(showDialogGated(&second, showing, {}));
        EXPECT_FALSE(second.isVisible());
        EXPECT_TRUE(open.isVisible()) << "the open dialog is not disturbed";
        EXPECT_TRUE(showing);
        QTest::mouseClick(open.closeButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, DialogResult::None);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, DialogResult::None);
    EXPECT_FALSE(showing);

    bool secondShown = false;
    // Reuses the same flag, so a refusal or a close that left it held would keep this dialog from
    // showing.
    throughGate(second, showing, {}, [&secondShown](ContentDialog& open) {
        secondShown = open.isVisible();
        open.hide();
    });
    EXPECT_TRUE(secondShown) << "after the first closed, the next one shows";
}

TEST_F(DialogsTest, ReportFailureWhileADialogIsOpenShowsNothing) {
    HeldFlag showing;
    // The flag is captured by reference, so it has to outlive every report still passing through
    // this gate.
    ShowDialog gate = [&showing](ContentDialog* dialog) { return showDialogGated(dialog, showing, {}); };
    ContentDialog open;
    open.setCloseButtonText("Dismiss");
    throughGate(open, showing, {}, [&gate](ContentDialog& d) {
        reportFailure(nullptr, "Cannot open record", "The record is gone.", true, gate);
        // The report is not awaited here, so pending events are run first; a dialog that was
        // merely late would otherwise be missed by the count.
        ASSERT_TRUE(test::settle());
        EXPECT_EQ(shownDialogs(), std::vector<ContentDialog*>{&d});
        d.hide();
    });
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(shownDialogs().empty()) << "the lost report does not come back later";

    // With no dialog open the same report is shown, closed by "Dismiss".
    reportFailure(nullptr, "Cannot open record", "The record is gone.", true, gate);
    // The report opens from the event loop and not necessarily within the call, so the test polls
    // for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([] { return shownDialogs().size() == 1; }, 5000));
    ContentDialog* report = shownDialogs().front();
    EXPECT_EQ(report->title(), "Cannot open record");
    EXPECT_NE(findByAccessibleName<QLabel>(report, "The record is gone."), nullptr);
    QTest::mouseClick(report->closeButton(), Qt::LeftButton);
    // Waits for the flag as well as the window: the gate still refers to this function's local
    // flag until its call has finished.
    EXPECT_TRUE(QTest::qWaitFor([&showing] { return !showing && shownDialogs().empty(); }, 5000));
}

TEST_F(DialogsTest, ShowMessageWaitsForTheDialogAndPassesOnFailures) {
    HeldFlag showing;
    bool closedBeforeReturn = false;
    ShowDialog gate = [&showing](ContentDialog* dialog) {
        // The click is queued before the dialog is shown, because showMessage does not finish
        // until someone closes it.
        QTimer::singleShot(0, dialog, [dialog] {
            EXPECT_EQ(dialog->closeButton()->text(), "Dismiss");
            dialog->closeButton()->click();
        });
        return showDialogGated(dialog, showing, {});
    };
    QCoro::waitFor(showMessage(nullptr, "Settings were not saved", "Disk full", false, gate));
    // Read straight after the wait, with no events run in between, so a showMessage that finished
    // ahead of its dialog would be caught.
    closedBeforeReturn = shownDialogs().empty();
    EXPECT_TRUE(closedBeforeReturn);

    ShowDialog failing = [](ContentDialog*) -> QCoro::Task<DialogResult> {
        throw std::runtime_error("No window.");
        // Never reached, but its presence makes the lambda a coroutine: the exception is then
        // stored in the task and rethrown at co_await, not thrown from the call itself.
        co_return DialogResult::None;
    };
    // waitFor cannot carry an exception out, so a coroutine catches it.
    auto failure = [](ShowDialog show) -> QCoro::Task<std::string> {
        // The callable is taken by value so that it lives in the coroutine's own frame for as long
        // as the coroutine is suspended.
        try {
            QCoro::Task<void> shown = showMessage(nullptr, "Title", "Text", false, std::move(show));
            co_await shown;
        } catch (const std::runtime_error& error) {
            co_return error.what();
        }
        // Reached only when nothing was thrown; the text then makes the comparison below fail
        // readably.
        co_return "no failure";
    };
    EXPECT_EQ(QCoro::waitFor(failure(failing)), "No window.");
}

TEST_F(DialogsTest, MessageDialogUsesAPictureDismissOnlyForAFailedSyncOnAHandheld) {
    struct Case {
        const char* title;
        bool handheld;
        bool picture;
    };
    // The picture needs both the exact title and the handheld flag. Title matching is case
    // sensitive: the third and fourth rows differ from the first only in capitals and expect the
    // ordinary button.
    const Case cases[] = {
        {"Sync did not finish", true, true},  {"Sync did not finish", false, false},
        {"sync did not finish", true, false}, {"Sync Did Not Finish", true, false},
        {"Cannot open record", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.handheld ? " handheld" : " desktop"));
        // Made without a parent, so the unique_ptr is the sole owner.
        std::unique_ptr<ContentDialog> dialog(makeMessageDialog(nullptr, c.title, "Line one\nLine two", c.handheld));
        EXPECT_EQ(dialog->title(), c.title);
        auto* picture = findByAccessibleName<GraphicButton>(dialog.get(), "Dismiss");
        EXPECT_EQ(picture != nullptr, c.picture);
        // isVisibleTo tells whether the button would show if the dialog were shown, so it works on
        // a dialog that is still hidden.
        EXPECT_EQ(dialog->closeButton()->isVisibleTo(dialog.get()), !c.picture);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // Besides the close button and the picture, no other button may be offered to the
            // user.
            if (button != dialog->closeButton() && button != picture) {
                EXPECT_FALSE(button->isVisibleTo(dialog.get())) << button->accessibleName().toStdString();
            }
        }
        auto* text = findByAccessibleName<QLabel>(dialog.get(), "Line one\nLine two");
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->wordWrap());
        // With plain text, angle brackets in an error message appear as written and are not read
        // as markup.
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        if (c.picture) {
            // Below the text, and it closes the dialog.
            dialog->show();
            // Picture and text may have different parents, so both positions are mapped to the
            // dialog before they are compared. The dialog is shown first so that its layout has
            // placed them.
            EXPECT_GT(picture->mapTo(dialog.get(), QPoint()).y(), text->mapTo(dialog.get(), QPoint()).y());
            EXPECT_EQ(picture->iconFile(), defaultDismissIcon());
            // Queued ahead of the wait, which lasts until this click closes the dialog. The
            // picture gives the same result as an ordinary dismissal, None.
            QTimer::singleShot(0, picture, [picture] { QTest::mouseClick(picture, Qt::LeftButton); });
            EXPECT_EQ(QCoro::waitFor(dialog->showAsync()), DialogResult::None);
            EXPECT_FALSE(dialog->isVisible());
        }
    }
    std::unique_ptr<ContentDialog> empty(makeMessageDialog(nullptr, "Notice", "", true));
    EXPECT_EQ(empty->title(), "Notice");
    // An empty message still produces a label as the content, not a null pointer.
    auto* text = qobject_cast<QLabel*>(empty->content());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().isEmpty());
}

// What one confirmation test needs to keep. The panel pointer does not own; it is to be used only
// while the dialog lives. The flag is shared, so it can be read after the dialog has closed.
struct Confirmation {
    std::unique_ptr<ContentDialog> dialog;
    QWidget* panel = nullptr;
    std::shared_ptr<bool> confirmed;
};

// Builds a fresh delete confirmation whose panel holds the text first, so that the pictures added
// by graphicalConfirmation follow it. An empty dismissIcon path selects the default dismiss
// picture.
Confirmation deleteConfirmation(const std::filesystem::path& dismissIcon) {
    Confirmation c;
    c.dialog = std::make_unique<ContentDialog>();
    c.dialog->setTitle("Delete record?");
    c.dialog->setPrimaryButtonText("Delete");
    c.dialog->setCloseButtonText("Cancel");
    c.panel = new QWidget();
    auto* text = new QLabel(
        "Pole 1234 (inspected 2024-05-02) will be deleted with its photos "
        "and drawing. This cannot be undone.");
    text->setWordWrap(true);
    appendToPanel(c.panel, text);
    c.confirmed = graphicalConfirmation(c.dialog.get(), c.panel, asset("icons/handheld/optimized/delete record.png"),
                                        "Confirm delete", dismissIcon);
    return c;
}

TEST_F(DialogsTest, ConfirmationFlagIsTrueOnlyAfterContinue) {
    struct Case {
        const char* name;
        std::function<void(ContentDialog&)> act;
        bool confirmed;
    };
    // Four ways to end the dialog, of which only the confirming picture may set the flag. Escape
    // and a hide from code must count as a refusal, or a record could be deleted without consent.
    const Case cases[] = {
        {"continue",
         [](ContentDialog& d) {
             QTest::mouseClick(findByAccessibleName<GraphicButton>(&d, "Confirm delete"), Qt::LeftButton);
         },
         true},
        {"dismiss",
         [](ContentDialog& d) {
             QTest::mouseClick(findByAccessibleName<GraphicButton>(&d, "Dismiss without continuing"), Qt::LeftButton);
         },
         false},
        {"escape", [](ContentDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"hidden from outside", [](ContentDialog& d) { d.hide(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a flag set by one way of closing cannot carry over to the
        // next.
        Confirmation confirmation = deleteConfirmation({});
        EXPECT_FALSE(*confirmation.confirmed);
        HeldFlag showing;
        // The gate's result is ignored because the answer is carried by the shared flag.
        throughGate(*confirmation.dialog, showing, {}, c.act);
        EXPECT_FALSE(confirmation.dialog->isVisible());
        EXPECT_EQ(*confirmation.confirmed, c.confirmed);
    }
}

TEST_F(DialogsTest, ConfirmationReplacesTheButtonsWithTwoPictures) {
    Confirmation standard = deleteConfirmation({});
    ContentDialog& dialog = *standard.dialog;
    auto* del = findByAccessibleName<QPushButton>(&dialog, "Delete");
    // Either outcome is accepted: the text button may be gone altogether or exist but stay hidden.
    EXPECT_TRUE(del == nullptr || !del->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.closeButton()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.content(), standard.panel);
    const QList<QWidget*> children = panelChildren(standard.panel);
    ASSERT_EQ(children.size(), 2);
    auto* row = qobject_cast<Grid*>(children.back());
    ASSERT_NE(row, nullptr) << "the pictures come last";
    auto* proceed = findByAccessibleName<GraphicButton>(&dialog, "Confirm delete");
    auto* dismiss = findByAccessibleName<GraphicButton>(&dialog, "Dismiss without continuing");
    ASSERT_NE(proceed, nullptr);
    ASSERT_NE(dismiss, nullptr);
    // The cell pair is row, then column: both pictures are in row 0, confirming at column 0 and
    // dismissing at column 1.
    EXPECT_EQ(test::gridCellOf(row, proceed), (std::pair{0, 0}));
    EXPECT_EQ(test::gridCellOf(row, dismiss), (std::pair{0, 1}));
    // Two columns of equal weight share the width.
    auto* layout = qobject_cast<QGridLayout*>(row->layout());
    ASSERT_NE(layout, nullptr);
    // Two stretches of zero would also be equal yet give neither column a weight, so one is first
    // required to be positive.
    EXPECT_GT(layout->columnStretch(0), 0);
    EXPECT_EQ(layout->columnStretch(0), layout->columnStretch(1));
    EXPECT_EQ(row->columnSpacing(), 8);
    EXPECT_EQ(dismiss->iconFile(), defaultDismissIcon());
    EXPECT_TRUE(!dismiss->icon().isNull()) << "dismiss.png beside the program";
    EXPECT_TRUE(!proceed->icon().isNull());

    Confirmation own = deleteConfirmation(asset("icons/handheld/optimized/cancel button.png"));
    EXPECT_EQ(findByAccessibleName<GraphicButton>(own.dialog.get(), "Dismiss without continuing")->iconFile(),
              asset("icons/handheld/optimized/cancel button.png"));
}

TEST_F(DialogsTest, ConfirmationScreenshot) {
    Confirmation confirmation = deleteConfirmation({});
    ContentDialog& dialog = *confirmation.dialog;
    dialog.setStyleSheet(applicationStyleSheet());
    // Ten pixels is far too low for the content, so the height check of 150 below passes only if
    // the layout makes the dialog grow.
    dialog.resize(390, 10);
    dialog.show();
    const QImage image = test::screenshot(dialog, "confirmation-dialog");
    EXPECT_FALSE(image.isNull());
    EXPECT_GE(image.height(), 150);
}

TEST_F(DialogsTest, DialogWithATextBoxGetsAKeyboardOfItsOwn) {
    // The height follows the window but is no fixed share of it: 540 of 844 is about 64 percent,
    // 460 of 700 about 66 and 240 of 400 exactly 60. The middle pair is used again below.
    EXPECT_EQ(dialogKeyboardHeight(844), 540);
    EXPECT_EQ(dialogKeyboardHeight(700), 460);
    EXPECT_EQ(dialogKeyboardHeight(400), 240);

    // The main window's keyboard, shown for a box of the page.
    VirtualKeyboard windowKeyboard(asset("keyboard-dismiss.svg"));
    QLineEdit pageBox;
    windowKeyboard.activate(&pageBox, true);
    // Without this, finding the window's keyboard hidden later would prove nothing.
    ASSERT_TRUE(windowKeyboard.isShown());

    ContentDialog dialog;
    dialog.setTitle("Inspector");
    dialog.setPrimaryButtonText("Save");
    // The box sits two levels down, inside a frame, so the gate has to search all of the content
    // and not just its direct children to find it.
    auto* content = new QWidget();
    auto* frame = new QFrame(content);
    (new QVBoxLayout(content))->addWidget(frame);
    auto* name = new QLineEdit(frame);
    name->setAccessibleName("Inspector name");
    (new QVBoxLayout(frame))->addWidget(name);
    dialog.setContent(content);

    HeldFlag showing;
    DialogGateContext context;
    context.windowKeyboard = &windowKeyboard;
    context.dialogKeyboard = true;
    context.windowContentHeight = 700;
    context.keyboardDismissIcon = asset("keyboard-dismiss.svg");
    // A QPointer turns null when its widget is destroyed, which lets the test see after the call
    // that the keyboard is gone.
    QPointer<QWidget> dialogKeyboard;
    throughGate(dialog, showing, context, [&](ContentDialog& d) {
        // Hides the dialog on every way out of the callback. A failed ASSERT returns early, and
        // without this the wait in throughGate would go on with the dialog still open.
        struct Closing {
            ContentDialog& dialog;
            ~Closing() { dialog.hide(); }
        } closing{d};
        EXPECT_FALSE(windowKeyboard.isShown());
        auto* scroller = qobject_cast<QScrollArea*>(d.content());
        ASSERT_NE(scroller, nullptr) << "the content scrolls";
        // The gate has wrapped the original content, so content() now returns the scroller and the
        // widget set above is found inside it.
        EXPECT_EQ(scroller->widget(), content);
        EXPECT_EQ(scroller->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        dialogKeyboard = findByAccessibleName(&d, "On-screen keyboard");
        ASSERT_NE(dialogKeyboard, nullptr);
        EXPECT_TRUE(dialogKeyboard->isHidden());
        // Tapping the box brings the dialog's keyboard, which types into it.
        QTest::mouseClick(name, Qt::LeftButton);
        EXPECT_FALSE(dialogKeyboard->isHidden());
        // Showing the keyboard only requests a new layout; the events must run before heights and
        // positions are measured.
        QCoreApplication::processEvents();
        // Scroller and keyboard share the content height of a dialog with a keyboard.
        EXPECT_EQ(scroller->height() + dialogKeyboard->height(), 460);
        // Both mapped to the dialog: the keyboard's top edge must not lie above the scroller's
        // bottom edge, so neither covers the other.
        EXPECT_GE(dialogKeyboard->mapTo(&d, QPoint()).y(), scroller->mapTo(&d, QPoint()).y() + scroller->height());
        EXPECT_EQ(dialogKeyboard->width(), d.width()) << "edge to edge";
        QTest::mouseClick(findByAccessibleName<QPushButton>(dialogKeyboard, "Q"), Qt::LeftButton);
        EXPECT_EQ(name->text(), "Q");
    });
    EXPECT_EQ(dialogKeyboard, nullptr) << "the dialog's keyboard goes with the call";
    EXPECT_FALSE(windowKeyboard.isShown()) << "not brought back";
    EXPECT_EQ(qobject_cast<QScrollArea*>(dialog.content())->widget(), content) << "the rebuilt content stays rebuilt";
}

TEST_F(DialogsTest, ADialogLiesInsideItsWindowWrappingItsText) {
    QWidget window;
    window.setGeometry(60, 50, 390, 844);
    window.show();
    const QString sentence = QStringLiteral(
        "Only location, pole number, vintage, preservative, original circumference, species, class, and height "
        "will be copied. ");
    struct Case {
        const char* name;
        QString title;
        QString message;
    };
    // Three kinds of pressure on the size: a title and text too wide for 390 pixels, a note that
    // needs little room, and eight repeated sentences that need height.
    for (const Case& c : {Case{"a question wider than the window", "Overwrite pole identification and characteristics?",
                               sentence + sentence},
                          Case{"a short note", "Copy previous", "No previous record exists."},
                          Case{"a long list", "Required fields and validation", sentence.repeated(8)}}) {
        SCOPED_TRACE(c.name);
        // The window is the parent as well, but the unique_ptr destroys the dialog first, and a
        // destroyed child leaves its parent's list, so it is not deleted twice.
        std::unique_ptr<ContentDialog> dialog(makeMessageDialog(&window, c.title, c.message, false));
        HeldFlag showing;
        throughGate(*dialog, showing, {}, [&](ContentDialog& d) {
            struct Closing {
                ContentDialog& dialog;
                ~Closing() { dialog.hide(); }
            } closing{d};
            QCoreApplication::processEvents();
            // frameGeometry includes any window frame, so the dialog's border and title bar have
            // to fit too.
            EXPECT_TRUE(window.geometry().contains(d.frameGeometry()))
                << d.frameGeometry().x() << "," << d.frameGeometry().y() << " " << d.frameGeometry().width() << "x"
                << d.frameGeometry().height();
            for (QLabel* label : d.findChildren<QLabel*>()) {
                // A label lower than its text needs at the present width would lose its last
                // lines.
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "wrapped, not cut";
            }
            // Content that grows while shown keeps the dialog inside.
            QLabel* text = d.findChildren<QLabel*>().back();
            text->setText(text->text() + text->text());
            // The new size is settled over several rounds of events, so the condition is polled
            // and not read once.
            ASSERT_TRUE(test::waitUntil([&] {
                return window.geometry().contains(d.frameGeometry()) &&
                       text->height() >= text->heightForWidth(text->width());
            }));
        });
    }
}

// Under a question or a notice of work the window takes none of the user's
// input. The window manager's request to close the window (dropped by Qt for a
// window a modal one blocks) stays refused under a question, but reaches the
// window under a notice, which says it in its alert line; a window activated
// under a notice hands the focus back to it.
TEST_F(DialogsTest, UnderANoticeOfWorkTheWindowTakesNoInputYetHearsItsCloseRequest) {
    // Counts what reaches the window. Close requests are ignored after counting, so the window is
    // still open for the next round.
    struct Window : QWidget {
        int closeRequests = 0;
        int activations = 0;
        void closeEvent(QCloseEvent* event) override {
            ++closeRequests;
            event->ignore();
        }
        void changeEvent(QEvent* event) override {
            // The same event arrives when activation is lost, so only the change that leaves this
            // window active is counted.
            if (event->type() == QEvent::ActivationChange && isActiveWindow()) ++activations;
            QWidget::changeEvent(event);
        }
    } window;
    window.setGeometry(60, 50, 390, 844);
    auto* button = new QPushButton(QStringLiteral("Back to Home"), &window);
    button->setGeometry(20, 20, 200, 60);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A tap and the space bar, through the window system as a user's come.
    const auto press = [&] {
        clicks = 0;
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        // Focus is set by hand, so that a space bar without effect under a dialog is due to the
        // block and not to focus being elsewhere.
        button->setFocus();
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        return clicks;
    };
    // One click from the tap and one from the space bar. This baseline shows that a later 0 comes
    // from the dialog.
    ASSERT_EQ(press(), 2);

    for (const bool notice : {false, true}) {
        SCOPED_TRACE(notice ? "a notice of work" : "a question");
        ContentDialog dialog(&window);
        if (notice) {
            dialog.setTitle(QStringLiteral("Saving timesheet"));
            dialog.setWorkNotice(true);
        } else {
            dialog.setTitle(QStringLiteral("Delete record?"));
            dialog.setPrimaryButtonText(QStringLiteral("Delete"));
            dialog.setCloseButtonText(QStringLiteral("Cancel"));
        }
        // The task is kept and awaited after the dialog is hidden, so the coroutine has finished
        // before the dialog goes out of scope at the end of the round.
        QCoro::Task<DialogResult> shown = dialog.showAsync();
        ASSERT_TRUE(test::waitUntil([&] { return dialog.isVisible(); }));
        EXPECT_EQ(ContentDialog::openWorkNotice(&window), notice ? &dialog : nullptr);

        EXPECT_EQ(press(), 0);
        // Opening the dialog may itself have changed the activation, so the counters start again
        // from zero here.
        window.closeRequests = 0;
        window.activations = 0;
        test::closeFromTheWindowManager(&window);
        EXPECT_EQ(window.closeRequests, notice ? 1 : 0);
        if (notice) {
            const QString sentence = QStringLiteral("Finishing the current operation.");
            dialog.showAlert(sentence);
            auto* alert = findByAccessibleName<QLabel>(&dialog, sentence);
            ASSERT_NE(alert, nullptr);
            QCoreApplication::processEvents();
            EXPECT_TRUE(alert->isVisible());
            EXPECT_EQ(alert->text(), sentence);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(alert);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->role(), QAccessible::AlertMessage);
            test::screenshot(dialog, "work-notice-alert", 320);

            window.activateWindow();
            // Both halves are needed: the count shows that the window really became active, the
            // second that the dialog then got the focus back. The second alone would also hold if
            // the focus had never moved.
            EXPECT_TRUE(
                test::waitUntil([&] { return window.activations > 0 && QApplication::activeWindow() == &dialog; }));
        }
        dialog.hide();
        QCoro::waitFor(shown);
        EXPECT_EQ(press(), 2) << "the window takes input again";
    }
}

TEST_F(DialogsTest, DialogKeepsItsContentWithoutKeyboardOrTextBox) {
    struct Case {
        const char* name;
        bool keyboardOn;
        bool textBox;
    };
    // Each row lacks one of the two conditions for a dialog keyboard, so either one missing must
    // leave the content untouched and unwrapped.
    for (const Case c : {Case{"keyboard off", false, true}, Case{"no text box", true, false}}) {
        SCOPED_TRACE(c.name);
        ContentDialog dialog;
        // The casts give both branches of the conditional one common type, which two unrelated
        // widget pointers do not have.
        QWidget* content =
            c.textBox ? static_cast<QWidget*>(new QLineEdit()) : static_cast<QWidget*>(new QLabel("Saved."));
        dialog.setContent(content);
        HeldFlag showing;
        DialogGateContext context;
        context.dialogKeyboard = c.keyboardOn;
        context.windowContentHeight = 844;
        throughGate(dialog, showing, context, [content](ContentDialog& d) {
            EXPECT_EQ(d.content(), content);
            EXPECT_EQ(findByAccessibleName<QFrame>(&d, "On-screen keyboard"), nullptr);
            d.hide();
        });
    }
}

TEST_F(DialogsTest, RefusedDialogIsReportedInTheStatusLine) {
    ContentDialog shownElsewhere;
    shownElsewhere.setCloseButtonText("Dismiss");
    // Shown directly and not through the gate, so the flag below is free and the refusal has to
    // come from the dialog being open already.
    QCoro::Task<DialogResult> elsewhere = shownElsewhere.showAsync();
    ASSERT_TRUE(shownElsewhere.isOpen());

    HeldFlag showing;
    std::vector<QString> status;
    DialogGateContext context;
    context.showStatus = [&status](const QString& line) { status.push_back(line); };
    EXPECT_EQ(QCoro::waitFor(showDialogGated(&shownElsewhere, showing, context)), DialogResult::None);
    // A failed show must release the flag too, or no later dialog could pass the gate; the second
    // half of the test confirms it with the same flag.
    EXPECT_FALSE(showing);
    EXPECT_EQ(status, std::vector<QString>{"Dialog unavailable: The dialog is already open."});
    shownElsewhere.hide();
    QCoro::waitFor(elsewhere);

    ContentDialog next;
    bool nextShown = false;
    throughGate(next, showing, context, [&nextShown](ContentDialog& d) {
        nextShown = d.isVisible();
        d.hide();
    });
    EXPECT_TRUE(nextShown);
}

// A default button that cannot be pressed must not look like one that can: its
// fill differs from the enabled look and its caption stands out less, for the
// accent button and a plain one alike.
TEST_F(DialogsTest, ADisabledButtonLooksDisabled) {
    // Set on the application object, which outlives this test, and therefore cleared again at the
    // end so that later tests are not styled by it.
    qApp->setStyleSheet(applicationStyleSheet());
    QWidget window;
    window.resize(390, 844);
    ContentDialog dialog(&window);
    dialog.setTitle("Employee name");
    dialog.setPrimaryButtonText("Accept");
    dialog.setCloseButtonText("Dismiss");
    dialog.setDefaultButton(DialogButton::Primary);
    window.show();
    dialog.show();
    QCoreApplication::processEvents();
    auto look = [](QPushButton* button) {
        const QImage image = button->grab().toImage();
        // A point six pixels from the left edge at half height, taken as background because the
        // caption does not normally reach that far.
        const QColor fill = image.pixelColor(6, image.height() / 2);
        // The text's colour: the pixel of the middle band farthest from the fill.
        QColor text = fill;
        int farthest = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Only the middle third of the rows is scanned, which leaves out the top and bottom
            // borders: for an image 48 pixels high, rows 16 to 31.
            for (int y = image.height() / 3; y < 2 * image.height() / 3; ++y) {
                const QColor pixel = image.pixelColor(x, y);
                const int distance = std::abs(pixel.red() - fill.red()) + std::abs(pixel.green() - fill.green()) +
                                     std::abs(pixel.blue() - fill.blue());
                // The distance sums the three channel differences, from 0 to 765 for black against
                // white. If nothing differs, the text colour stays equal to the fill and the
                // contrast comes out as 0.
                if (distance > farthest) {
                    farthest = distance;
                    text = pixel;
                }
            }
        }
        return std::pair{fill, text};
    };
    for (QPushButton* button : {findByAccessibleName<QPushButton>(&dialog, "Accept"), dialog.closeButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        button->setEnabled(true);
        // grab paints the button at the moment of the call, so each look reflects the state just
        // set without running events in between.
        const auto enabled = look(button);
        button->setEnabled(false);
        const auto disabled = look(button);
        EXPECT_NE(enabled.first, disabled.first);
        // The caption stands out less from its fill.
        const auto contrast = [](const std::pair<QColor, QColor>& look) {
            // Grey levels run from 0 to 255: a white caption on black gives 255, a mid-grey one of
            // 128 on black gives 128 and so stands out less.
            return std::abs(qGray(look.first.rgb()) - qGray(look.second.rgb()));
        };
        EXPECT_LT(contrast(disabled), contrast(enabled));
    }
    dialog.hide();
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace pole::ui
