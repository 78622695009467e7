#include "Reports/Pagination.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <functional>
#include <string>
#include <vector>

using namespace pole;
using namespace pole::reports;

namespace {

// A row of job 7 on 2024-05-01, map M-1, T12N R3W section 5, side A; the
// change applied to its header makes the difference.
Row rowWith(const std::function<void(Inspection&)>& change = {}) {
    Row row;
    row.inspection.createdLocal = "2024-05-01T09:00:00.000";
    Header& header = row.inspection.header;
    header.jobNumber = "7";
    header.mapNumber = "M-1";
    header.township = 12;
    header.rangeNumber = 3;
    header.section = 5;
    header.side = "A";
    if (change) change(row.inspection);
    return row;
}

// The pages of the rows in this order, laid out by their places as the
// report lays out its entries.
std::vector<Page> pagesOf(const std::vector<Row>& rows) {
    std::vector<PagePlace> places;
    for (const Row& row : rows) places.push_back(pagePlace(row.inspection));
    return paginatePlaces(places);
}

// Pages as "job:number/count[rows]" texts.
std::vector<std::string> describe(const std::vector<Page>& pages) {
    std::vector<std::string> texts;
    for (const Page& page : pages) {
        texts.push_back(
            fmt::format("{}:{}/{}[{}]", page.jobNumber, page.number, page.count, fmt::join(page.rows, ",")));
    }
    return texts;
}

TEST(Pagination, TwentyRowsFillAPage) {
    std::vector<Row> rows(21, rowWith());
    const std::vector<Page> pages = pagesOf(rows);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].rows.size(), 20u);
    EXPECT_EQ(pages[0].number, 1u);
    EXPECT_EQ(pages[0].count, 2u);
    EXPECT_EQ(pages[1].rows, (std::vector<std::uint64_t>{20}));
    EXPECT_EQ(pages[1].number, 2u);
    EXPECT_EQ(pages[1].count, 2u);
    EXPECT_TRUE(pagesOf({}).empty());
}

TEST(Pagination, PagesByJobAndPlace) {
    const auto side = [](const char* s) { return rowWith([s](Inspection& r) { r.header.side = s; }); };
    const auto job = [](const char* j) { return rowWith([j](Inspection& r) { r.header.jobNumber = j; }); };
    const struct {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::string> pages;
    } cases[] = {
        {"alternating sides keep a page each",
         {side("A"), side("B"), side("A"), side("B"), side("A")},
         {"7:1/2[0,2,4]", "7:2/2[1,3]"}},
        {"jobs in order of first appearance", {job("7"), job("3"), job("7")}, {"7:1/1[0,2]", "3:1/1[1]"}},
        {"date is the first ten characters",
         {rowWith(), rowWith([](Inspection& r) { r.createdLocal = "2024-05-01T23:59:59.999"; }),
          rowWith([](Inspection& r) { r.createdLocal = "2024-05-02T00:00:00.000"; }),
          rowWith([](Inspection& r) { r.createdLocal = "2024-05"; })},
         {"7:1/3[0,1]", "7:2/3[2]", "7:3/3[3]"}},
        {"township direction counts only beside a number",
         {rowWith([](Inspection& r) { r.header.township.reset(); }), rowWith([](Inspection& r) {
              r.header.township.reset();
              r.header.townshipDirection = "S";
          }),
          rowWith([](Inspection& r) { r.header.townshipDirection = "S"; })},
         {"7:1/2[0,1]", "7:2/2[2]"}},
        {"range direction likewise",
         {rowWith([](Inspection& r) { r.header.rangeNumber.reset(); }), rowWith([](Inspection& r) {
              r.header.rangeNumber.reset();
              r.header.rangeDirection = "E";
          }),
          rowWith([](Inspection& r) { r.header.rangeDirection = "E"; })},
         {"7:1/2[0,1]", "7:2/2[2]"}},
        {"an absent number differs from every number",
         {rowWith([](Inspection& r) { r.header.section.reset(); }), rowWith(),
          rowWith([](Inspection& r) { r.header.section = 0; })},
         {"7:1/3[0]", "7:2/3[1]", "7:3/3[2]"}},
        {"map number and range number split",
         {rowWith([](Inspection& r) { r.header.mapNumber = "M-2"; }),
          rowWith([](Inspection& r) { r.header.rangeNumber = 4; }), rowWith()},
         {"7:1/3[0]", "7:2/3[1]", "7:3/3[2]"}},
        {"location and customer do not split",
         {rowWith([](Inspection& r) { r.header.location = "North"; }),
          rowWith([](Inspection& r) { r.header.customer = "Other"; })},
         {"7:1/1[0,1]"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(pagesOf(c.rows)), c.pages) << c.name;
    }
}

TEST(Pagination, AFullPageOfOnePlaceOpensAnotherWhileOthersContinue) {
    std::vector<Row> rows;
    for (int i = 0; i < 20; ++i) rows.push_back(rowWith());
    rows.push_back(rowWith([](Inspection& r) { r.header.side = "B"; }));
    rows.push_back(rowWith());
    rows.push_back(rowWith([](Inspection& r) { r.header.side = "B"; }));
    rows.push_back(rowWith());
    const std::vector<Page> pages = pagesOf(rows);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].rows.size(), 20u);
    EXPECT_EQ(pages[1].rows, (std::vector<std::uint64_t>{20, 22}));
    EXPECT_EQ(pages[2].rows, (std::vector<std::uint64_t>{21, 23}));
    EXPECT_EQ(pages[2].number, 3u);
    EXPECT_EQ(pages[2].count, 3u);
}

}  // namespace
