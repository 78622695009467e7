#pragma once

#include "Reports/InspectionSource.h"
#include "Reports/Pagination.h"
#include "Reports/ReportResult.h"
#include "Reports/ReportRows.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace pole::reports {

// One report page on a copy of the report form (4200 by 2550 pixels, 300 per
// inch): its rows, header texts and marks, and, when a branding document is
// there and switched on, the company header with a rule above it. An empty
// brandingPath, or one where no file stands, means no company header. Throws
// the failures of the page drawing and of the branding document.
QImage renderReportPage(const QImage& form, const std::vector<Row>& rows, const Page& page, Result& result,
                        Layout layout, const std::filesystem::path& brandingPath);
// The same into bitmap, whose pixels are drawn over when it is already a page
// bitmap (and not shared), so that page after page needs no new one.
void renderReportPage(QImage& bitmap, const QImage& form, const std::vector<Row>& rows, const Page& page,
                      Result& result, Layout layout, const std::filesystem::path& brandingPath);

// Writes the inspection report of the Completed records as a PDF of image
// pages on the report form, through a temporary file beside the output that
// replaces it only when complete and flushed. Needs the application's
// QGuiApplication (for fonts); runs on any thread. Throws the sentence for the
// user: "There are no saved inspection records to export.", "Choose a
// different output filename.", "Cannot initialize report graphics.", "Report
// form background is unavailable.", "Unexpected report form dimensions.",
// "Cannot create temporary report filename.", "Cannot create PDF in the
// selected folder.", "Cannot open saved media for durable flush", "Cannot
// flush media to local storage", "Cannot save PDF; check file permissions or
// close the PDF viewer." and those of the page drawing, the branding document
// and the PDF writer. On failure the output file is as it was. The progress
// callback, when given, hears on the calling thread after each page how many
// of the pages are written.
using ReportProgress = std::function<void(std::uint64_t pagesWritten, std::uint64_t pages)>;
Result exportReport(const std::filesystem::path& output, const std::filesystem::path& reportForm,
                    std::vector<Inspection> records, Layout layout, const ReportProgress& progress = {});

// What the report keeps of each record it prints: enough to order the rows
// and lay out the pages. The rest of a record is read again when its page is
// drawn, so that the report holds one page of records whatever their number.
struct ReportEntry {
    std::int64_t id = 0;
    std::string createdLocal;
    PagePlace place;
};

// The entries of the records that belong in the report (Completed and, with
// rejectOnly, a disposition of "REJECT" or "DANGER") in report order, read
// from the source a batch at a time; the progress, when given, hears after
// each batch how many of the records are read.
std::vector<ReportEntry> selectReportEntries(const InspectionSource& records, bool rejectOnly,
                                             const ReportProgress& progress = {});

// The same report of the entries' records, each page's read from the source
// while the page is drawn. Throws "Inspection not found" when one is no
// longer there.
Result exportReport(const std::filesystem::path& output, const std::filesystem::path& reportForm,
                    const InspectionSource& records, const std::vector<ReportEntry>& entries, Layout layout,
                    const ReportProgress& progress = {});

}  // namespace pole::reports
