#include "Ui/DragScroll.h"
#include "Ui/Style.h"
#include "Ui/ToggleSwitch.h"
#include "Ui/TouchButtons.h"
#include "Ui/TouchStyle.h"
#include "Ui/VirtualKeyboard.h"
#include "UiTestApplication.h"
#include "support/Strokes.h"
#include "support/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

class DragScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::uiApplication();
        useTouchStyle();
    }
};

// Thirty touch-high rows, much taller than any window here: row i is what
// `make(i)` gives, or else a button that counts its clicks.
QWidget* longPageOf(std::vector<QWidget*>& rows, int& clicks, const std::function<QWidget*(int)>& make) {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    for (int i = 0; i < 30; ++i) {
        QWidget* row = make ? make(i) : nullptr;
        if (row == nullptr) {
            auto* button = new QPushButton(QString("Row %1").arg(i));
            QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
            row = button;
        }
        row->setMinimumHeight(kTouchMinimum);
        column->addWidget(row);
        rows.push_back(row);
    }
    return page;
}

// A long page in a window of its own, which scrolls by dragging. Row `special`
// is made by `makeSpecial`, the others are buttons that count their clicks.
class LongPage {
public:
    explicit LongPage(int special = -1, const std::function<QWidget*()>& makeSpecial = {}) {
        area.setWidgetResizable(true);
        area.setWidget(longPageOf(rows, clicks, [&](int row) { return row == special ? makeSpecial() : nullptr; }));
        area.resize(390, 400);
        area.show();
    }

    QWindow* window() { return area.windowHandle(); }
    int scrolled() { return area.verticalScrollBar()->value(); }
    QPoint centreOf(int row) { return rows[row]->mapTo(&area, rows[row]->rect().center()); }
    bool anyButtonDown() const {
        return std::any_of(rows.begin(), rows.end(), [](QWidget* row) {
            auto* button = qobject_cast<QPushButton*>(row);
            return button != nullptr && button->isDown();
        });
    }

    QScrollArea area;
    std::vector<QWidget*> rows;
    int clicks = 0;
};

using test::kDragStart;
using test::strokeUp;

// A finger dragged over a long page scrolls it with each move and presses
// nothing on the way; let go while moving, the page glides on; a touch during
// the glide stops it and presses nothing; a tap presses the button under it.
TEST_F(DragScrollTest, AFingerDragScrollsAPageWithoutPressingWhatItStartedOn) {
    LongPage page;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
    const QPoint start = page.centreOf(5);

    QTest::mousePress(page.window(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 20; ++step) QTest::mouseMove(page.window(), start - QPoint(0, 12 * step), 10);
    EXPECT_EQ(dragScrolling(&page.area), DragScrolling::Dragging);
    EXPECT_EQ(page.scrolled(), 240 - kDragStart) << "the page follows the finger";
    EXPECT_FALSE(page.anyButtonDown());
    QTest::mouseRelease(page.window(), Qt::LeftButton, {}, start - QPoint(0, 240), 10);
    ASSERT_TRUE(test::waitUntil([&] { return dragScrolling(&page.area) == DragScrolling::Still; }));
    EXPECT_GT(page.scrolled(), 240 - kDragStart) << "let go while moving, the page glides on";
    EXPECT_EQ(page.clicks, 0);
    EXPECT_FALSE(page.anyButtonDown());

    // A touch on a gliding page stops it where it is. (Delivered straight to
    // the buttons, with no event loop between, the glide is sure to be running.)
    auto* first = static_cast<QPushButton*>(page.rows[10]);
    const QPoint at = first->mapToGlobal(first->rect().center());
    QTest::mousePress(first, Qt::LeftButton, {}, first->mapFromGlobal(at));
    QTest::mouseMove(first, first->mapFromGlobal(at - QPoint(0, 60)), 50);
    QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFromGlobal(at - QPoint(0, 60)), 10);
    ASSERT_EQ(dragScrolling(&page.area), DragScrolling::Gliding);
    const int stoppedAt = page.scrolled();
    QTest::mouseClick(static_cast<QPushButton*>(page.rows[12]), Qt::LeftButton);
    EXPECT_EQ(dragScrolling(&page.area), DragScrolling::Still);
    EXPECT_EQ(page.scrolled(), stoppedAt);
    EXPECT_EQ(page.clicks, 0) << "the touch that stops a glide presses nothing";

    QWidget* shown = nullptr;
    for (QWidget* row : page.rows) {
        const QRect placed(row->mapTo(page.area.viewport(), QPoint()), row->size());
        if (shown == nullptr && page.area.viewport()->rect().contains(placed)) shown = row;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, page.rows[0]);
    QTest::mouseClick(page.window(), Qt::LeftButton, {}, shown->mapTo(&page.area, shown->rect().center()));
    EXPECT_EQ(page.clicks, 1);
}

