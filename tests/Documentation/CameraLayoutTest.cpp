#include "Documentation/CameraLayout.h"

#include <gtest/gtest.h>

namespace pole::camera {
namespace {

TEST(CameraLayout, PartsFollowTheWindowSize) {
    const CameraWindowLayout layout = cameraWindowLayout(800, 760);
    EXPECT_EQ(layout.cameraList, QRect(16, 16, 768, 30));
    EXPECT_EQ(layout.statusLine, QRect(16, 52, 768, 52));
    EXPECT_EQ(layout.preview, QRect(16, 112, 768, 568));
    // Three buttons of (800 - 32 - 16) / 3 = 250 with gaps of 8.
    EXPECT_EQ(layout.capture, QRect(16, 696, 250, 48));
    EXPECT_EQ(layout.accept, QRect(274, 696, 250, 48));
    EXPECT_EQ(layout.cancel, QRect(532, 696, 250, 48));

    // A window squeezed below its parts keeps every part at least one pixel.
    const CameraWindowLayout tiny = cameraWindowLayout(20, 100);
    EXPECT_EQ(tiny.cameraList.width(), 1);
    EXPECT_EQ(tiny.preview, QRect(16, 112, 1, 1));
    EXPECT_EQ(tiny.capture.width(), 1);
}

TEST(CameraLayout, MonitorCapsTheOpeningAndSmallestSize) {
    struct Case {
        QSize monitor, opening, smallest;
    };
    const Case cases[] = {
        {{1920, 1080}, {800, 760}, {320, 400}},
        {{1024, 600}, {800, 600}, {320, 400}},
        {{300, 380}, {300, 380}, {300, 380}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cameraWindowSize(c.monitor), c.opening);
        EXPECT_EQ(cameraWindowMinimumSize(c.monitor), c.smallest);
    }
}

TEST(CameraLayout, FramesAreLetterboxedWhole) {
    struct Case {
        const char* name;
        QSize preview, frame;
        QRect expected;
    };
    const Case cases[] = {
        {"same shape", {800, 600}, {640, 480}, {0, 0, 800, 600}},
        {"landscape into a wider preview: bars left and right", {800, 480}, {640, 480}, {80, 0, 640, 480}},
        {"wide frame: bars above and below", {800, 600}, {1600, 400}, {0, 200, 800, 200}},
        {"portrait frame: bars left and right", {800, 600}, {300, 400}, {175, 0, 450, 600}},
        {"large frame scaled down", {400, 300}, {4000, 3000}, {0, 0, 400, 300}},
        {"no frame", {400, 300}, {0, 0}, {}},
        {"no preview", {0, 0}, {640, 480}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(letterboxRect(c.preview, c.frame), c.expected);
    }
}

}  // namespace
}  // namespace pole::camera
