/*
 * Operates the UI's dialogs, flyouts, switches, text controls and background tasks as a user or a
 * screen reader would, and checks what they report. Dialog tests queue an action, then wait in
 * showAsync; the wait runs the event loop in which that action closes the dialog. Accessibility
 * tests read the QAccessible interfaces that assistive tools use, not just the widget properties.
 * The last tests start coroutines from the UI thread and check on which thread each part runs.
 */
#include "Ui/Accessibility.h"
#include "Ui/Background.h"
#include "Ui/Caption.h"
#include "Ui/ContentDialog.h"
#include "Ui/Flyout.h"
#include "Ui/FormFields.h"
#include "Ui/GraphicButton.h"
#include "Ui/MultiLineBox.h"
#include "Ui/ScaleToFit.h"
#include "Ui/Style.h"
#include "Ui/TextBlock.h"
#include "Ui/TextFilter.h"
#include "Ui/ToggleSwitch.h"
#include "Ui/TouchButtons.h"
#include "Ui/WrappingButton.h"
#include "UiTestApplication.h"
#include "support/Wait.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pole::ui {
namespace {

class ControlsTest : public ::testing::Test {
protected:
    // The application object has to exist before a test body constructs its first widget.
    void SetUp() override { test::uiApplication(); }
};

// A caption as Qt draws it: "&&" shows as "&", a single "&" marks the next
// character as a shortcut and is not shown.
QString asShown(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An ampersand is skipped and the character after it is taken literally: "R&&D" gives
        // "R&D", while "R&D" gives "RD". A lone ampersand at the end has nothing to mark, so the
        // loop stops there and does not read past the text.
        if (caption.at(i) == QLatin1Char('&') && ++i == caption.size()) break;
        shown += caption.at(i);
    }
    return shown;
}

// The accessible names of every node below an object's interface, depth first.
void accessibleNodes(QAccessibleInterface* node, std::vector<std::pair<QAccessible::Role, QString>>& found) {
    if (node == nullptr) return;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        // A parent may report a child for which it has no interface; such a gap is passed over and
        // its siblings are still visited.
        if (child == nullptr) continue;
        found.emplace_back(child->role(), child->text(QAccessible::Name));
        accessibleNodes(child, found);
    }
}

// Shows the dialog, lets act run once it is open, and returns how it closed.
template <typename Act>
DialogResult runDialog(ContentDialog& dialog, Act act) {
    // The zero timer cannot fire before the event loop runs, which happens inside waitFor below,
    // so act finds the dialog already shown. With the dialog as context, the call is dropped if
    // the dialog is gone by then.
    QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
    return QCoro::waitFor(dialog.showAsync());
}