// On a busy machine a whole stroke reaches the program at once, after the
// finger has lifted, its moves perhaps merged into one. The page still moves
// by the finger's whole travel and glides only if the finger moved when it let
// go, by the events' own times: here every event is delivered straight to the
// widget pressed, with no event loop running in between, at a point fixed on
// the screen while the page moves under it.
TEST_F(DragScrollTest, AStrokeThatArrivesLateScrollsAsItWasMade) {
    struct Stroke {
        std::string name;
        std::vector<std::pair<int, int>> moves;  // milliseconds after the previous event, pixels up from the press
        int still;                               // milliseconds from the last move to the lift
        bool glides;
    };
    std::vector<std::pair<int, int>> flick;
    for (int step = 1; step <= 20; ++step) flick.emplace_back(10, 12 * step);
    std::vector<std::pair<int, int>> slow;
    for (int step = 1; step <= 24; ++step) slow.emplace_back(100, 10 * step);
    const std::vector<Stroke> strokes{
        {"a flick", flick, 10, true},
        {"a flick that stood still before the lift", flick, 300, false},
        {"a slow drag", slow, 10, false},
        {"a flick whose moves were merged into one", {{200, 240}}, 5, true},
        {"a flick merged into its lift", {}, 205, true},
    };
    for (const Stroke& stroke : strokes) {
        SCOPED_TRACE(stroke.name);
        LongPage page;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
        auto* pressed = static_cast<QPushButton*>(page.rows[5]);
        const QPoint from = pressed->mapToGlobal(pressed->rect().center());
        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->mapFromGlobal(from));
        int travel = 0;
        for (const auto& [after, up] : stroke.moves) {
            QTest::mouseMove(pressed, pressed->mapFromGlobal(from - QPoint(0, up)), after);
            travel = up;
        }
        if (stroke.moves.empty()) travel = 240;
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->mapFromGlobal(from - QPoint(0, travel)),
                            stroke.still);

        EXPECT_EQ(page.scrolled(), travel - kDragStart) << "before any event loop ran";
        EXPECT_EQ(dragScrolling(&page.area), stroke.glides ? DragScrolling::Gliding : DragScrolling::Still);
        ASSERT_TRUE(test::waitUntil([&] { return dragScrolling(&page.area) == DragScrolling::Still; }));
        if (stroke.glides) {
            EXPECT_GT(page.scrolled(), travel - kDragStart);
        } else {
            EXPECT_EQ(page.scrolled(), travel - kDragStart);
        }
        EXPECT_FALSE(pressed->isDown());
        EXPECT_EQ(page.clicks, 0);
    }
}

// The controls a page holds, each with what a press or a tap would change on
// it, and what a tap does change.
struct Control {
    std::string name;
    std::function<QWidget*()> make;
    std::function<std::string(QWidget*)> state;
    std::string tapped;  // the state after a tap
};

