/*
 * Drives the numeric keypad by clicking its buttons, found by accessible name, and reads back the
 * display, the entry and the out-of-range warning. Some tests build the keypad straight into a
 * ContentDialog and look at its state after each run of keys. Others go through showNumericDialog,
 * with a queued action playing the user while the test waits for the coroutine's result. The rest
 * check layout, accessibility and rendering. A dialog has to be shown before keys are pressed,
 * because visibility is part of what is checked.
 */
#include "Core/NumericKeys.h"
#include "Screenshots.h"
#include "Ui/Accessibility.h"
#include "Ui/DialogGate.h"
#include "Ui/Flyout.h"
#include "Ui/NumericKeypad.h"
#include "Ui/Style.h"
#include "UiTestApplication.h"
#include "support/Wait.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

class KeypadTest : public ::testing::Test {
protected:
    // Runs before each test, since no widget may be constructed without a QApplication.
    void SetUp() override { test::uiApplication(); }
};

// The result is null when the dialog has no such button; press turns that into a failure, while
// other callers rely on the key being there.
QPushButton* key(QWidget* dialog, const QString& name) { return findByAccessibleName<QPushButton>(dialog, name); }

// The placeholder makes a missing label fail the caller's comparison with a readable text instead
// of crashing on a null pointer.
QString display(QWidget* dialog) {
    QLabel* value = findByAccessibleName<QLabel>(dialog, "Value");
    return value != nullptr ? value->text() : QStringLiteral("<no display>");
}

// Clicks each key in turn; a key that is not on this keypad fails the test.
void press(QWidget* dialog, const std::vector<std::string>& keys) {
    for (const std::string& name : keys) {
        QPushButton* button = key(dialog, QString::fromStdString(name));
        // A fatal assertion returns from this helper only: the remaining keys are skipped, but the
        // calling test carries on.
        ASSERT_NE(button, nullptr) << "no key " << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// The labels of the key grid, row by row.
std::vector<std::string> keyGrid(QWidget* dialog) {
    // The grid is reached through the 0 key, which must therefore exist and sit directly in the
    // widget that carries the grid layout.
    QPushButton* zero = key(dialog, "0");
    auto* grid = qobject_cast<QGridLayout*>(zero->parentWidget()->layout());
    // Four rows of three. A cell without a key stays an empty string, so a gap shows up in the
    // comparison.
    std::vector<std::string> labels(12);
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // Items come in the order they were added, not by position, so each one's cell is looked
        // up: row 3, column 2 lands at 3 * 3 + 2 = 11, the last label.
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        labels[static_cast<std::size_t>(row * 3 + column)] =
            static_cast<QPushButton*>(grid->itemAt(i)->widget())->text().toStdString();
    }
    return labels;
}

// The accessible names (or texts) of the keypad panel's children, top to bottom.
std::vector<std::string> panelOrder(ContentDialog& dialog) {
    std::vector<std::string> order;
    QLayout* layout = dialog.content()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // Expects widgets only in the panel's layout; a spacer or nested layout has no widget and
        // would give null here.
        QWidget* child = layout->itemAt(i)->widget();
        // The key grid is recognised by its layout type and stands as one entry, which keeps the
        // panel's order apart from the keys checked by keyGrid.
        if (child->layout() != nullptr && qobject_cast<QGridLayout*>(child->layout()) != nullptr) {
            order.push_back("<keys>");
        } else {
            order.push_back(child->accessibleName().toStdString());
        }
    }
    return order;
}

