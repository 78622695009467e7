/*
 * Clicks the keys of the on-screen keyboard and checks what reaches the text boxes of a real,
 * active window. Tapping a box makes it the keyboard's target and starts the layout afresh;
 * pressing looks a key up by its accessible name, which changes with Shift and the symbols layout,
 * so a test has to switch layouts before using their keys. A few tests call the keyboard directly
 * where no click could show the behaviour.
 */
#include "Ui/VirtualKeyboard.h"

#include "Ui/Accessibility.h"
#include "Ui/MultiLineBox.h"
#include "Ui/TextFilter.h"
#include "UiTestApplication.h"
#include "support/TempDir.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

const QString kOhm = QString::fromUtf16(u"\u2126");
const QString kOrdinal = QString::fromUtf16(u"\u00BA");
const QString kFace = QString::fromUtf16(u"\U0001F600");

// A window with the boxes a page holds and the keyboard under them.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::uiApplication();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new QLineEdit(window.get());
        other = new QLineEdit(window.get());
        readOnly = new QLineEdit(window.get());
        readOnly->setReadOnly(true);
        label = new QLabel(QStringLiteral("Plain area"), window.get());
        label->setMinimumHeight(40);
        notes = new MultiLineBox(window.get());
        layout->addWidget(box);
        layout->addWidget(other);
        layout->addWidget(readOnly);
        layout->addWidget(label);
        layout->addWidget(notes);
        // No icon exists at this path, so the dismiss key falls back to its glyph, which the
        // caption test expects.
        keyboard = std::make_unique<VirtualKeyboard>("/nonexistent/keyboard-dismiss.svg");
        layout->addWidget(keyboard->root());
        keyboard->watch(window.get());
        window->resize(390, 700);
        window->show();
        window->activateWindow();
        // Keyboard focus exists only in the active window: without this wait, hasFocus() and focus
        // changes would depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        // Goes before the window, which it watches and whose layout holds its root widget.
        keyboard.reset();
        window.reset();
    }

    // Finds a key by what it says at the moment, so the tests also use it to tell which layout is
    // up: "Q" for capitals, "q" for small letters, "1" for symbols.
    QPushButton* key(const QString& name) const { return findByAccessibleName<QPushButton>(keyboard->root(), name); }

    void press(const QString& name) {
        // A failed ASSERT leaves only press; the calling test goes on with its next step.
        QPushButton* button = key(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isVisible()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The click lands near the top left corner. In a text box it also moves the cursor and drops
    // the selection, so a test that needs a certain selection sets it after the tap.
    void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

    // Relies on the order of the buttons among the root's descendants, so adding or moving a key
    // shifts the indexes the caption test uses. The range must lie within the list, as at() does
    // not allow for less.
    std::vector<QString> captions(int first, int count) const {
        std::vector<QString> result;
        const QList<QPushButton*> keys = keyboard->root()->findChildren<QPushButton*>();
        for (int i = first; i < first + count; ++i) {
            result.push_back(keys.at(i)->accessibleName());
        }
        return result;
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<VirtualKeyboard> keyboard;
    // This and the other widget pointers are owned by the window through Qt's parent link and are
    // invalid once it is reset.
    QLineEdit* box = nullptr;
    QLineEdit* other = nullptr;
    QLineEdit* readOnly = nullptr;
    QLabel* label = nullptr;
    MultiLineBox* notes = nullptr;
};

TEST_F(KeyboardTest, TypesWhatTheKeysSay) {
    struct Case {
        const char* name;
        std::vector<QString> keys;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"capitals first", {"Q", "W"}, "QW"},
        {"shift stays until pressed again", {"Shift", "q", "w", "Shift", "E"}, "qwE"},
        {"space", {"A", "SPACE", "B"}, "A B"},
        {"digits", {"123", "1", "0", "ABC", "Z"}, "10Z"},
        {"symbols of row two", {"123", "-", "+", "\"", "'", "?", "/", "@", "#", "%"}, "-+\"'?/@#%"},
        {"symbols of row three", {"123", "&", kOhm, "(", ")", "<", ">", kOrdinal}, "&" + kOhm + "()<>" + kOrdinal},
        {"shift survives the symbols layout", {"Shift", "123", "5", "ABC", "m"}, "5m"},
        {"backspace", {"A", "B", "Backspace", "C"}, "AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->clear();
        // Brings back the capitals, so a row that ended in small letters or symbols does not
        // affect the next.
        tap(box);
        ASSERT_TRUE(keyboard->isShown());
        for (const QString& name : c.keys) {
            press(name);
        }
        EXPECT_EQ(box->text(), c.expected);
        EXPECT_EQ(box->cursorPosition(), c.expected.size());
        EXPECT_TRUE(box->hasFocus());
    }
}

TEST_F(KeyboardTest, CaptionsFollowShiftAndSymbols) {
    struct Case {
        const char* name;
        std::vector<QString> keys;
        QString rowOne;
        QString rowTwo;
        QString rowThree;
        QString mode;
        bool shiftEnabled;
    };
    const std::vector<Case> cases = {
        {"letters", {}, "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM", "123", true},
        {"small letters", {"Shift"}, "qwertyuiop", "asdfghjkl", "zxcvbnm", "123", true},
        {"symbols", {"123"}, "1234567890", "-+\"'?/@#%", "&" + kOhm + "()<>" + kOrdinal, "ABC", false},
        {"back to letters", {"123", "ABC"}, "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM", "123", true},
    };
    auto joined = [](const std::vector<QString>& parts) {
        QString all;
        for (const QString& part : parts) {
            all += part;
        }
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tap(box);
        for (const QString& name : c.keys) {
            press(name);
        }
        EXPECT_EQ(joined(captions(0, 10)), c.rowOne);
        EXPECT_EQ(joined(captions(10, 9)), c.rowTwo);
        // Index 19 is passed over: row two takes 10 to 18, row three 20 to 26.
        EXPECT_EQ(joined(captions(20, 7)), c.rowThree);
        QPushButton* shift = key("Shift");
        ASSERT_NE(shift, nullptr);
        EXPECT_EQ(shift->isEnabled(), c.shiftEnabled);
        // Among the symbols the Shift key can still be found by its name, but it is disabled and
        // blank.
        EXPECT_EQ(shift->text(), c.shiftEnabled ? QString::fromUtf16(u"\u2191") : QString());
        EXPECT_EQ(key("Backspace")->text(), QString::fromUtf16(u"\u2190"));
        EXPECT_NE(key(c.mode), nullptr);
    }
    // The ampersand key shows its character, not a mnemonic marker.
    tap(box);
    press("123");
    // Qt draws a doubled ampersand as one; the accessible name, used for the lookup, has just one.
    EXPECT_EQ(key("&")->text(), "&&");
    EXPECT_NE(key("Dismiss keyboard"), nullptr);
    EXPECT_EQ(key("Dismiss keyboard")->text(), QString::fromUtf16(u"\u2297"));
}

TEST(Keyboard, TheDismissKeyShowsItsIconOrElseTheGlyph) {
    test::uiApplication();
    const std::filesystem::path assets = test::testDataPath("../assets");
    test::TempDir folder;
    // This file exists but is cut off, so finding the file is not enough: the glyph must also
    // stand in for a picture that fails to load.
    test::writeFile(folder.path() / "broken.svg", "<svg");
    const struct {
        const char* name;
        std::filesystem::path file;
        bool loads;
    } cases[] = {
        {"svg", assets / "keyboard-dismiss.svg", true},
        {"png", assets / "icons/handheld/settingsscreen/optimized/dismiss.png", true},
        {"missing", assets / "missing.svg", false},
        {"broken", folder.path() / "broken.svg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualKeyboard keyboard(c.file);
        QPushButton* dismiss = findByAccessibleName<QPushButton>(keyboard.root(), "Dismiss keyboard");
        ASSERT_NE(dismiss, nullptr);
        // Icon and glyph exclude each other: a loaded picture leaves the text empty, a failed one
        // leaves the icon null.
        EXPECT_EQ(dismiss->icon().isNull(), !c.loads);
        EXPECT_EQ(dismiss->text(), c.loads ? QString() : QString::fromUtf16(u"\u2297"));
    }
}

TEST_F(KeyboardTest, EditsAtTheSelection) {
    struct Case {
        const char* name;
        QString text;
        int start;
        int length;
        QString keyName;
        int maxLength;
        QString expected;
        int caret;
    };
    const std::vector<Case> cases = {
        {"insert after b", "abc", 2, 0, "X", 32767, "abXc", 3},
        {"replace a selection", "abcdef", 2, 2, "X", 32767, "abXef", 3},
        {"backspace a selection", "abcdef", 2, 2, "Backspace", 32767, "abef", 2},
        {"backspace a surrogate pair", "a" + kFace, 3, 0, "Backspace", 32767, "a", 1},
        {"backspace at the start", "abc", 0, 0, "Backspace", 32767, "abc", 0},
        {"full box, nothing selected", "abcd", 2, 0, "X", 4, "abcd", 2},
        {"full box, two selected", "abcd", 1, 2, "X", 4, "aXd", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the text, because QLineEdit cuts text to the limit in force and the previous
        // row's may be smaller. 32767 is the limit a QLineEdit starts with.
        box->setMaxLength(c.maxLength);
        box->setText(c.text);
        tap(box);
        // Follows the tap, which would undo it. A length of 0 just places the cursor; 2 and 2 in
        // "abcdef" select "cd", so X gives "abXef" with the caret at 3.
        box->setSelection(c.start, c.length);
        press(c.keyName);
        EXPECT_EQ(box->text(), c.expected);
        EXPECT_EQ(box->cursorPosition(), c.caret);
        EXPECT_FALSE(box->hasSelectedText());
    }
}

TEST_F(KeyboardTest, TypesIntoMultiLineBoxesWithinTheirLength) {
    // A, B and C fill the box and D is dropped; Backspace still works in the full box and removes
    // the C.
    notes->setMaxLength(3);
    tap(notes);
    ASSERT_TRUE(keyboard->isShown());
    for (const char* name : {"A", "B", "C", "D"}) {
        press(name);
    }
    EXPECT_EQ(notes->text(), "ABC");
    EXPECT_EQ(notes->textCursor().position(), 3);
    press("Backspace");
    EXPECT_EQ(notes->text(), "AB");
}

TEST_F(KeyboardTest, RespectsTheBoxFilter) {
    // The filter judges the whole proposed text rather than the key: "A7" is refused, so the box
    // keeps "A" and the cursor stays at 1.
    setBeforeChangeFilter(box, [](const QString& proposed) {
        for (QChar c : proposed) {
            if (c.isDigit()) {
                return false;
            }
        }
        return true;
    });
    tap(box);
    press("A");
    press("123");
    press("7");
    EXPECT_EQ(box->text(), "A");
    EXPECT_EQ(box->cursorPosition(), 1);
}

TEST_F(KeyboardTest, ShowsAndHidesWithWhatIsTapped) {
    tap(box);
    EXPECT_TRUE(keyboard->isShown());
    EXPECT_EQ(keyboard->target(), box);

    press("Q");  // a key press never hides it
    EXPECT_TRUE(keyboard->isShown());

    tap(other);
    EXPECT_EQ(keyboard->target(), other);
    EXPECT_EQ(box->text(), "Q");  // the old box keeps its text

    // A label takes no focus from a click, so the tap itself has to hide the keyboard and clear
    // the target.
    tap(label);
    EXPECT_FALSE(keyboard->isShown());
    EXPECT_EQ(keyboard->target(), nullptr);

    tap(box);
    // A read-only box can take the focus, yet it hides the keyboard as the label does.
    tap(readOnly);
    EXPECT_FALSE(keyboard->isShown());

    tap(box);
    press("Dismiss keyboard");
    EXPECT_FALSE(keyboard->isShown());
}

TEST_F(KeyboardTest, TappingResetsTheLayoutButRefocusingKeepsIt) {
    tap(box);
    press("Shift");
    press("123");
    // With false and an unchanged target, both the symbols and the small letters behind them stay,
    // and ABC brings the latter back.
    keyboard->activate(box, false);  // the same box focused again
    EXPECT_NE(key("1"), nullptr) << "still the symbols";
    press("ABC");
    EXPECT_NE(key("q"), nullptr) << "still small letters";

    press("123");
    tap(box);  // a tap always starts again with capitals
    EXPECT_NE(key("Q"), nullptr);

    press("123");
    // No tap here: the change of target alone starts the layout afresh.
    other->setFocus(Qt::TabFocusReason);  // focus moved to another box
    EXPECT_EQ(keyboard->target(), other);
    EXPECT_NE(key("Q"), nullptr);
}

TEST_F(KeyboardTest, StaysAwayWhileDisabledAndIgnoresGoneTargets) {
    keyboard->setEnabled(false);
    tap(box);
    EXPECT_FALSE(keyboard->isShown());
    box->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(keyboard->isShown());

    keyboard->setEnabled(true);
    tap(other);
    ASSERT_EQ(keyboard->target(), other);
    // A deleted child leaves its parent, so the window does not delete it again; the keyboard must
    // then report no target rather than a stale pointer.
    delete other;
    other = nullptr;
    EXPECT_EQ(keyboard->target(), nullptr);
    keyboard->insertText("X", false);  // nothing to type into: no effect, no crash
}

TEST_F(KeyboardTest, DisabledBoxesTakeNoKeys) {
    tap(box);
    box->setEnabled(false);
    // Called directly, since press would require the key to be visible still.
    keyboard->insertText("X", false);
    EXPECT_EQ(box->text(), "");
}

}  // namespace
}  // namespace pole::ui