TEST_F(ControlsTest, DialogReportsTheButtonThatClosedIt) {
    struct Case {
        const char* name;
        std::function<void(ContentDialog&)> act;
        DialogResult expected;
    };
    // Only the primary and secondary buttons have results of their own. The close button, Escape
    // and hiding the dialog all give None, and Return gives Secondary because that is the default
    // set in the loop below.
    const Case cases[] = {
        {"primary",
         [](ContentDialog& d) { QTest::mouseClick(findByAccessibleName<QPushButton>(&d, "Save"), Qt::LeftButton); },
         DialogResult::Primary},
        {"secondary",
         [](ContentDialog& d) { QTest::mouseClick(findByAccessibleName<QPushButton>(&d, "Discard"), Qt::LeftButton); },
         DialogResult::Secondary},
        {"close", [](ContentDialog& d) { QTest::mouseClick(d.closeButton(), Qt::LeftButton); }, DialogResult::None},
        {"escape", [](ContentDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, DialogResult::None},
        {"return takes the default", [](ContentDialog& d) { QTest::keyClick(&d, Qt::Key_Return); },
         DialogResult::Secondary},
        {"hidden by its own content", [](ContentDialog& d) { d.hide(); }, DialogResult::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog for each row keeps one way of closing from affecting the next.
        ContentDialog dialog;
        dialog.setTitle("Save record?");
        dialog.setContent(new QLineEdit());
        dialog.setPrimaryButtonText("Save");
        dialog.setSecondaryButtonText("Discard");
        dialog.setCloseButtonText("Cancel");
        dialog.setDefaultButton(DialogButton::Secondary);
        EXPECT_EQ(runDialog(dialog, c.act), c.expected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(ControlsTest, DialogHandlersMayKeepItOpenAndHideButtonsWithoutText) {
    ContentDialog dialog;
    dialog.setPrimaryButtonText("Accept");
    dialog.setCloseButtonText("Dismiss");
    int attempts = 0;
    // The handler sets cancel through its reference. The first click makes attempts 1, which is
    // below 2, so the dialog stays open; the second makes it 2 and lets the dialog close.
    dialog.onCloseClick([&attempts](bool& cancel) { cancel = ++attempts < 2; });
    const DialogResult result = runDialog(dialog, [](ContentDialog& d) {
        // Only the two buttons with a text are there.
        EXPECT_EQ(d.findChildren<QPushButton*>().size(), 2);
        QPushButton* dismiss = findByAccessibleName<QPushButton>(&d, "Dismiss");
        ASSERT_NE(dismiss, nullptr);
        EXPECT_TRUE(dismiss->isVisible());
        QTest::mouseClick(dismiss, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());  // the first click was cancelled
        QTest::mouseClick(dismiss, Qt::LeftButton);
    });
    // The cancelled click must not end the wait, so the caller sees one result after two attempts.
    EXPECT_EQ(result, DialogResult::None);
    EXPECT_EQ(attempts, 2);
}

TEST_F(ControlsTest, ADialogButtonWithoutTextIsNoPartOfTheDialog) {
    ContentDialog dialog;
    dialog.setTitle("Copy previous");
    dialog.setCloseButtonText("Dismiss");
    dialog.show();
    QCoreApplication::processEvents();
    const auto buttons = [&dialog] { return dialog.findChildren<QPushButton*>(); };
    // The lookup goes through the object tree, so a button that is merely hidden would still be
    // found and fail this.
    EXPECT_EQ(buttons(), QList<QPushButton*>{dialog.closeButton()});
    // Screen readers and the focus chain meet only the button that is there.
    std::vector<std::pair<QAccessible::Role, QString>> nodes;
    accessibleNodes(QAccessible::queryAccessibleInterface(&dialog), nodes);
    for (const auto& [role, name] : nodes) {
        EXPECT_FALSE(role == QAccessible::Button && name.isEmpty()) << "an unnamed button";
    }
    // The count must be exactly one: the button has to be reachable for a screen reader, but not
    // listed twice.
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), std::make_pair(QAccessible::Button, QString("Dismiss"))), 1);

    // A text brings the button in, in its place; no text takes it out again.
    dialog.setPrimaryButtonText("Copy");
    QCoreApplication::processEvents();
    EXPECT_EQ(buttons().size(), 2);
    QPushButton* copy = findByAccessibleName<QPushButton>(&dialog, "Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isVisible());
    // The primary button goes to the left of the close button although its text was set later.
    EXPECT_LT(copy->x(), dialog.closeButton()->x());
    dialog.setPrimaryButtonText(QString());
    // No events are processed between removing the text and this check, so the button has to leave
    // the object tree at once; one waiting for deferred deletion would still be found.
    EXPECT_EQ(buttons(), QList<QPushButton*>{dialog.closeButton()});
}

TEST_F(ControlsTest, CaptionsShowAnAmpersandAsText) {
    QWidget panel;
    QCheckBox* box = check(&panel, "Cut & Fill", false, {});
    ContentDialog dialog;
    dialog.setPrimaryButtonText("Save & Close");
    // A menu item, as the pole screen's inspection methods are made.
    QAction item(captionText("Sound & Bore"));
    QPushButton key;
    setAutomationName(&key, "R&D");
    struct Case {
        QWidget* control;
        QString caption;
        QString text;
    };
    QPushButton* save = findByAccessibleName<QPushButton>(&dialog, "Save & Close");
    ASSERT_NE(save, nullptr);
    // The menu item is a QAction and not a widget, so it has no control here and only its caption
    // is checked.
    for (const Case& c : {Case{box, box->text(), "Cut & Fill"}, Case{save, save->text(), "Save & Close"},
                          Case{nullptr, item.text(), "Sound & Bore"}, Case{&key, key.text(), "R&D"}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(asShown(c.caption), c.text);
        if (c.control != nullptr) EXPECT_EQ(c.control->accessibleName(), c.text) << "named as it reads";
    }
}

TEST_F(ControlsTest, DeletingAShownDialogReleasesItsCaller) {
    auto* dialog = new ContentDialog();
    dialog->setCloseButtonText("Dismiss");
    // The timer fires while waitFor is running, so the dialog is destroyed with a caller still
    // waiting on it. That caller has to be resumed with None, or the wait would never end.
    QTimer::singleShot(0, [dialog] { delete dialog; });
    EXPECT_EQ(QCoro::waitFor(dialog->showAsync()), DialogResult::None);
}

TEST_F(ControlsTest, FlyoutReportsEveryClose) {
    QWidget window;
    auto* anchor = new QPushButton("Anchor", &window);
    window.resize(300, 300);
    window.show();
    // Declared after the window, the flyout is destroyed before it.
    Flyout flyout(&window);
    flyout.setContent(new QPushButton("Dismiss"));
    int closes = 0;
    QObject::connect(&flyout, &Flyout::closed, [&closes] { ++closes; });
    flyout.showAt(anchor);
    EXPECT_TRUE(flyout.isOpen());
    flyout.hideFlyout();
    EXPECT_FALSE(flyout.isOpen());
    EXPECT_EQ(closes, 1);
}

TEST_F(ControlsTest, AFlyoutOpensInsideItsWindowForScreenReadersAndClosesOnATapElsewhereOrEscape) {
    QWidget window;
    window.resize(390, 300);
    auto* other = new QPushButton("Other", &window);
    other->setGeometry(0, 0, 100, 48);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });
    // An anchor in the corner: the flyout cannot go below it or centred on it.
    auto* anchor = new QPushButton("Database integrity: ok", &window);
    // The anchor ends at 330 + 60 = 390 and 270 + 30 = 300, exactly at the window's lower right
    // corner.
    anchor->setGeometry(330, 270, 60, 30);
    window.show();
    // The pointer turns null by itself when the flyout is deleted, which the end of this test
    // waits for.
    QPointer<Flyout> flyout = new Flyout(anchor);
    auto* text = new QLabel("Database integrity: integrity check found 3 problems in the records file");
    text->setWordWrap(true);
    flyout->setContent(text);
    flyout->setAccessibleName("Database integrity");
    int closes = 0;
    QObject::connect(flyout, &Flyout::closed, [&closes] { ++closes; });

    flyout->showAt(anchor);
    ASSERT_TRUE(flyout->isOpen());
    EXPECT_EQ(flyout->window(), &window) << "drawn inside the window, not as a window of its own";
    EXPECT_TRUE(window.rect().contains(flyout->geometry())) << flyout->geometry().x() << "," << flyout->geometry().y();
    std::vector<std::pair<QAccessible::Role, QString>> nodes;
    accessibleNodes(QAccessible::queryAccessibleInterface(&window), nodes);
    const auto named = [&nodes](const QString& name) {
        return std::any_of(nodes.begin(), nodes.end(), [&name](const auto& node) { return node.second == name; });
    };
    EXPECT_TRUE(named("Database integrity"));
    EXPECT_TRUE(named(text->text()));

    // A tap elsewhere closes it and goes no further.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(flyout->isOpen());
    // The click is sent straight to the other button, so covering that button would not be enough:
    // the event has to be stopped before the button handles it.
    EXPECT_EQ(otherClicks, 0);
    flyout->showAt(anchor);
    // The key goes to the window and not to the flyout, so closing must not depend on the flyout
    // having the focus.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(flyout->isOpen());
    EXPECT_EQ(closes, 2);

    // It goes with the control it was made for.
    delete anchor;
    // Waiting allows the deletion to arrive through the event loop instead of during the delete
    // above.
    ASSERT_TRUE(test::waitUntil([&flyout] { return flyout == nullptr; }));
}

TEST_F(ControlsTest, OnOffControlsAreWholeTargetsThatScreenReadersCanFlip) {
    ToggleSwitch brush("Larger Brush");
    TouchCheckBox transformers("Transformer(s)");
    transformers.setAccessibleName("Transformer(s)");
    for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{&brush, &transformers}) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        control->resize(300, 48);
        control->show();
        // The height may be guaranteed by a fixed minimum or by the size hint, so the larger of
        // the two is compared.
        EXPECT_GE(std::max(control->minimumSize().height(), control->minimumSizeHint().height()), kTouchMinimum);
        // A tap at the far end, away from the box and its text.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(295, 44));
        EXPECT_TRUE(control->isChecked());

        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::CheckBox);
        EXPECT_EQ(face->text(QAccessible::Name), control->accessibleName());
        EXPECT_EQ(face->rect(), QRect(control->mapToGlobal(QPoint()), control->size())) << "all of it";
        EXPECT_TRUE(face->state().checked);
        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        bool clicked = false;
        // The connection is made after the tap above, so only the screen reader's action can set
        // this flag.
        QObject::connect(control, &QAbstractButton::clicked, [&clicked] { clicked = true; });
        // The control is ticked by now, so the toggle has to take it back to unticked, and the
        // interface must report the new state as well.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_FALSE(control->isChecked());
        EXPECT_TRUE(clicked) << "as a tap does";
        EXPECT_FALSE(face->state().checked);
    }
}

