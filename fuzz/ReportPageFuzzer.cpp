// One drawn page of the inspection report from the records (FuzzRecords.h
// gives the input's form): every text of the records is measured, cut and
// drawn, the marks, map and totals placed, and the decay diagram read from
// the file the record names. A record's drawing_path value becomes the bytes
// of that file (one file in the scratch folder for all records), so the
// picture decoders see them too. The page is drawn at one pixel per point.
// It either completes, with at most one note per row, or fails with "Report
// contains invalid UTF-8 text.".
#include "FuzzRecords.h"
#include "FuzzSupport.h"
#include "Reports/PageGeometry.h"
#include "Reports/PageRows.h"
#include "Reports/Pagination.h"
#include "Reports/ReportExport.h"
#include "Reports/ReportResult.h"
#include "Reports/ReportRows.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

QGuiApplication* application = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    using namespace pole::reports;
    std::vector<Inspection> records = fuzz::parseRecords(fuzz::inputText(data, size));
    std::filesystem::path diagram;
    for (Inspection& record : records) {
        auto path = record.fields.find("drawing_path");
        if (path == record.fields.end() || path->second.empty()) continue;
        if (diagram.empty()) {
            diagram = fuzz::writeInput(reinterpret_cast<const std::uint8_t*>(path->second.data()), path->second.size(),
                                       "diagram.img");
        }
        path->second = diagram.string();
    }

    // The first page as the report reads it: the entries it selects, the page's
    // records read and made into rows.
    const ListedInspections listed(std::move(records));
    const std::vector<ReportEntry> entries = selectReportEntries(listed, false);
    const std::vector<Page> pages = paginateEntries(entries);
    if (pages.empty()) return 0;
    for (const Layout layout : {Layout::Legacy, Layout::Customer}) {
        const std::vector<Row> pageRowList = readPageRows(listed, entries, pages.front(), layout);

        QImage page(kPageWidthPoints, kPageHeightPoints, QImage::Format_RGB888);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        Result result;
        try {
            pageRows(painter, pageRowList, 0, pageRowList.size(), pages.front().number, pages.front().count, result,
                     layout);
            FUZZ_CHECK(result.notes.size() <= pageRowList.size());
        } catch (const std::runtime_error& error) {
            FUZZ_CHECK(std::strcmp(error.what(), "Report contains invalid UTF-8 text.") == 0);
        }
        painter.end();
    }
    return 0;
}
