/*
 * Drives a drawing model with synthetic pointer events and checks the strokes text it reports. A
 * recorder collects the reports and counts redraws, so a test sees when the model speaks as well
 * as what it says. The expected texts fit a drawing area that is a circle of radius 500 around
 * (512, 512), at whose edge strokes are cut. A stroke reads as its width, a bar, its points and a
 * semicolon. Moves and a release count only after an accepted press of the same pointer.
 */
#include "Documentation/DrawingModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pole;

namespace {

// A drawing whose reports are collected.
struct Recorder {
    std::vector<std::string> reports;
    int redraws = 0;
    DrawingModel model;

    // Both callbacks capture this, so a copied or moved recorder would still report into the old
    // one; keep it where it was built. The reports are declared before the model and are therefore
    // ready before it can call back.
    explicit Recorder(const std::string& text = "", CalculatorLayer layer = {})
        : model(
              text, [this](const std::string& strokes) { reports.push_back(strokes); }, std::move(layer)) {
        model.redraw = [this] { ++redraws; };
    }
};

// One pointer event of a synthetic gesture.
struct Event {
    enum Kind { Press, Move, Release, Lost } kind;
    std::uint32_t pointer;
    float x;
    float y;
    bool handled;
};

// The model's answer to each event is compared with the expected one. captureLost gives no answer,
// so that event takes over the expected value and the comparison cannot fail for it.
void play(DrawingModel& model, const std::vector<Event>& events) {
    for (const Event& e : events) {
        bool handled = false;
        switch (e.kind) {
            case Event::Press:
                handled = model.press(e.pointer, {e.x, e.y});
                break;
            case Event::Move:
                handled = model.move(e.pointer, {e.x, e.y});
                break;
            case Event::Release:
                handled = model.release(e.pointer, {e.x, e.y});
                break;
            case Event::Lost:
                model.captureLost();
                handled = e.handled;
                break;
        }
        EXPECT_EQ(handled, e.handled) << "event at " << e.x << "," << e.y;
    }
}

// The expected cuts follow from the circle. The chord at y = 400 lies 112 from the centre, so half
// of it is sqrt(500² - 112²) = 487.295, which puts its ends at 512 - 487.295 = 24.705 and 512 +
// 487.295 = 999.295. A press at y = 11.9 is 500.1 from the centre and is refused, while y = 12 is
// exactly 500 away and draws.
TEST(DrawingModel, GesturesGiveTheExactStrokesText) {
    using E = Event;
    const struct {
        const char* name;
        std::vector<Event> events;
        const char* text;  // reported once, at the end of the gesture
    } cases[] = {
        {"tap", {{E::Press, 1, 400, 300, true}, {E::Release, 1, 400, 300, true}}, "35|400,300 ;"},
        {"inside, out, round the outside and back in",
         {{E::Press, 1, 512, 512, true},
          {E::Move, 1, 512, 212, true},
          {E::Move, 1, 512, 0, true},    // leaves through (512, 12)
          {E::Move, 1, 0, 0, true},      // wholly outside
          {E::Move, 1, 0, 512, true},    // wholly outside
          {E::Move, 1, 312, 512, true},  // comes back through (12, 512)
          {E::Release, 1, 312, 512, true}},
         "35|512,512 512,212 512,12 ;35|12,512 312,512 ;"},
        {"a chord cut from outside to outside",
         {{E::Press, 1, 512, 512, true},
          {E::Move, 1, 512, -100, true},
          {E::Move, 1, -100, -100, true},
          {E::Move, 1, -100, 400, true},
          {E::Move, 1, 0, 400, true},     // on the chord's line, short of the circle
          {E::Move, 1, 1024, 400, true},  // through the circle: entry and exit
          {E::Release, 1, 1024, 450, true}},
         "35|512,512 512,12 ;35|24.7054,400 999.295,400 ;"},
        {"released outside after leaving",
         {{E::Press, 1, 512, 512, true}, {E::Move, 1, 1100, 512, true}, {E::Release, 1, 1200, 512, true}},
         "35|512,512 1012,512 ;"},
        {"a press on the circle draws, one just outside does not",
         {{E::Press, 1, 512, 11.9f, false}, {E::Press, 1, 512, 12, true}, {E::Release, 1, 512, 12, true}},
         "35|512,12 ;"},
        {"a second finger is ignored",
         {{E::Press, 1, 500, 500, true},
          {E::Press, 2, 600, 600, false},
          {E::Move, 2, 650, 650, false},
          {E::Move, 1, 520, 500, true},
          {E::Release, 2, 650, 650, false},
          {E::Release, 1, 540, 500, true}},
         "35|500,500 520,500 540,500 ;"},
        {"capture lost ends the stroke",
         {{E::Press, 1, 500, 500, true},
          {E::Move, 1, 510, 500, true},
          {E::Lost, 1, 0, 0, false},
          {E::Move, 1, 520, 500, false},
          {E::Release, 1, 520, 500, false}},
         "35|500,500 510,500 ;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        play(r.model, c.events);
        // A gesture that left the circle and came back gives two strokes but still one report.
        ASSERT_EQ(r.reports.size(), 1u);
        EXPECT_EQ(r.reports[0], c.text);
        // Asking with the model's own pointer id rules out that the move is refused merely for a
        // foreign id.
        EXPECT_FALSE(r.model.move(r.model.pointerId(), {530, 500})) << "no stroke goes on";
        EXPECT_EQ(r.model.text(), c.text);
    }
}

TEST(DrawingModel, EventsOutsideAStrokeChangeNothing) {
    Recorder r("35|512,512 ;");
    EXPECT_FALSE(r.model.move(1, {520, 520}));
    EXPECT_FALSE(r.model.release(1, {520, 520}));
    r.model.captureLost();
    EXPECT_TRUE(r.reports.empty());
    EXPECT_EQ(r.redraws, 0);
    EXPECT_EQ(r.model.text(), "35|512,512 ;");
}

TEST(DrawingModel, LargerBrushEndsTheStrokeAndWidensTheNext) {
    Recorder r("35|512,512 ;");
    ASSERT_TRUE(r.model.press(7, {400, 400}));
    ASSERT_TRUE(r.model.move(7, {420, 400}));
    // The change of width closes the stroke at its last point, (420, 400), and reports it at once.
    // Pointer 7 has not been released yet, but its later events are refused.
    r.model.setBrushWidth(70);
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_EQ(r.reports[0], "35|512,512 ;35|400,400 420,400 ;");
    EXPECT_FALSE(r.model.move(7, {440, 400}));
    EXPECT_FALSE(r.model.release(7, {440, 400}));
    EXPECT_EQ(r.reports.size(), 1u);

    ASSERT_TRUE(r.model.press(8, {600, 600}));
    ASSERT_TRUE(r.model.release(8, {610, 600}));
    EXPECT_EQ(r.reports.back(), "35|512,512 ;35|400,400 420,400 ;70|600,600 610,600 ;");

    // Anything but exactly 70 is the normal brush; no stroke, no report.
    r.model.setBrushWidth(69.5f);
    EXPECT_EQ(r.reports.size(), 2u);
    ASSERT_TRUE(r.model.press(9, {700, 600}));
    ASSERT_TRUE(r.model.release(9, {710, 600}));
    EXPECT_EQ(r.reports.back(), "35|512,512 ;35|400,400 420,400 ;70|600,600 610,600 ;35|700,600 710,600 ;");
}

TEST(StrokeTracker, WidthChangeWhileInsideStartsANewStroke) {
    // The tracker itself splits strokes of another width even while inside.
    std::vector<DrawingStroke> strokes{{{{500, 500}}, 35.0f}};
    // The tracker starts with its last point at (500, 500), inside the circle. The new width opens
    // a second stroke from that point, so 500,500 appears in both strokes and the line has no gap.
    StrokeTracker tracker{{500, 500}, true};
    tracker.appendClippedSegment(strokes, {510, 500}, 70.0f);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(formatDrawingStrokes(strokes), "35|500,500 ;70|500,500 510,500 ;");
    // A standstill only moves the last point.
    tracker.appendClippedSegment(strokes, {510, 500}, 70.0f);
    EXPECT_EQ(strokes.back().points.size(), 2u);
}

TEST(DrawingModel, ClearEmptiesStrokesAndLayerAndReportsTheEmptyText) {
    Recorder r("35|512,512 ;", {{{0, 0}, {0.1, 0}, {0, 0.1}}});
    ASSERT_TRUE(r.model.press(1, {400, 400}));
    r.model.clear();
    ASSERT_EQ(r.reports.size(), 1u);
    // The stroke begun at (400, 400) is not reported first: the empty text is the only report.
    EXPECT_EQ(r.reports[0], "");
    EXPECT_TRUE(r.model.strokes().empty());
    EXPECT_TRUE(r.model.calculatorLayer().empty());
    EXPECT_FALSE(r.model.move(1, {410, 400})) << "the stroke in progress went";
    EXPECT_FALSE(r.model.release(1, {400, 400}));
}

}  // namespace
