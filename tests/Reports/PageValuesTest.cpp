#include "Reports/PageValues.h"
#include "Reports/PlotPositions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace pole;
using namespace pole::reports;

namespace {

std::vector<Row> rowsWithHeaders(const std::vector<std::pair<std::string, std::string>>& customerAndInspector) {
    std::vector<Row> rows;
    for (const auto& [customer, inspector] : customerAndInspector) {
        Row row;
        row.inspection.header.customer = customer;
        row.inspection.header.inspector = inspector;
        rows.push_back(row);
    }
    return rows;
}

TEST(PageValues, CommonValueOrMultiple) {
    const auto customer = [](const Row& row) { return row.inspection.header.customer; };
    const auto inspector = [](const Row& row) { return row.inspection.header.inspector; };
    const std::vector<Row> rows = rowsWithHeaders({{"North Co-op", ""}, {"North Co-op", "Dana"}, {"South", "Dana"}});
    EXPECT_EQ(commonValue(rows, 0, 2, customer), "North Co-op");
    EXPECT_EQ(commonValue(rows, 0, 3, customer), "Multiple");
    EXPECT_EQ(commonValue(rows, 0, 2, inspector), "Multiple");  // empty on one row, set on another
    EXPECT_EQ(commonValue(rows, 1, 3, inspector), "Dana");
    EXPECT_EQ(commonValue(rows, 0, 1, inspector), "");
    EXPECT_EQ(commonValue(rows, 2, 2, inspector), "Multiple");
}

TEST(PageValues, WeatherSummaryListsEachConditionOnce) {
    const struct {
        std::vector<std::string> weather;
        std::string summary;
    } cases[] = {
        {{"Clear", "Clear", "Rain"}, "Clear / Rain"},
        {{"Light Rain 12mph-NW 41F", "Light Rain", " Fog "}, "Light Rain / Fog"},
        {{"", "  ", "Cloudy"}, "Cloudy"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::vector<Row> rows(c.weather.size());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].inspection.header.weather = c.weather[i];
        EXPECT_EQ(weatherSummary(rows, 0, 99), c.summary);
    }
}

TEST(PageValues, LegalDescription) {
    const struct {
        std::optional<std::int32_t> township, range, section;
        std::string side;
        std::string text;
    } cases[] = {
        {12, std::nullopt, 5, "A", "TWNSHP 12N Section 5 Side A"},
        {12, 3, 5, "", "TWNSHP 12N RANGE 3W Section 5"},
        {std::nullopt, 104, std::nullopt, "B", "RANGE 104W Side B"},
        {std::nullopt, std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        Header header;
        header.township = c.township;
        header.rangeNumber = c.range;
        header.section = c.section;
        header.side = c.side;
        EXPECT_EQ(legalDescription(header), c.text);
    }
}

TEST(PageValues, MethodColumnsOfEachForm) {
    Row row;
    row.marks = {true, true, false, true, true, false, true, false};
    row.rejectOrDanger = true;
    EXPECT_EQ(methodColumns(row, Layout::Customer),
              (std::vector<bool>{false, true, true, false, true, false, true, false}));
    EXPECT_EQ(methodColumns(row, Layout::Legacy), (std::vector<bool>{false, true, true, false, true, false}));
    row.internalTreat = true;
    row.rejectOrDanger = false;
    EXPECT_EQ(methodColumns(row, Layout::Legacy).back(), true);
    EXPECT_EQ(methodColumns(row, Layout::Legacy)[4], false);
}

TEST(PageValues, ColumnTotals) {
    const auto rowOf = [](std::string superfume, std::string boron, bool visual, bool reject) {
        Row row;
        row.superfumeCount = std::move(superfume);
        row.boronCount = std::move(boron);
        row.marks[2] = visual;
        row.rejectOrDanger = reject;
        return row;
    };
    std::vector<Row> rows{rowOf("1", "2", true, false), rowOf("", "10", true, true), rowOf("x", "", false, false),
                          rowOf("+3", "1a", false, true), rowOf("007", " 4", true, false)};
    EXPECT_EQ(columnTotals(rows, 0, rows.size(), Layout::Legacy), (std::vector<std::int64_t>{3, 0, 0, 0, 2, 0, 8, 12}));
    EXPECT_EQ(columnTotals(rows, 0, rows.size(), Layout::Customer),
              (std::vector<std::int64_t>{3, 0, 0, 0, 0, 0, 2, 0, 8, 12}));
    EXPECT_EQ(columnTotals(rows, 1, 2, Layout::Legacy), (std::vector<std::int64_t>{1, 0, 0, 0, 1, 0, 0, 10}));
    EXPECT_EQ(columnTotals(rows, 0, 0, Layout::Legacy), std::vector<std::int64_t>(8, 0));

    // Counts at the largest 32-bit value add up without wrapping; a count past
    // it is not a count.
    std::vector<Row> large{rowOf("2147483647", "2147483647", false, false),
                           rowOf("2147483647", "2147483648", false, false)};
    const std::vector<std::int64_t> totals = columnTotals(large, 0, 2, Layout::Legacy);
    EXPECT_EQ(totals[6], 4294967294);
    EXPECT_EQ(totals[7], 2147483647);
}

Row rowAt(double latitude, double longitude, bool reject = false) {
    Row row;
    row.inspection.gps = GpsReading{};
    row.inspection.gps->latitude = latitude;
    row.inspection.gps->longitude = longitude;
    row.rejectOrDanger = reject;
    return row;
}

TEST(PlotPositions, PlacesPolesOnTheMap) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Expected {
        std::size_t row;
        double x, y;
    };
    const struct {
        const char* name;
        std::vector<Row> rows;
        std::vector<Expected> positions;
    } cases[] = {
        {"either side of the 180th meridian", {rowAt(10, 179.9), rowAt(10, -179.9)}, {{0, 0, 0.5}, {1, 1, 0.5}}},
        {"either side of the zero meridian", {rowAt(51.5, -0.1), rowAt(51.5, 0.1)}, {{0, 0, 0.5}, {1, 1, 0.5}}},
        {"north up", {rowAt(45, -100), rowAt(45.01, -100)}, {{0, 0.5, 1}, {1, 0.5, 0}}},
        {"a single pole sits in the middle", {rowAt(30, 20)}, {{0, 0.5, 0.5}}},
        {"poles at one place sit in the middle", {rowAt(30, 20), rowAt(30, 20)}, {{0, 0.5, 0.5}, {1, 0.5, 0.5}}},
        {"unusable fixes are left out",
         {Row{}, rowAt(nan, 1), rowAt(1, inf), rowAt(91, 0), rowAt(0, -180.5), rowAt(-90, 180)},
         {{5, 0.5, 0.5}}},
        {"no fix at all", {Row{}, rowAt(100, 0)}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<PlotPosition> positions = plotPositions(c.rows, 0, c.rows.size());
        ASSERT_EQ(positions.size(), c.positions.size()) << c.name;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(positions[i].row, c.positions[i].row) << c.name;
            EXPECT_NEAR(positions[i].x, c.positions[i].x, 1e-9) << c.name;
            EXPECT_NEAR(positions[i].y, c.positions[i].y, 1e-9) << c.name;
        }
    }
}

TEST(PlotPositions, EastWestIsShrunkByTheLatitude) {
    // 0.02 degree of longitude at 60 degrees north is as long as 0.01 of latitude.
    const std::vector<Row> rows{rowAt(60, 10), rowAt(60, 10.02), rowAt(60.01, 10)};
    const std::vector<PlotPosition> positions = plotPositions(rows, 0, 3);
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_NEAR(positions[1].x - positions[0].x, 1.0, 1e-3);
    EXPECT_NEAR(positions[0].y - positions[2].y, 1.0, 1e-9);
    // Only the given range counts, and the end may lie past the list.
    const std::vector<PlotPosition> tail = plotPositions(rows, 2, 40);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].row, 2u);
}

}  // namespace
