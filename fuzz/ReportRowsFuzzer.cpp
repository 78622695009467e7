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
#include "Reports/ReportExport.h"
#include "Reports/ReportRows.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    using namespace pole::reports;
    const ListedInspections records(fuzz::parseRecords(fuzz::inputText(data, size)));
    std::size_t completed = 0;
    for (const Inspection& record : records.load(records.ids())) completed += record.status == kStatusCompleted;
    // Selected as the report selects: a batch at a time, then in report order.
    const std::vector<ReportEntry> entries = selectReportEntries(records, false);
    FUZZ_CHECK(entries.size() == completed);
    FUZZ_CHECK(selectReportEntries(records, true).size() <= completed);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const ReportEntry& a = entries[i - 1];
        const ReportEntry& b = entries[i];
        FUZZ_CHECK(a.createdLocal < b.createdLocal || (a.createdLocal == b.createdLocal && a.id <= b.id));
    }

    const std::vector<Page> pages = paginateEntries(entries);
    std::vector<int> seen(entries.size(), 0);
    for (const Page& page : pages) {
        FUZZ_CHECK(!page.rows.empty() && page.rows.size() <= kRowsPerPage);
        FUZZ_CHECK(page.number >= 1 && page.number <= page.count);
        for (std::size_t k = 0; k < page.rows.size(); ++k) {
            const std::uint64_t index = page.rows[k];
            FUZZ_CHECK(index < entries.size());
            FUZZ_CHECK(k == 0 || page.rows[k - 1] < index);
            FUZZ_CHECK(entries[index].place.jobNumber == page.jobNumber);
            ++seen[index];
        }
    }
    FUZZ_CHECK(std::all_of(seen.begin(), seen.end(), [](int count) { return count == 1; }));

    for (const Layout layout : {Layout::Legacy, Layout::Customer}) {
        for (const Page& page : pages) {
            // The page's rows as the report reads them while it draws the page.
            const std::vector<Row> pageRowList = readPageRows(records, entries, page, layout);
            FUZZ_CHECK(pageRowList.size() == page.rows.size());
            for (std::size_t k = 0; k < pageRowList.size(); ++k) {
                const Row& row = pageRowList[k];
                FUZZ_CHECK(row.inspection.id == entries[page.rows[k]].id);
                FUZZ_CHECK(row.inspection.status == kStatusCompleted);
                FUZZ_CHECK(row.inspection.header.jobNumber == page.jobNumber);
                FUZZ_CHECK(row.poleNumber == row.inspection.poleNumber);
                (void)methodMarksKey(row.inspection);
                (void)tabletMethodMarks(row.inspection);
            }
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
    }
    return 0;
}