std::vector<Control> everyControl() {
    const auto checkState = [](QWidget* widget) {
        return std::string(static_cast<QAbstractButton*>(widget)->isChecked() ? "checked" : "clear");
    };
    return {
        {"a button",
         [] {
             auto* button = new QPushButton("Save");
             QObject::connect(button, &QPushButton::clicked, button,
                              [button] { button->setProperty("clicks", button->property("clicks").toInt() + 1); });
             return button;
         },
         [](QWidget* widget) { return std::to_string(widget->property("clicks").toInt()) + " clicks"; }, "1 clicks"},
        {"a text box", [] { return new QLineEdit("Western red cedar"); },
         [](QWidget* widget) { return static_cast<QLineEdit*>(widget)->selectedText().toStdString(); }, ""},
        {"a label", [] { return new QLabel("Species"); }, [](QWidget*) { return std::string(); }, ""},
        {"a check box", [] { return new TouchCheckBox("Treated"); }, checkState, "checked"},
        {"a switch", [] { return new ToggleSwitch("Accept"); }, checkState, "checked"},
        {"a drop-down",
         [] {
             auto* box = new QComboBox();
             box->addItems({"Cedar", "Douglas fir", "Jack pine", "Larch", "Lodgepole pine", "Red pine"});
             box->setCurrentIndex(2);
             return box;
         },
         [](QWidget* widget) {
             auto* box = static_cast<QComboBox*>(widget);
             return box->currentText().toStdString() + (box->view()->isVisible() ? " (list open)" : "");
         },
         "Jack pine (list open)"},
    };
}

// A drag scrolls the page from whatever control it starts on, and changes
// nothing there: no click, no check, no text selected, no list opened.
TEST_F(DragScrollTest, ADragFromAnyControlScrollsAndChangesNothingThere) {
    for (const Control& control : everyControl()) {
        SCOPED_TRACE(control.name);
        LongPage page(5, control.make);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
        QWidget* started = page.rows[5];
        const std::string before = control.state(started);

        strokeUp(page.window(), page.centreOf(5), 25, 12, 10, 10);
        EXPECT_GE(page.scrolled(), 300 - kDragStart);
        EXPECT_EQ(control.state(started), before);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return dragScrolling(&page.area) == DragScrolling::Still; }));
        EXPECT_EQ(control.state(started), before);
        EXPECT_EQ(page.clicks, 0);
    }
}

// The main window's arrangement: a long page above the on-screen keyboard,
// which follows the text boxes of the whole window. Row 1 is a text box, row 4
// the control made by `makeControl`.
class PageOverKeyboard {
public:
    static constexpr int kTextRow = 1;
    static constexpr int kControlRow = 4;

    explicit PageOverKeyboard(const std::function<QWidget*()>& makeControl) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        area = new QScrollArea();
        area->setWidgetResizable(true);
        area->setWidget(longPageOf(rows, clicks, [&](int row) -> QWidget* {
            if (row == kTextRow) return new QLineEdit("Western red cedar");
            return row == kControlRow ? makeControl() : nullptr;
        }));
        column->addWidget(area, 1);
        column->addWidget(keyboard.root());
        keyboard.watch(&window);
        window.resize(390, 600);
        window.show();
        window.activateWindow();
    }

    QWindow* handle() { return window.windowHandle(); }
    QPoint centreOf(int row) { return rows[row]->mapTo(&window, rows[row]->rect().center()); }
    QLineEdit* textBox() { return static_cast<QLineEdit*>(rows[kTextRow]); }
    QWidget* control() { return rows[kControlRow]; }
    int scrolled() { return area->verticalScrollBar()->value(); }
    int range() { return area->verticalScrollBar()->maximum(); }
    std::string focused() {
        QWidget* widget = QApplication::focusWidget();
        return widget == nullptr ? "nothing" : widget->metaObject()->className();
    }

    // Taps the text box, as a user does to type: true once it has the focus
    // and the keyboard is up under the page.
    bool typeIntoTheTextBox() {
        if (!QTest::qWaitForWindowActive(&window)) return false;
        QTest::mouseClick(handle(), Qt::LeftButton, {}, centreOf(kTextRow));
        QCoreApplication::processEvents();
        return textBox()->hasFocus() && keyboard.isShown();
    }

    QWidget window;
    VirtualKeyboard keyboard{"/nonexistent/keyboard-dismiss.svg"};
    QScrollArea* area = nullptr;
    std::vector<QWidget*> rows;
    int clicks = 0;
};