TEST_F(ControlsTest, ADropDownButtonCarriesItsValueAsItsOwn) {
    WrappingButton methods("Sound");
    methods.setAccessibleName("Inspection method");
    methods.setMenu(new QMenu(&methods));
    methods.show();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&methods);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    EXPECT_EQ(face->text(QAccessible::Name), "Inspection method");
    EXPECT_EQ(face->text(QAccessible::Value), "Sound");
    EXPECT_EQ(face->childCount(), 0) << "no label inside it of its own";
    QAccessibleTextInterface* text = face->textInterface();
    ASSERT_NE(text, nullptr);
    methods.setCaption("Sound & Bore");
    // The interfaces were obtained before the caption changed, so they have to read the current
    // caption and not keep a copy. The ampersand comes back single, without the doubling a drawn
    // caption needs.
    EXPECT_EQ(face->text(QAccessible::Value), "Sound & Bore");
    EXPECT_EQ(text->text(0, text->characterCount()), "Sound & Bore");
    EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
}

TEST_F(ControlsTest, ToggleSwitchReportsItsState) {
    ToggleSwitch toggle("Grounding");
    // Without a layout nothing sizes the switch, so it takes its preferred size before the click,
    // which lands at its centre.
    toggle.resize(toggle.sizeHint());
    toggle.show();
    bool last = false;
    QObject::connect(&toggle, &ToggleSwitch::toggled, [&last](bool on) { last = on; });
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(last);
    EXPECT_EQ(toggle.accessibleName(), "Grounding");
    EXPECT_EQ(toggle.toolTip(), "Grounding");
}

