#include "Ui/DragScroll.h"
#include "Ui/Style.h"
#include "Ui/ToggleSwitch.h"
#include "Ui/TouchButtons.h"
#include "Ui/TouchStyle.h"
#include "UiTestApplication.h"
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

// A page of touch-high rows, much taller than its window, which scrolls by
// dragging. Row `special` is made by `makeSpecial`, the others are buttons
// that count their clicks.
class LongPage {
public:
    explicit LongPage(int special = -1, const std::function<QWidget*()>& makeSpecial = {}) {
        area.setWidgetResizable(true);
        auto* page = new QWidget();
        auto* rows = new QVBoxLayout(page);
        for (int i = 0; i < 30; ++i) {
            QWidget* row = nullptr;
            if (i == special) {
                row = makeSpecial();
            } else {
                auto* button = new QPushButton(QString("Row %1").arg(i));
                QObject::connect(button, &QPushButton::clicked, button, [this] { ++clicks; });
                row = button;
            }
            row->setMinimumHeight(kTouchMinimum);
            rows->addWidget(row);
            this->rows.push_back(row);
        }
        area.setWidget(page);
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

// A finger's stroke straight up from `from` in the window, as the window
// system delivers it: pressed, `steps` moves of `step` pixels `interval`
// milliseconds apart by the events' own clock, lifted `still` milliseconds after
// the last move.
void strokeUp(QWindow* window, QPoint from, int steps, int step, int interval, int still) {
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(window, from - QPoint(0, step * i), interval);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(0, step * steps), still);
}

// How far a finger goes before its touch becomes a drag; the page follows from there.
constexpr int kDragStart = 16;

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

// A drag scrolls the page from whatever control it starts on, and changes
// nothing there: no click, no check, no text selected, no list opened.
TEST_F(DragScrollTest, ADragFromAnyControlScrollsAndChangesNothingThere) {
    struct Control {
        std::string name;
        std::function<QWidget*()> make;
        std::function<std::string(QWidget*)> state;  // what a press or a tap would have changed
    };
    const auto checkState = [](QWidget* widget) {
        return std::string(static_cast<QAbstractButton*>(widget)->isChecked() ? "checked" : "clear");
    };
    const std::vector<Control> controls{
        {"a button", [] { return new QPushButton("Save"); }, [](QWidget*) { return std::string(); }},
        {"a text box", [] { return new QLineEdit("Western red cedar"); },
         [](QWidget* widget) { return static_cast<QLineEdit*>(widget)->selectedText().toStdString(); }},
        {"a label", [] { return new QLabel("Species"); }, [](QWidget*) { return std::string(); }},
        {"a check box", [] { return new TouchCheckBox("Treated"); }, checkState},
        {"a switch", [] { return new ToggleSwitch("Accept"); }, checkState},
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
         }},
    };
    for (const Control& control : controls) {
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