// With the keyboard up, a drag from any control scrolls the page and leaves
// the focus in the text box and the keyboard up: the page keeps its range and
// stays where the finger left it.
TEST_F(DragScrollTest, ADragWithTheKeyboardUpLeavesFocusAndTheKeyboardAsTheyWere) {
    for (const Control& control : everyControl()) {
        SCOPED_TRACE(control.name);
        PageOverKeyboard page(control.make);
        ASSERT_TRUE(page.typeIntoTheTextBox());
        const int range = page.range();
        const std::string before = control.state(page.control());

        // The finger stands still before it lifts, so the page does not glide on.
        strokeUp(page.handle(), page.centreOf(PageOverKeyboard::kControlRow), 25, 12, 10, 300);
        QCoreApplication::processEvents();
        EXPECT_EQ(page.focused(), "QLineEdit");
        EXPECT_TRUE(page.textBox()->hasFocus());
        EXPECT_TRUE(page.keyboard.isShown());
        EXPECT_EQ(page.keyboard.target(), page.textBox());
        EXPECT_EQ(page.range(), range);
        EXPECT_EQ(page.scrolled(), 300 - kDragStart);
        EXPECT_EQ(control.state(page.control()), before);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(page.clicks, 0);
    }
}

// With the keyboard up, a tap still does what it does: a text box takes the
// focus and the keyboard types into it; anything else takes the tap (and the
// focus, where it takes focus at all) and the keyboard goes.
TEST_F(DragScrollTest, ATapWithTheKeyboardUpReachesTheControl) {
    for (const Control& control : everyControl()) {
        SCOPED_TRACE(control.name);
        PageOverKeyboard page(control.make);
        ASSERT_TRUE(page.typeIntoTheTextBox());
        QWidget* tapped = page.control();

        QTest::mouseClick(page.handle(), Qt::LeftButton, {}, page.centreOf(PageOverKeyboard::kControlRow));
        QCoreApplication::processEvents();
        EXPECT_EQ(control.state(tapped), control.tapped);
        const bool typesHere = qobject_cast<QLineEdit*>(tapped) != nullptr;
        EXPECT_EQ(page.keyboard.isShown(), typesHere);
        EXPECT_EQ(page.keyboard.target(), typesHere ? tapped : nullptr);
        EXPECT_EQ(page.scrolled(), 0);
        // An open list holds the focus while it is open.
        if (auto* box = qobject_cast<QComboBox*>(tapped)) box->hidePopup();
        EXPECT_EQ(tapped->hasFocus(), tapped->focusPolicy() != Qt::NoFocus);
        EXPECT_FALSE(page.textBox()->hasFocus());
    }
}

// A tap on a drop-down in a page still opens its list at once.
TEST_F(DragScrollTest, ATapOnADropDownInAPageOpensItsList) {
    LongPage page(3, [] {
        auto* box = new QComboBox();
        box->addItems({"Cedar", "Douglas fir", "Jack pine"});
        return box;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
    auto* box = static_cast<QComboBox*>(page.rows[3]);
    QTest::mouseClick(page.window(), Qt::LeftButton, {}, page.centreOf(3));
    EXPECT_TRUE(box->view()->isVisible());
    EXPECT_EQ(page.scrolled(), 0);
    box->hidePopup();
}

// A control that draws with drags keeps them: the page around it stands still
// and the control sees the whole stroke.
TEST_F(DragScrollTest, AControlThatDrawsKeepsItsDrags) {
    class Canvas : public QWidget {
    public:
        int moves = 0;

    protected:
        void mousePressEvent(QMouseEvent* event) override { event->accept(); }
        void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    };
    Canvas* canvas = nullptr;
    LongPage page(5, [&canvas] {
        canvas = new Canvas();
        keepDragsFor(canvas);
        return canvas;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
    strokeUp(page.window(), page.centreOf(5), 20, 12, 10, 10);
    EXPECT_EQ(page.scrolled(), 0);
    EXPECT_EQ(dragScrolling(&page.area), DragScrolling::Still);
    EXPECT_EQ(canvas->moves, 20);
}

}  // namespace
}  // namespace pole::ui