TEST_F(ControlsTest, TextBlockLimitsItsLinesAndStacksThemAtItsLineHeight) {
    TextBlock block;
    block.setText("one two three four five six seven eight nine ten eleven twelve");
    block.setLineHeight(20);
    block.setEllipsis(true);
    // The width is measured from the text in the block's own font, with 2 pixels to spare, so the
    // wrapping does not depend on the font installed.
    const int width = block.fontMetrics().horizontalAdvance("one two three ") + 2;
    const int lines = block.lineCountForWidth(width);
    // At least three lines are needed so that limits of one and two really cut the text.
    ASSERT_GE(lines, 3);

    struct Case {
        int maxLines;
        int height;
        bool trimmed;
    };
    // A limit of 0 means none. A limit equal to the full line count cuts nothing, so its height is
    // the same as without a limit; limits of 1 and 2 give 20 and 40.
    for (const Case& c :
         {Case{0, lines * 20, false}, Case{1, 20, true}, Case{2, 40, true}, Case{lines, lines * 20, false}}) {
        SCOPED_TRACE(c.maxLines);
        block.setMaxLines(c.maxLines);
        EXPECT_EQ(block.heightForWidth(width), c.height);
        block.resize(width, c.height);
        // Cut: fewer lines shown than the text takes at that width.
        EXPECT_EQ(block.heightForWidth(width) < block.lineCountForWidth(width) * 20, c.trimmed);
        EXPECT_FALSE(block.grab().isNull());  // paints the cut line with its ellipsis
    }

    // Runs keep their colours; the text is plain, never markup.
    block.setRuns({{"<b>pole</b> ", QColor(), false}, {"REJECT", QColor(190, 0, 0), true}});
    // The text is the runs joined in order, and the tags stay as typed characters in both the text
    // and the accessible name.
    EXPECT_EQ(block.text(), "<b>pole</b> REJECT");
    EXPECT_EQ(block.accessibleName(), "<b>pole</b> REJECT");
}