// Each case starts from an initial text, clicks the keys and checks the outcome. A key that would
// break the field's format leaves the text alone: 1, 5, 9, 9 on a reading stops at "159". A number
// past a limit is still shown, but raises the warning.
TEST_F(KeypadTest, KeySequencesFollowTheFieldRules) {
    // Taken from the clock, so that the case stays one year past the present whenever the test
    // runs. The cases keep a pointer into this string, so it has to outlive them.
    const std::string nextYear = std::to_string(QDate::currentDate().year() + 1);
    struct Case {
        const char* name;
        const char* key;
        const char* initial;
        // Upper bound for the "effective" field: with 40 here, 40 is accepted and 41 is out of
        // range. The other cases leave it empty.
        std::optional<std::int32_t> original;
        std::vector<std::string> keys;
        const char* shown;
        // Not simply the opposite of outOfRange. Both are false for text that is unfinished or not
        // allowed yet draws no warning, such as "198" as a vintage, "7.3" hours or "13" as an
        // original.
        bool acceptShown;
        bool outOfRange;
    };
    const std::vector<Case> cases = {
        {"vintage takes four digits", "vintage", "19", {}, {"8", "5", "7"}, "1985", true, false},
        {"vintage before 1880", "vintage", "18", {}, {"7", "9"}, "1879", false, true},
        {"vintage next year",
         "vintage",
         "",
         {},
         {nextYear.substr(0, 1), nextYear.substr(1, 1), nextYear.substr(2, 1), nextYear.substr(3, 1)},
         nextYear.c_str(),
         false,
         true},
        {"vintage of three digits", "vintage", "19", {}, {"8"}, "198", false, false},
        {"point on empty clearance", "clearance", "", {}, {"."}, "0.", true, false},
        {"second point and third decimal ignored", "clearance", "", {}, {".", ".", "5", "0", "1"}, "0.50", true, false},
        {"clearance stops at two decimals", "clearance", "", {}, {"1", "2", ".", "3", "4", "5"}, "12.34", true, false},
        {"clearance 99", "clearance", "", {}, {"9", "9"}, "99", true, false},
        {"clearance 99.5 is out of range", "clearance", "", {}, {"9", "9", ".", "5"}, "99.5", false, true},
        {"clearance 100 is out of range", "clearance", "", {}, {"1", "0", "0"}, "100", false, true},
        {"reading takes three digits before the point", "reading1", "", {}, {"1", "5", "9", "9"}, "159", true, false},
        {"price takes seven digits",
         "invoice_price",
         "",
         {},
         {"1", "0", "0", "0", "0", "0", "0", "0"},
         "1000000",
         true,
         false},
        {"price above a million", "invoice_price", "", {}, {"1", "2", "3", "4", "5", "6", "7"}, "1234567", false, true},
        {"price with cents", "invoice_price", "", {}, {"5", ".", "2", "5", "9"}, "5.25", true, false},
        {"empty price", "invoice_price", "", {}, {}, "", false, false},
        {"quarter hours", "timesheet_hours", "", {}, {"7", ".", "2", "5"}, "7.25", true, false},
        {"hours off the quarter", "timesheet_hours", "", {}, {"7", ".", "3"}, "7.3", false, false},
        {"hours beyond the day", "timesheet_hours", "", {}, {"2", "4", ".", "5"}, "24.5", false, true},
        {"hours cleared", "timesheet_hours", "8", {}, {"Clear"}, "", false, false},
        {"height takes three digits", "height", "", {}, {"1", "2", "0", "5"}, "120", true, false},
        {"height beyond its limit", "height", "", {}, {"1", "2", "1"}, "121", false, true},
        {"empty height may be accepted", "height", "", {}, {}, "", true, false},
        {"height cleared", "height", "45", {}, {"Clear"}, "", true, false},
        {"original below the minimum", "original", "", {}, {"1", "3"}, "13", false, false},
        {"original at the minimum", "original", "", {}, {"1", "4"}, "14", true, false},
        {"effective above the original", "effective", "", 40, {"4", "1"}, "41", false, true},
        {"effective at the original", "effective", "", 40, {"4", "0"}, "40", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentDialog dialog;
        auto keypad = buildNumericKeypad(&dialog, NumericEntry{c.key, c.initial, c.original}, c.key, nullptr);
        dialog.show();
        press(&dialog, c.keys);
        EXPECT_EQ(display(&dialog), QString::fromUtf8(c.shown));
        // The entry has to follow the display key by key, not just on Accept.
        EXPECT_EQ(keypad->entry.value, c.shown);
        EXPECT_EQ(key(&dialog, "Accept")->isVisible(), c.acceptShown);
        ASSERT_NE(keypad->warning, nullptr);
        EXPECT_EQ(keypad->warning->isOpen(), c.outOfRange);
        // Dismissing the warning must clear the display and the entry together; otherwise the
        // rejected number could live on in one of them.
        if (c.outOfRange) {
            QPushButton* dismiss = findByAccessibleName<QPushButton>(keypad->warning, "Dismiss");
            ASSERT_NE(dismiss, nullptr);
            QTest::mouseClick(dismiss, Qt::LeftButton);
            EXPECT_FALSE(keypad->warning->isOpen());
            EXPECT_EQ(display(&dialog), "");
            EXPECT_EQ(keypad->entry.value, "");
        }
        EXPECT_TRUE(dialog.isVisible()) << "only Back and Accept close the keypad";
    }
}

// Closes the warning without its Dismiss button, so the clearing must hang on the closing itself
// and not on that button's click.
TEST_F(KeypadTest, ClosingTheWarningAnyWayEmptiesTheValue) {
    ContentDialog dialog;
    auto keypad = buildNumericKeypad(&dialog, NumericEntry{"vintage", "18", {}}, "vintage", nullptr);
    dialog.show();
    press(&dialog, {"7", "0"});
    ASSERT_TRUE(keypad->warning->isOpen());
    keypad->warning->close();  // as a tap outside it does
    EXPECT_EQ(display(&dialog), "");
    EXPECT_FALSE(key(&dialog, "Accept")->isVisible());
}

TEST_F(KeypadTest, LayoutDependsOnTheField) {
    struct Case {
        const char* key;
        bool estimated;
        std::vector<std::string> grid;
        std::vector<std::string> panel;
    };
    // The two grids differ in one cell, between 0 and Back: Clear there, or the point. Whichever
    // is left out moves below the grid if the field needs it, so height, which takes no decimals,
    // has no point at all.
    const std::vector<std::string> withClear = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "Clear", "Back"};
    const std::vector<std::string> withPoint = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ".", "Back"};
    const char* hint = "0-24 hours; quarter hours: .25, .5, .75";
    const Case cases[] = {
        {"height", false, withClear, {"Value", "<keys>", "Accept"}},
        {"clearance", false, withClear, {"Value", "<keys>", ".", "Accept"}},
        {"invoice_price", false, withClear, {"Value", "<keys>", ".", "Accept"}},
        {"timesheet_hours", false, withPoint, {hint, "Value", "<keys>", "Clear", "Accept"}},
        {"vintage", true, withClear, {"Estimated?", "Value", "<keys>", "Accept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ContentDialog dialog;
        // A flag, whatever its value, brings the "Estimated?" box; a null pointer leaves it out.
        auto flag = c.estimated ? std::make_shared<bool>(false) : nullptr;
        auto keypad = buildNumericKeypad(&dialog, NumericEntry{c.key, "", {}}, c.key, flag);
        EXPECT_EQ(keyGrid(&dialog), c.grid);
        EXPECT_EQ(panelOrder(dialog), c.panel);
        // The keypad's buttons are all its own: the dialog shows none of its row.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            // This dialog is never shown, so isVisible would be false for every button.
            // isVisibleTo asks whether the button would appear once the dialog does.
            if (button->isVisibleTo(&dialog)) {
                EXPECT_TRUE(dialog.content()->isAncestorOf(button));
            }
        }
        EXPECT_FALSE(dialog.closeButton()->isVisibleTo(&dialog));
        for (const std::string& name : c.grid) {
            QPushButton* button = key(&dialog, QString::fromStdString(name));
            // Minimum sizes are compared because no real layout has taken place; 48 by 64 is the
            // least a key may ask for.
            EXPECT_GE(button->minimumHeight(), 48) << name;
            EXPECT_GE(button->minimumWidth(), 64) << name;
            EXPECT_EQ(button->toolTip().toStdString(), name);
        }
    }
}

