#pragma once

#include "Reports/InspectionSource.h"
#include "Reports/Pagination.h"
#include "Reports/PdfWriter.h"
#include "Reports/ReportResult.h"
#include "Reports/ReportRows.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace pole::reports {

// One report page drawn into bitmap on a copy of the report form (4200 by
// 2550 pixels, 300 per inch): its rows, header texts and marks, and, when a
// branding document is there and switched on, the company header with a rule
// above it. An empty brandingPath, or one where no file stands, means no
// company header. Throws the failures of the page drawing and of the branding
// document. The bitmap's pixels are drawn over when it is already a page
// bitmap (and not shared), so that page after page needs no new one.
void renderReportPage(QImage& bitmap, const QImage& form, const std::vector<Row>& rows, const Page& page,
                      Result& result, Layout layout, const std::filesystem::path& brandingPath);

// What the report keeps of each record it prints: enough to order the rows
// and lay out the pages. The rest of a record is read again when its page is
// drawn, so that the report holds one page of records whatever their number.
struct ReportEntry {
    std::int64_t id = 0;
    std::string createdLocal;
    PagePlace place;
};

using ReportProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The entries of the records that belong in the report (Completed and, with
// rejectOnly, a disposition of "REJECT" or "DANGER") in report order, read
// from the source a batch at a time; the progress, when given, hears after
// each batch how many of the records are read.
std::vector<ReportEntry> selectReportEntries(const InspectionSource& records, bool rejectOnly,
                                             const ReportProgress& progress = {});

// The pages of the entries, their rows given by index into the entries
// (paginatePlaces of their places).
std::vector<Page> paginateEntries(const std::vector<ReportEntry>& entries);

// The rows of one page, in page order: its records read from the source and
// each made into its row. Throws "Inspection not found" when one is no longer
// there.
std::vector<Row> readPageRows(const InspectionSource& records, const std::vector<ReportEntry>& entries,
                              const Page& page, Layout layout);

// Writes the inspection report of the entries' records as a PDF of image
// pages on the report form, through a temporary file beside the output that
// replaces it only when complete and flushed; each page's records are read
// from the source while the page is drawn. Needs the application's
// QGuiApplication (for fonts); runs on any thread. Throws the sentence for
// the user: "There are no saved inspection records to export.", "Choose a
// different output filename.", "Cannot initialize report graphics.", "Report
// form background is unavailable.", "Unexpected report form dimensions.",
// "Cannot create temporary report filename.", "Cannot create PDF in the
// selected folder.", "Cannot open saved media for durable flush", "Cannot
// flush media to local storage", "Cannot save PDF; check file permissions or
// close the PDF viewer.", "Inspection not found" and those of the page
// drawing, the branding document and the PDF writer. On failure the output
// file is as it was. The progress callback, when given, hears on the calling
// thread after each page how many of the pages are written. A report too
// large for one PDF file (past largestPdfOffset, smaller only in tests) fails
// as soon as that is certain, before the page that would pass it is written:
// "PDF write failed. Reason: the document is too large for one PDF file,
// ...".
Result exportReport(const std::filesystem::path& output, const std::filesystem::path& reportForm,
                    const InspectionSource& records, const std::vector<ReportEntry>& entries, Layout layout,
                    const ReportProgress& progress = {}, std::uint64_t largestPdfOffset = kLargestPdfOffset);

}  // namespace pole::reports