TEST_F(ControlsTest, MultiLineBoxCutsToItsLengthAndHonoursItsFilter) {
    MultiLineBox box;
    box.setMaxLength(10);
    QStringList accepted;
    QObject::connect(&box, &MultiLineBox::textAccepted, [&accepted](const QString& t) { accepted << t; });
    box.insertPlainText("line one\nline two");  // a paste longer than the room
    // The paste has 17 characters. The first ten are kept: eight for "line one", one for the line
    // break and one letter of the second line.
    EXPECT_EQ(box.text(), "line one\nl");
    EXPECT_EQ(box.textCursor().position(), 10);

    box.setBeforeChangeFilter([](const QString& proposed) { return !proposed.contains('#'); });
    box.insertPlainText("#");
    EXPECT_EQ(box.text(), "line one\nl");
    // Setting the length to 0 lifts the limit, so the box may grow to eleven characters.
    box.setMaxLength(0);
    box.insertPlainText("x");
    EXPECT_EQ(box.text(), "line one\nlx");
    // The signal carries the text after cutting, and the rejected "#" produced no signal at all.
    EXPECT_EQ(accepted, QStringList({"line one\nl", "line one\nlx"}));

    QLineEdit line;
    setBeforeChangeFilter(&line, [](const QString& proposed) { return proposed.size() <= 2; });
    line.show();
    // The filter sees the whole proposed text: "a" and "ab" fit, while "abc" has three characters
    // and is refused, so "ab" stays.
    QTest::keyClicks(&line, "abc");
    EXPECT_EQ(line.text(), "ab");
}

TEST_F(ControlsTest, ScaleToFitScalesUniformly) {
    auto* drawing = new QWidget();
    drawing->setFixedSize(200, 100);
    ScaleToFit fit(drawing);
    fit.resize(100, 100);
    // The smaller of the two ratios wins so that the drawing fits both ways: 100 / 200 = 0.5
    // against 100 / 100 = 1. At 400 by 150 it is 1.5 from the height, not 2 from the width.
    EXPECT_DOUBLE_EQ(fit.scale(), 0.5);
    fit.resize(400, 150);
    EXPECT_DOUBLE_EQ(fit.scale(), 1.5);
    // The height keeps the drawing's proportions: 300 * 100 / 200 = 150.
    EXPECT_EQ(fit.heightForWidth(300), 150);
    EXPECT_FALSE(fit.grab().isNull());
}

QCoro::Task<std::pair<bool, bool>> threadsOfBackgroundWork() {
    // The thread is noted before the first suspension and captured by value, so the work can
    // compare it with its own. The second comparison runs after co_await and tells where the
    // coroutine resumed.
    const auto ui = QThread::currentThread();
    const bool elsewhere = co_await runInBackground([ui] { return QThread::currentThread() != ui; });
    co_return std::make_pair(elsewhere, QThread::currentThread() == ui);
}

QCoro::Task<std::string> failingBackgroundWork() {
    try {
        // The exception is thrown on another thread and has to be carried back and rethrown at the
        // co_await; otherwise the catch below is not reached and the coroutine ends with "no
        // failure".
        co_await runInBackground([] { throw std::runtime_error("Backup file is damaged."); });
    } catch (const std::runtime_error& error) {
        co_return error.what();
    }
    co_return "no failure";
}

TEST_F(ControlsTest, BackgroundWorkRunsOnThePoolAndResumesOnTheUiThread) {
    // waitFor runs the event loop of this thread, which is what allows the coroutine to resume
    // here; simply blocking would leave it suspended.
    const auto [elsewhere, backOnUi] = QCoro::waitFor(threadsOfBackgroundWork());
    EXPECT_TRUE(elsewhere);
    EXPECT_TRUE(backOnUi);
    EXPECT_EQ(QCoro::waitFor(failingBackgroundWork()), "Backup file is damaged.");
}

}  // namespace
}  // namespace pole::ui