// Runs the keypad through the gate; act runs once the dialog is open.
template <typename Act>
std::optional<QString> runKeypad(NumericEntry entry, Act act, std::shared_ptr<bool> estimated = nullptr,
                                 HeldFlag* gate = nullptr, std::vector<QString>* reports = nullptr) {
    // Used when the caller brings no gate. The lambdas below hold references to these locals,
    // which is sound because waitFor does not return before the task has ended.
    HeldFlag ownGate;
    HeldFlag& showing = gate != nullptr ? *gate : ownGate;
    // Copied before the entry is moved into the call below: arguments are evaluated in no fixed
    // order, so reading entry.key there could find it already emptied.
    const std::string fieldKey = entry.key;
    ShowDialog show = [&showing, act](ContentDialog* dialog) {
        // Queued rather than called, because the dialog is not open yet; the event loop runs act
        // once showDialogGated has given up control. With the dialog as context, the call is
        // dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, act] { act(dialog); });
        return showDialogGated(dialog, showing, DialogGateContext{});
    };
    auto report = [reports](const QString& text) {
        if (reports != nullptr) {
            reports->push_back(text);
        }
    };
    // Spins the event loop until the coroutine finishes, which lets the queued act run and gives
    // the tests a plain return value.
    return QCoro::waitFor(
        showNumericDialog(std::move(entry), fieldKey, "Pole height", nullptr, show, report, std::move(estimated)));
}

