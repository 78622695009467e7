#pragma once

#include "Core/Inspection.h"
#include "Reports/InspectionSource.h"
#include "Reports/PageGeometry.h"
#include "Reports/ReportExport.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include "support/BrandingFiles.h"
#include "support/PagePixels.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pole::test {

// A Completed record created at the given local time, with fields.
inline Inspection reportRecord(std::int64_t id, std::string created, std::map<std::string, std::string> fields = {}) {
    Inspection record;
    record.id = id;
    record.status = kStatusCompleted;
    record.createdLocal = std::move(created);
    record.poleNumber = "P" + std::to_string(id);
    record.fields = std::move(fields);
    return record;
}

// The ids of the records the report prints, in report order.
inline std::vector<std::int64_t> reportIds(std::vector<Inspection> records, bool rejectOnly) {
    const ListedInspections listed(std::move(records));
    std::vector<std::int64_t> ids;
    for (const reports::ReportEntry& entry : reports::selectReportEntries(listed, rejectOnly)) ids.push_back(entry.id);
    return ids;
}

// The rows the report prints for the records, in report order: their entries
// as the report selects them, read as one page of every entry.
inline std::vector<reports::Row> reportRows(std::vector<Inspection> records, reports::Layout layout) {
    const ListedInspections listed(std::move(records));
    const std::vector<reports::ReportEntry> entries = reports::selectReportEntries(listed, false);
    reports::Page all;
    for (std::uint64_t row = 0; row < entries.size(); ++row) all.rows.push_back(row);
    return reports::readPageRows(listed, entries, all, layout);
}

// The report of the records as the program writes it: the entries it
// selects, each page's records read while the page is drawn.
inline reports::Result exportRecordsReport(const std::filesystem::path& output, const std::filesystem::path& form,
                                           std::vector<Inspection> records, reports::Layout layout,
                                           const reports::ReportProgress& progress = {},
                                           std::uint64_t largestPdfOffset = reports::kLargestPdfOffset) {
    const ListedInspections listed(std::move(records));
    return reports::exportReport(output, form, listed, reports::selectReportEntries(listed, false), layout, progress,
                                 largestPdfOffset);
}

// A white page bitmap of the report's size and resolution.
inline QImage whitePage() {
    QImage page(reports::kPageWidthPixels, reports::kPageHeightPixels, QImage::Format_RGB888);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    return page;
}

// A painter whose world units are page points, as on a report page.
inline void usePagePoints(QPainter& painter) {
    painter.scale(reports::kPixelsPerPoint, reports::kPixelsPerPoint);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
}

// How many pixels inside a box of page points are dark; the box's edge pixels
// are left out.
inline int darkPixels(const QImage& page, const QRectF& points) {
    return darkPixels(page, points, reports::kPixelsPerPoint);
}

// The colour at a point given in page points.
inline QColor colourAt(const QImage& page, double x, double y) {
    const double s = reports::kPixelsPerPoint;
    return page.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
}

}  // namespace pole::test
