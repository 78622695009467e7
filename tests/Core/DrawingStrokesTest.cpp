#include "Core/DrawingStrokes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pole;

namespace {

struct ExpectedStroke {
    float width;
    std::vector<DrawingPoint> points;
};

struct StrokesCase {
    const char* text;
    std::vector<ExpectedStroke> expected;
};

constexpr float kClamped = 158.44662f;  // (0, 0) or (100, 100) moved onto the pole circle

TEST(ParseDrawingStrokes, ReadsWhatItCanAndDropsTheRest) {
    const StrokesCase cases[] = {
        {"", {}},
        {";;;", {}},
        {";", {}},
        {"510,520 530,540", {{4.0f, {{510, 520}, {530, 540}}}}},
        {"4|510,520 530,540 ;", {{4.0f, {{510, 520}, {530, 540}}}}},
        // Points off the pole circle are moved onto it as they are read.
        {"10,20 30,40", {{4.0f, {{154.9078f, 162.0212f}, {154.7602f, 162.1718f}}}}},
        {"35|512,512 600.25,480.5 ;70|300,700 ;", {{35.0f, {{512, 512}, {600.25f, 480.5f}}}, {70.0f, {{300, 700}}}}},
        {" 12.5 |512,512", {{12.5f, {{512, 512}}}}},
        {"1|512,512;200|512,512", {{1.0f, {{512, 512}}}, {200.0f, {{512, 512}}}}},
        {"0.5|512,512", {}},
        {"201|512,512", {}},
        {"0|512,512", {}},
        {"250|512,512", {}},
        {"4x|512,512", {}},
        {"35x|512,512", {}},
        {"|512,512", {}},
        {"1e400|512,512", {}},
        {"3.5e1|512,512", {{35.0f, {{512, 512}}}}},
        {"4|510,520 2000,30 540,550", {{4.0f, {{510, 520}, {540, 550}}}}},
        {"4|10;20 30,40", {}},
        {"35|1030,512 100,100 512;600", {{35.0f, {{kClamped, kClamped}}}}},
        {"4|512;512 600,600", {}},
        {"4|-1,512 512,-0.5 512,512", {{4.0f, {{512, 512}}}}},
        {"4|512 , 512\t\n600 ,\n600", {{4.0f, {{512, 512}, {600, 600}}}}},
        {"4|512x512 600,600", {{4.0f, {{600, 600}}}}},
        {"4|512,512 abc 600,600", {{4.0f, {{512, 512}}}}},
        {"4|0,0", {{4.0f, {{kClamped, kClamped}}}}},
        {"4|512,100", {{4.0f, {{512, 100}}}}},
        {"4|1000,512 1020,512", {{4.0f, {{1000, 512}, {1012, 512}}}}},
        {"2|1|512,512", {}},
        {"4|512,512;;7|600,600", {{4.0f, {{512, 512}}}, {7.0f, {{600, 600}}}}},
    };
    for (const auto& c : cases) {
        const auto strokes = parseDrawingStrokes(c.text);
        ASSERT_EQ(strokes.size(), c.expected.size()) << '"' << c.text << '"';
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            EXPECT_FLOAT_EQ(strokes[i].width, c.expected[i].width) << c.text;
            ASSERT_EQ(strokes[i].points.size(), c.expected[i].points.size()) << c.text;
            for (std::size_t j = 0; j < strokes[i].points.size(); ++j) {
                EXPECT_NEAR(strokes[i].points[j].x, c.expected[i].points[j].x, 1e-3) << c.text;
                EXPECT_NEAR(strokes[i].points[j].y, c.expected[i].points[j].y, 1e-3) << c.text;
            }
        }
    }
}

TEST(ClampToPoleCircle, MovesOnlyPointsOutsideTheCircle) {
    const struct {
        DrawingPoint in;
        DrawingPoint out;
    } cases[] = {
        {{512, 512}, {512, 512}},       {{512, 100}, {512, 100}},
        {{1012, 512}, {1012, 512}},     {{512, 12}, {512, 12}},
        {{1020, 512}, {1012, 512}},     {{512, 1024}, {512, 1012}},
        {{0, 0}, {kClamped, kClamped}}, {{1024, 1024}, {1024 - kClamped, 1024 - kClamped}},
    };
    for (const auto& c : cases) {
        const DrawingPoint p = clampToPoleCircle(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-3) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(p.y, c.out.y, 1e-3) << c.in.x << "," << c.in.y;
    }
}

TEST(FormatDrawingStrokes, WritesSixSignificantDigitsAndReadsBack) {
    const struct {
        std::vector<DrawingStroke> strokes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{{{}, 35.0f}}, ""},
        {{{{{400, 300}}, 35.0f}}, "35|400,300 ;"},
        {{{{{512, 512}, {600.25f, 480.5f}}, 35.0f}, {{{300, 700}}, 70.0f}}, "35|512,512 600.25,480.5 ;70|300,700 ;"},
        {{{{{123.4567f, 1011.996f}}, 4.5f}}, "4.5|123.457,1012 ;"},
        {{{{}, 70.0f}, {{{kClamped, kClamped}}, 35.0f}}, "35|158.447,158.447 ;"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDrawingStrokes(c.strokes), c.text);

    const auto back = parseDrawingStrokes("35|512,512 600.25,480.5 ;70|300,700 ;");
    EXPECT_EQ(formatDrawingStrokes(back), "35|512,512 600.25,480.5 ;70|300,700 ;");
}

}  // namespace
