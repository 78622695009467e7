// The inspection report's reading of the records (FuzzRecords.h gives the
// input's form): rows of the Completed records in report order for both
// layouts, pages that hold every row once, at most twenty of one job each,
// the page texts and totals, and map places inside the map's square. Nothing
// here may throw.
#include "FuzzRecords.h"
#include "FuzzSupport.h"
#include "Reports/PageValues.h"
#include "Reports/Pagination.h"
#include "Reports/PlotPositions.h"
#include "Reports/ReportRows.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    using namespace pole::reports;
    const std::vector<Inspection> records = fuzz::parseRecords(fuzz::inputText(data, size));
    const auto completed = static_cast<std::size_t>(std::count_if(
        records.begin(), records.end(), [](const Inspection& r) { return r.status == kStatusCompleted; }));
    FUZZ_CHECK(selectReportInspections(records, false).size() == completed);
    FUZZ_CHECK(selectReportInspections(records, true).size() <= completed);

    for (const Layout layout : {Layout::Legacy, Layout::Customer}) {
        const std::vector<Row> rows = buildRows(records, layout);
        FUZZ_CHECK(rows.size() == completed);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const Inspection& a = rows[i - 1].inspection;
            const Inspection& b = rows[i].inspection;
            FUZZ_CHECK(a.createdLocal < b.createdLocal || (a.createdLocal == b.createdLocal && a.id <= b.id));
        }
        for (const Row& row : rows) {
            FUZZ_CHECK(row.inspection.status == kStatusCompleted);
            FUZZ_CHECK(row.poleNumber == row.inspection.poleNumber);
            (void)methodMarksKey(row.inspection);
            (void)tabletMethodMarks(row.inspection);
        }

        const std::vector<Page> pages = paginate(rows);
        std::vector<int> seen(rows.size(), 0);
        for (const Page& page : pages) {
            FUZZ_CHECK(!page.rows.empty() && page.rows.size() <= kRowsPerPage);
            FUZZ_CHECK(page.number >= 1 && page.number <= page.count);
            for (std::size_t k = 0; k < page.rows.size(); ++k) {
                const std::uint64_t index = page.rows[k];
                FUZZ_CHECK(index < rows.size());
                FUZZ_CHECK(k == 0 || page.rows[k - 1] < index);
                FUZZ_CHECK(rows[index].inspection.header.jobNumber == page.jobNumber);
                ++seen[index];
            }
            std::vector<Row> pageRowList;
            for (const std::uint64_t index : page.rows) pageRowList.push_back(rows[index]);
            const std::size_t n = pageRowList.size();
            (void)commonValue(pageRowList, 0, n, [](const Row& row) { return row.inspection.header.mapNumber; });
            const std::string weather = weatherSummary(pageRowList, 0, n);
            FUZZ_CHECK(weather.empty() || (weather.front() != ' ' && weather.back() != ' '));
            (void)legalDescription(pageRowList.front().inspection.header);
            const std::vector<std::int64_t> totals = columnTotals(pageRowList, 0, n, layout);
            const std::size_t methods = methodColumns(pageRowList.front(), layout).size();
            FUZZ_CHECK(totals.size() == methods + 2);
            for (std::size_t j = 0; j < totals.size(); ++j) {
                FUZZ_CHECK(totals[j] >= 0);
                FUZZ_CHECK(j >= methods || totals[j] <= static_cast<std::int64_t>(n));
            }
            std::size_t previous = 0;
            bool first = true;
            for (const PlotPosition& place : plotPositions(pageRowList, 0, n)) {
                FUZZ_CHECK(place.row < n && (first || place.row > previous));
                FUZZ_CHECK(std::isfinite(place.x) && std::isfinite(place.y));
                FUZZ_CHECK(place.x >= 0.0 && place.x <= 1.0 && place.y >= 0.0 && place.y <= 1.0);
                const auto& fix = pageRowList[place.row].inspection.gps;
                FUZZ_CHECK(fix && fix->hasValidCoordinates());
                previous = place.row;
                first = false;
            }
        }
        FUZZ_CHECK(std::all_of(seen.begin(), seen.end(), [](int count) { return count == 1; }));
    }
    return 0;
}
