#include "Calculators/DecayOutline.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace pole::decay {
namespace {

constexpr double kRadius40 = 40 / (2 * std::numbers::pi);  // about 6.366 inches

double distance(const Point& point) { return std::hypot(point.x, point.y); }

void expectAt(const Point& point, double x, double y, const std::string& label) {
    EXPECT_NEAR(point.x, x, 1e-9) << label;
    EXPECT_NEAR(point.y, y, 1e-9) << label;
}

TEST(DecayOutline, GivesEachKindItsNumberOfPoints) {
    struct Case {
        Area area;
        std::size_t points;
    };
    const std::vector<Case> cases{
        {{Kind::ShellRot, 25, 0, 4, 'N'}, 362},        {{Kind::ShellRot, 25, 0, 2, 'E'}, 362},
        {{Kind::ShellRot, 25, 0, 1, 'W'}, 362},        {{Kind::ExteriorPocket, 30, 20, 4, 'S'}, 242},
        {{Kind::EnclosedPocket, 20, 10, 4, 'E'}, 180}, {{Kind::HeartRot, 20, 0, 4, 'N'}, 180},
    };
    for (const Case& c : cases) {
        const CalculatorLayer layer = decayAreaOutline({40, false, {c.area}});
        ASSERT_EQ(layer.size(), 1u);
        EXPECT_EQ(layer[0].size(), c.points) << static_cast<int>(c.area.kind);
        for (const Point& point : layer[0]) EXPECT_LE(distance(point), 1.0 + 1e-12);
    }
}

TEST(DecayOutline, LeavesOutAreasThatFailTheirCheck) {
    const CalculatorLayer layer = decayAreaOutline(
        {40,
         false,
         {{Kind::ShellRot, 25, 0, 2, 'N'}, {Kind::ShellRot, 25, 0, 3, 'N'}, {Kind::HeartRot, 20, 0, 4, 'N'}}});
    ASSERT_EQ(layer.size(), 2u);
    EXPECT_EQ(layer[0].size(), 362u);
    EXPECT_EQ(layer[1].size(), 180u);

    EXPECT_TRUE(decayAreaOutline({}).empty());
    EXPECT_TRUE(decayAreaOutline({121, false, {{Kind::HeartRot, 20, 0, 4, 'N'}}}).empty());
    EXPECT_TRUE(decayAreaOutline({40, false, {{static_cast<Kind>(4), 20, 10, 4, 'N'}}}).empty());
}

TEST(DecayOutline, HalfShellRotToTheNorthRunsFromWestToEast) {
    const std::vector<Point> outline = decayAreaOutline({40, false, {{Kind::ShellRot, 25, 0, 2, 'N'}}}).at(0);
    ASSERT_EQ(outline.size(), 362u);
    expectAt(outline[0], -1, 0, "first surface point");
    expectAt(outline[90], 0, -1, "91st surface point");
    expectAt(outline[180], 1, 0, "181st surface point");
    // The inner contour starts back on the surface, reaches the full depth a
    // fifth of the arc in from each end and keeps it through the middle.
    const double inner = 1 - 2.5 / kRadius40;  // about 0.607
    expectAt(outline[181], 1, 0, "inner contour start");
    expectAt(outline[181 + 90], 0, -inner, "inner contour middle");
    EXPECT_NEAR(distance(outline[181 + 36]), inner, 1e-9);
    EXPECT_NEAR(distance(outline[181 + 18]), 1 - 0.5 * 2.5 / kRadius40, 1e-9);  // half depth at a tenth
    expectAt(outline[361], -1, 0, "inner contour end");
}

TEST(DecayOutline, FullShellRotIsARingAndTheSideTurnsEveryArea) {
    const std::vector<Point> ring = decayAreaOutline({40, false, {{Kind::ShellRot, 20, 0, 4, 'E'}}}).at(0);
    for (std::size_t i = 0; i < 181; ++i) EXPECT_NEAR(distance(ring[i]), 1.0, 1e-9) << i;
    for (std::size_t i = 181; i < 362; ++i) EXPECT_NEAR(distance(ring[i]), 1 - 2.0 / kRadius40, 1e-9) << i;
    expectAt(ring[0], -1, 0, "ring starts opposite its side");

    // The middle of a half shell rot's surface arc lies on its side.
    const std::vector<std::pair<char, Point>> sides{{'N', {0, -1}}, {'S', {0, 1}}, {'E', {1, 0}}, {'W', {-1, 0}}};
    for (const auto& [side, middle] : sides) {
        const std::vector<Point> outline = decayAreaOutline({40, false, {{Kind::ShellRot, 25, 0, 2, side}}}).at(0);
        expectAt(outline[90], middle.x, middle.y, std::string("shell rot ") + side);
        const std::vector<Point> pocket =
            decayAreaOutline({40, false, {{Kind::ExteriorPocket, 30, 20, 4, side}}}).at(0);
        expectAt(pocket[60], middle.x, middle.y, std::string("pocket ") + side);
    }
}

TEST(DecayOutline, CircularAreasLieWhereTheirShellLeavesThem) {
    // A heart rot with a 2.0-inch shell fills the centre to a radius of about 0.686.
    const std::vector<Point> heart = decayAreaOutline({40, false, {{Kind::HeartRot, 20, 0, 4, 'W'}}}).at(0);
    for (const Point& point : heart) EXPECT_NEAR(distance(point), 1 - 2.0 / kRadius40, 1e-9);
    expectAt(heart[0], 1 - 2.0 / kRadius40, 0, "heart rot first point");

    // An enclosed pocket of 2.0 inches with a 1.0-inch shell to the east: a
    // circle of radius about 0.157 around about (0.686, 0).
    const std::vector<Point> pocket = decayAreaOutline({40, false, {{Kind::EnclosedPocket, 20, 10, 4, 'E'}}}).at(0);
    const double centre = (kRadius40 - 1.0 - 1.0) / kRadius40;
    EXPECT_NEAR(centre, 0.686, 0.001);
    for (const Point& point : pocket) EXPECT_NEAR(std::hypot(point.x - centre, point.y), 1.0 / kRadius40, 1e-9);
    expectAt(pocket[0], centre + 1.0 / kRadius40, 0, "pocket first point");
    expectAt(pocket[90], centre - 1.0 / kRadius40, 0, "pocket opposite point");
    // Its outer edge lies the shell inside the surface.
    EXPECT_NEAR(pocket[0].x, 1 - 1.0 / kRadius40, 1e-9);

    // To the north the same pocket's centre is above the pole's.
    const std::vector<Point> north = decayAreaOutline({40, false, {{Kind::EnclosedPocket, 20, 10, 4, 'N'}}}).at(0);
    expectAt(north[0], 1.0 / kRadius40, -centre, "north pocket first point");
}

TEST(DecayOutline, ExteriorPocketSpansItsOpeningAndReachesItsDepth) {
    // 3 inches wide and 2 deep to the east.
    const std::vector<Point> pocket = decayAreaOutline({40, false, {{Kind::ExteriorPocket, 30, 20, 4, 'E'}}}).at(0);
    const double chord = std::sqrt(kRadius40 * kRadius40 - 1.5 * 1.5);
    expectAt(pocket[0], chord / kRadius40, -1.5 / kRadius40, "one edge");
    expectAt(pocket[120], chord / kRadius40, 1.5 / kRadius40, "other edge");
    expectAt(pocket[121], chord / kRadius40, 1.5 / kRadius40, "bottom starts at the other edge");
    expectAt(pocket[121 + 60], (chord - 2.0) / kRadius40, 0, "deepest point");
    expectAt(pocket[241], chord / kRadius40, -1.5 / kRadius40, "bottom ends at the first edge");

    // A pocket to the south as deep as a 6-inch opening allows reaches almost
    // to the far side and stays within the circle.
    const std::vector<Point> deep = decayAreaOutline({40, false, {{Kind::ExteriorPocket, 60, 119, 4, 'S'}}}).at(0);
    double highest = 0;
    for (const Point& point : deep) {
        EXPECT_LE(distance(point), 1.0 + 1e-12);
        highest = std::min(highest, point.y);
    }
    EXPECT_LT(highest, -0.8);  // it reaches the northern half
}

TEST(DecayOutline, ReadsTheLayerOnlyWhenTheRecordHasOne) {
    const std::string valid = "ZUNO1 40 0 2 0 25 0 2 N 3 20 0 4 N";
    struct Case {
        const char* flag;  // nullptr: no field
        std::string input;
        std::size_t outlines;
    };
    const std::vector<Case> cases{
        {"1", valid, 2},          {"0", valid, 0},
        {"", valid, 0},           {nullptr, valid, 0},
        {"yes", valid, 0},        {" 1", valid, 0},
        {"1 ", valid, 0},         {"1", "", 0},
        {"1", "ZUNO1 40 0 0", 0}, {"1", "ZUNO1 40 0 1 0 25 0 3 N", 0},
        {"0", "damaged", 0},
    };
    for (const Case& c : cases) {
        Inspection record;
        if (c.flag != nullptr) record.fields["calculator_layer"] = c.flag;
        record.fields["calculator_input"] = c.input;
        EXPECT_EQ(readCalculatorLayer(record).size(), c.outlines) << (c.flag ? c.flag : "(none)") << " " << c.input;
    }

    Inspection damaged;
    damaged.fields["calculator_layer"] = "1";
    damaged.fields["calculator_input"] = "ZUNO1 40 0 2 0 25 0 2 N";
    EXPECT_EQ(test::messageOf([&] { readCalculatorLayer(damaged); }), "Invalid calculator area.");
    damaged.fields["calculator_input"] = "ZUNO 40 0 0";
    EXPECT_EQ(test::messageOf([&] { readCalculatorLayer(damaged); }), "Unsupported or damaged calculator data.");
}

}  // namespace
}  // namespace pole::decay
