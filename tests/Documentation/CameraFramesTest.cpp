#include "Documentation/CameraFrames.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pole::camera {
namespace {

// A picture whose every pixel names its own row and column: blue = column,
// green = row, red = 0x5A, spare byte = 0x77.
std::vector<std::uint8_t> numberedRows(std::uint32_t width, std::uint32_t height, std::size_t stride, bool bottomUp) {
    std::vector<std::uint8_t> bytes(stride * height, 0xEE);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t memoryRow = bottomUp ? height - 1 - y : y;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = bytes.data() + memoryRow * stride + x * 4;
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = 0x5A;
            pixel[3] = 0x77;
        }
    }
    return bytes;
}

void expectTopRowFirst(const Frame& frame, std::uint32_t width, std::uint32_t height) {
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    ASSERT_EQ(frame.pixels.size(), std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = frame.pixels.data() + (y * width + x) * 4;
            ASSERT_EQ(pixel[0], x) << x << "," << y;
            ASSERT_EQ(pixel[1], y) << x << "," << y;
            ASSERT_EQ(pixel[2], 0x5A);
        }
    }
}

TEST(CameraFrames, BuffersOfEveryStrideGiveTheTopRowFirst) {
    constexpr std::uint32_t width = 7;
    constexpr std::uint32_t height = 5;
    struct Case {
        const char* name;
        std::size_t padding;
        bool bottomUp;
    };
    const Case cases[] = {
        {"top-down, tight rows", 0, false},
        {"top-down, padded rows", 12, false},
        {"bottom-up, tight rows", 0, true},
        {"bottom-up, padded rows", 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t stride = width * 4 + c.padding;
        const auto bytes = numberedRows(width, height, stride, c.bottomUp);
        const std::int64_t signedStride =
            c.bottomUp ? -static_cast<std::int64_t>(stride) : static_cast<std::int64_t>(stride);
        expectTopRowFirst(copyFrameBuffer(bytes.data(), bytes.size(), signedStride, width, height), width, height);

        // The same picture reached through its top row and a pitch.
        const std::uint8_t* top = c.bottomUp ? bytes.data() + stride * (height - 1) : bytes.data();
        expectTopRowFirst(copyFrameRows(top, static_cast<std::ptrdiff_t>(signedStride), width, height), width, height);
    }
}

TEST(CameraFrames, BuffersTooNarrowOrTooShortAreRefused) {
    constexpr std::uint32_t width = 4;
    constexpr std::uint32_t height = 3;
    const auto bytes = numberedRows(width, height, width * 4, false);
    struct Case {
        const char* name;
        std::size_t length;
        std::int64_t stride;
    };
    const Case cases[] = {
        {"stride narrower than a row", bytes.size(), width * 4 - 1},
        {"negative stride narrower than a row", bytes.size(), -(width * 4 - 1)},
        {"one byte short", bytes.size() - 1, width * 4},
        {"one byte short, bottom-up", bytes.size() - 1, -static_cast<std::int64_t>(width * 4)},
        {"padded stride beyond the buffer", bytes.size(), width * 4 + 4},
        {"no stride at all", bytes.size(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT([&] { copyFrameBuffer(bytes.data(), c.length, c.stride, width, height); },
                    test::ThrowsWithText("Camera returned an incomplete frame."));
    }
    for (const std::ptrdiff_t pitch : {std::ptrdiff_t{15}, std::ptrdiff_t{-15}}) {
        EXPECT_THAT([&] { copyFrameRows(bytes.data() + 32, pitch, width, height); },
                    test::ThrowsWithText("Invalid camera frame stride."))
            << pitch;
    }
}

// A stream fed with one-pixel pictures; returns which offers were taken.
std::vector<bool> offerAt(StreamState& state, const std::vector<std::uint64_t>& times) {
    std::vector<bool> taken;
    for (const std::uint64_t now : times) {
        taken.push_back(offerFrame(state, now, 1, 1, [] { return Frame{1, 1, {1, 2, 3, 4}}; }));
    }
    return taken;
}

TEST(CameraFrames, FramesCloserThanThirtyThreeMillisecondsAreDropped) {
    StreamState state;
    EXPECT_EQ(offerAt(state, {5000, 5010, 5032, 5033, 5065, 5066, 5200}),
              (std::vector<bool>{true, false, false, true, false, true, true}));
    EXPECT_EQ(state.lastFrameTime, 5200u);
    EXPECT_TRUE(readStream(state).errorText.empty());
}

TEST(CameraFrames, AFailedStreamKeepsItsLastFrameAndTakesNoMore) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
        const char* message;
    };
    const Case cases[] = {
        {"no width", 0, 10, "Unsupported camera frame dimensions."},
        {"no height", 10, 0, "Unsupported camera frame dimensions."},
        {"above 100,000,000 pixels", 10'001, 10'000, "Unsupported camera frame dimensions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamState state;
        ASSERT_EQ(offerAt(state, {1000}), std::vector<bool>{true});
        const auto first = readStream(state).frame;
        bool copied = false;
        EXPECT_FALSE(offerFrame(state, 2000, c.width, c.height, [&] {
            copied = true;
            return Frame{};
        }));
        EXPECT_FALSE(copied) << "the size is checked before anything is allocated";
        EXPECT_EQ(readStream(state).errorText, c.message);
        EXPECT_EQ(offerAt(state, {3000}), std::vector<bool>{false});
        EXPECT_EQ(readStream(state).frame, first);
    }

    // A copy that fails leaves its message; a later failure replaces it.
    StreamState state;
    offerFrame(state, 1000, 2, 2, []() -> Frame { throw std::runtime_error("Camera returned an incomplete frame."); });
    EXPECT_EQ(readStream(state).errorText, "Camera returned an incomplete frame.");
    recordStreamFailure(state, "Camera disconnected or stopped.");
    EXPECT_EQ(readStream(state).errorText, "Camera disconnected or stopped.");
    EXPECT_EQ(readStream(state).frame, nullptr);
}

TEST(CameraFrames, AStoppingStreamChangesNothing) {
    StreamState state;
    offerAt(state, {1000});
    const auto before = readStream(state);
    state.stopping = true;
    EXPECT_EQ(offerAt(state, {2000}), std::vector<bool>{false});
    recordStreamFailure(state, "Camera disconnected or stopped.");
    EXPECT_EQ(readStream(state).frame, before.frame);
    EXPECT_EQ(readStream(state).errorText, "");
    EXPECT_EQ(state.lastFrameTime, 1000u);
}

TEST(CameraFrames, FailureMessageCarriesTheStepAndEightHexDigits) {
    EXPECT_EQ(cameraFailureMessage("Open camera"),
              "Open camera failed (0x80004005). Check camera permissions and close other apps "
              "using the camera.");
    EXPECT_EQ(cameraFailureMessage("JPEG output", 0xAB),
              "JPEG output failed (0x000000AB). Check camera permissions and close other apps "
              "using the camera.");
}

}  // namespace
}  // namespace pole::camera
