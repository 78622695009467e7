#include "Ui/WindowGeometry.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pole::ui {
namespace {

struct SizingCase {
    const char* name;
    Rect proposed;
    SizingEdge edge;
    FrameSize frame;
    Rect workArea;
    Rect expected;
};

const FrameSize kFrame{16, 39};
const Rect kWork{0, 0, 1920, 1040};

TEST(ConstrainWindowSizing, KeepsTheProportionAndTheSideOppositeTheDrag) {
    const SizingCase cases[] = {
        // Height follows the dragged width; left and top stay.
        {"right", {100, 100, 516, 639}, SizingEdge::Right, kFrame, kWork, {100, 100, 516, 1005}},
        // The right side stays where the user left it.
        {"left", {50, 100, 516, 639}, SizingEdge::Left, kFrame, kWork, {50, 100, 516, 1113}},
        // Width follows the dragged height; the bottom stays.
        {"top", {100, 200, 516, 905}, SizingEdge::Top, kFrame, kWork, {100, 199, 424, 905}},
        {"bottom", {100, 100, 516, 900}, SizingEdge::Bottom, kFrame, kWork, {100, 100, 468, 901}},
        // Corners follow the width; the opposite corner stays.
        {"top-left", {80, 60, 516, 905}, SizingEdge::TopLeft, kFrame, kWork, {80, -43, 516, 905}},
        {"top-right", {100, 60, 530, 905}, SizingEdge::TopRight, kFrame, kWork, {100, -30, 530, 905}},
        {"bottom-left", {90, 100, 516, 700}, SizingEdge::BottomLeft, kFrame, kWork, {90, 100, 516, 1026}},
        {"bottom-right", {100, 100, 400, 300}, SizingEdge::BottomRight, kFrame, kWork, {100, 100, 400, 754}},
        // A window without a frame gets exactly 390 by 844.
        {"no frame", {0, 0, 390, 10}, SizingEdge::Right, {0, 0}, kWork, {0, 0, 390, 844}},
    };
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect result = constrainWindowSizing(c.proposed, c.edge, c.frame, c.workArea);
        EXPECT_EQ(result, c.expected);
        const int clientWidth = result.width() - c.frame.width;
        const int clientHeight = result.height() - c.frame.height;
        EXPECT_LE(std::abs(clientHeight * 390 - clientWidth * 844), 422) << "not 390:844";
    }
}

TEST(ConstrainWindowSizing, CapsAtTheWorkAreaAndAtOnePixel) {
    const SizingCase cases[] = {
        // Too tall for the work area: the client height is capped, the width follows.
        {"height cap", {0, 0, 2000, 500}, SizingEdge::Right, kFrame, kWork, {0, 0, 478, 1039}},
        {"height cap from the bottom edge", {0, 0, 300, 5000}, SizingEdge::Bottom, kFrame, kWork, {0, 0, 478, 1039}},
        // A narrow work area caps the width.
        {"width cap", {0, 0, 500, 500}, SizingEdge::Right, kFrame, {0, 0, 300, 2000}, {0, 0, 300, 654}},
        // A zero or negative client becomes 1 wide and nearest(844 / 390) = 2 high.
        {"collapsed width", {10, 10, 10, 10}, SizingEdge::Right, kFrame, kWork, {10, 10, 27, 51}},
        {"collapsed height", {10, 10, 100, 20}, SizingEdge::Top, kFrame, kWork, {10, -21, 27, 20}},
        // A work area smaller than the frame still gives a 1-pixel client.
        {"tiny work area", {0, 0, 800, 800}, SizingEdge::Right, kFrame, {0, 0, 10, 10}, {0, 0, 17, 41}},
    };
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(constrainWindowSizing(c.proposed, c.edge, c.frame, c.workArea), c.expected);
    }
}

struct StartupCase {
    const char* name;
    Rect workArea;
    int dpi;
    FrameSize frame;
    Rect expected;
};

TEST(StartupGeometry, CentresTheScaledClientAndCapsEachSideOnItsOwn) {
    const StartupCase cases[] = {
        {"96 dpi", kWork, 96, kFrame, {757, 78, 1163, 961}},
        // 585 by 1266 plus the frame: the height is capped, the width keeps its value.
        {"144 dpi", kWork, 144, kFrame, {659, 0, 1260, 1040}},
        {"144 dpi on a tall screen", {0, 0, 2560, 1400}, 144, kFrame, {979, 47, 1580, 1352}},
        {"no frame, offset work area", {100, 50, 2020, 1130}, 96, {0, 0}, {865, 168, 1255, 1012}},
        {"monitor left of the primary", {-1920, 0, 0, 1040}, 96, kFrame, {-1163, 78, -757, 961}},
        {"both capped", {0, 0, 300, 400}, 96, kFrame, {0, 0, 300, 400}},
    };
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startupWindowRect(c.workArea, c.dpi, c.frame), c.expected);
    }
}

TEST(StartupGeometry, ScalesTheClientByDpi) {
    EXPECT_EQ(scaledClientSize(96).width, 390);
    EXPECT_EQ(scaledClientSize(96).height, 844);
    EXPECT_EQ(scaledClientSize(144).width, 585);
    EXPECT_EQ(scaledClientSize(144).height, 1266);
    EXPECT_EQ(scaledClientSize(120).width, 488);  // 487.5 rounds up
    EXPECT_EQ(scaledClientSize(120).height, 1055);
}

TEST(StartupGeometry, RefusesAnEmptyWorkArea) {
    for (const Rect& work : {Rect{0, 0, 0, 100}, Rect{0, 0, 100, 0}, Rect{10, 10, 5, 20}}) {
        EXPECT_THAT([&] { startupWindowRect(work, 96, kFrame); },
                    test::ThrowsWithText("Invalid startup display geometry."));
    }
}

TEST(ContentWidths, ColumnKeepsThePortraitAndThePageItsInset) {
    EXPECT_DOUBLE_EQ(contentColumnWidth(1000, 844), 390);
    EXPECT_DOUBLE_EQ(contentColumnWidth(300, 844), 300);
    EXPECT_DOUBLE_EQ(contentColumnWidth(-5, 844), 0);
    EXPECT_DOUBLE_EQ(pageHostWidth(390, "home"), 366);
    EXPECT_DOUBLE_EQ(pageHostWidth(390, "tablet"), 390);
    EXPECT_DOUBLE_EQ(pageHostWidth(10, "settings"), 0);
}

}  // namespace
}  // namespace pole::ui