// Accept yields the text, which may be empty; Back and Escape yield no value at all. Callers must
// keep an empty string apart from an empty optional, since one clears the field and the other
// leaves the dialog without an answer.
TEST_F(KeypadTest, YieldsTheAcceptedTextOrNothing) {
    const auto accepted = runKeypad(NumericEntry{"height", "4", {}}, [](ContentDialog* d) {
        press(d, {"5"});
        press(d, {"Accept"});
    });
    // The initial text is kept and added to: "4" and then the key 5 give "45".
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(*accepted, "45");

    const auto empty = runKeypad(NumericEntry{"height", "", {}}, [](ContentDialog* d) { press(d, {"Accept"}); });
    ASSERT_TRUE(empty.has_value()) << "an empty height is a value";
    EXPECT_EQ(*empty, "");

    const auto back = runKeypad(NumericEntry{"height", "45", {}}, [](ContentDialog* d) { press(d, {"Back"}); });
    EXPECT_FALSE(back.has_value());

    const auto escape =
        runKeypad(NumericEntry{"height", "45", {}}, [](ContentDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_FALSE(escape.has_value());

    // Accept hidden: clicking where it would be does nothing, Back still closes.
    const auto invalid = runKeypad(NumericEntry{"original", "13", {}}, [](ContentDialog* d) {
        // click() acts on the button itself and does not look at visibility, so hiding Accept is
        // not enough: 13, below the minimum of 14, must be refused all the same.
        key(d, "Accept")->click();
        EXPECT_TRUE(d->isVisible());
        press(d, {"Back"});
    });
    EXPECT_FALSE(invalid.has_value());
}

// The flag is shared with the keypad and written on each tick, so leaving by Back discards the
// number but not the tick.
TEST_F(KeypadTest, EstimatedBoxWritesTheFlagAtOnce) {
    auto estimated = std::make_shared<bool>(true);
    bool seenTicked = false;
    const auto result = runKeypad(
        NumericEntry{"vintage", "19", {}},
        [&seenTicked](ContentDialog* d) {
            auto* box = findByAccessibleName<QCheckBox>(d, "Estimated?");
            ASSERT_NE(box, nullptr);
            seenTicked = box->isChecked();
            // Aims at the left edge, where the indicator is. A check box reacts only over its
            // indicator and text, so the centre of a wide one could miss.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            press(d, {"Back"});
        },
        estimated);
    EXPECT_TRUE(seenTicked);
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(*estimated) << "the tick changes the flag even without Accept";
}

TEST_F(KeypadTest, RefusedByTheGateYieldsNothingAndShowsNothing) {
    HeldFlag showing;
    // Held until the end of the test, so the gate is taken throughout the call.
    const HeldFlag::Hold another = showing.hold();  // another dialog is open
    bool shown = false;
    std::vector<QString> reports;
    const auto result = runKeypad(
        NumericEntry{"height", "45", {}}, [&shown](ContentDialog* d) { shown = d->isVisible(); }, nullptr, &showing,
        &reports);
    EXPECT_FALSE(result.has_value());
    // The refused call must leave the other dialog's hold in place.
    EXPECT_TRUE(showing);
    // act sits behind a zero timer and could run after the result is in, so pending events get
    // their turn before shown is read.
    ASSERT_TRUE(test::settle());
    EXPECT_FALSE(shown) << "the keypad was never shown";
    EXPECT_TRUE(reports.empty());
}

TEST_F(KeypadTest, ReportsAKeypadThatCannotBeShown) {
    std::vector<QString> reports;
    // The co_return is never reached, but it makes the lambda a coroutine: the exception is stored
    // in the task and surfaces when that is awaited, not at the call.
    ShowDialog failing = [](ContentDialog*) -> QCoro::Task<DialogResult> {
        throw std::runtime_error("No window to show it in.");
        co_return DialogResult::None;
    };
    const auto result = QCoro::waitFor(showNumericDialog(
        NumericEntry{"height", "45", {}}, "height", "Pole height", nullptr, failing,
        [&reports](const QString& text) { reports.push_back(text); }, nullptr));
    // The failure ends as an ordinary "no value" for the caller, with the exception's text passed
    // to the report callback.
    EXPECT_FALSE(result.has_value());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Numeric keypad unavailable: No window to show it in.");
}

TEST_F(KeypadTest, TheWarningIsPartOfTheDialogAndEveryCaptionFits) {
    // The style sheet belongs to the whole application, so the old one is kept and put back at the
    // end for the tests that follow.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(applicationStyleSheet());  // the buttons' padding, as in the program
    QWidget window;
    window.setGeometry(40, 40, 390, 844);
    window.show();
    ContentDialog dialog(&window);
    dialog.setTitle("Vintage");
    auto keypad = buildNumericKeypad(&dialog, NumericEntry{"vintage", "18", {}}, "vintage", nullptr);
    dialog.show();
    QCoreApplication::processEvents();
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        const int caption = QFontMetrics(button->font()).horizontalAdvance(button->text());
        // What remains for the caption after the sides are taken off: a button 64 wide has 64 - 24
        // - 2 = 38 pixels for its text.
        EXPECT_GE(button->width() - 2 * 12 - 2, caption) << "clipped: " << button->text().toStdString();
    }
    EXPECT_TRUE(window.geometry().contains(dialog.frameGeometry()));

    press(&dialog, {"7", "0"});
    ASSERT_TRUE(keypad->warning->isOpen());
    EXPECT_TRUE(dialog.rect().contains(keypad->warning->geometry())) << "inside the keypad";
    // Screen readers find the warning, its text and its Dismiss among the keypad's parts.
    QAccessibleInterface* dismiss = nullptr;
    bool warning = false;
    bool text = false;
    // Walks the accessibility tree from the dialog down with an explicit stack. The order of
    // visits does not matter, as the loop only notes what it comes across.
    std::vector<QAccessibleInterface*> open{QAccessible::queryAccessibleInterface(&dialog)};
    while (!open.empty()) {
        QAccessibleInterface* node = open.back();
        open.pop_back();
        for (int i = 0; node != nullptr && i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (child == nullptr) continue;
            const QString name = child->text(QAccessible::Name);
            // The warning and the label inside it carry the same name, so the role tells them
            // apart: static text is the label, anything else the warning itself.
            warning = warning || (name == "Value out of range" && child->role() != QAccessible::StaticText);
            text = text || (name == "Value out of range" && child->role() == QAccessible::StaticText);
            if (name == "Dismiss" && child->role() == QAccessible::Button) dismiss = child;
            open.push_back(child);
        }
    }
    EXPECT_TRUE(warning);
    EXPECT_TRUE(text);
    ASSERT_NE(dismiss, nullptr);
    // Pressed through the accessibility interface, the way a screen reader does it. Qt plays this
    // as an animated click that is released a little later, hence the wait for the warning to
    // close.
    dismiss->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::waitUntil([&keypad] { return !keypad->warning->isOpen(); }));
    EXPECT_EQ(display(&dialog), "");
    qApp->setStyleSheet(sheet);
}

TEST_F(KeypadTest, Screenshot) {
    ContentDialog dialog;
    dialog.setTitle("Clearance");
    auto keypad = buildNumericKeypad(&dialog, NumericEntry{"clearance", "12.5", {}}, "clearance", nullptr);
    dialog.setStyleSheet(applicationStyleSheet());
    // Only the width matters here. The picture is required to be at least 300 high below, so the
    // height has to come from the contents and not from this 10.
    dialog.resize(390, 10);
    dialog.show();
    const QImage image = test::screenshot(dialog, "numeric-keypad");
    EXPECT_FALSE(image.isNull());
    EXPECT_GE(image.height(), 300);

    // Clear comes first because digits are added to the initial text: without it, 12.5 would
    // become 12.51, the further digits would be ignored and no warning would open.
    press(&dialog, {"Clear", "1", "0", "0"});
    ASSERT_TRUE(keypad->warning->isOpen());
    const QImage warning = test::screenshot(*keypad->warning, "numeric-keypad-warning", keypad->warning->width());
    EXPECT_FALSE(warning.isNull());
}

}  // namespace
}  // namespace pole::ui
