#include "Reports/ReportExport.h"

#include "Configuration/CompanyBranding.h"
#include "Core/FileOutputStream.h"
#include "Core/Files.h"
#include "Reports/CompanyHeader.h"
#include "Reports/PageGeometry.h"
#include "Reports/PageRows.h"
#include "Reports/PdfWriter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <future>
#include <span>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::reports {

namespace {

const QRectF kCompanyBox(710, 25, 274, 59);
constexpr int kDotsPerMeter300Dpi = 11811;

// Deletes the unfinished temporary file unless the export got to the end.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    fs::path path_;
    bool kept_ = false;
};

QImage loadForm(const fs::path& path) {
    QImage form(QString::fromStdString(pathToUtf8(path)));
    if (form.isNull()) throw std::runtime_error("Report form background is unavailable.");
    if (form.width() != kPageWidthPixels || form.height() != kPageHeightPixels) {
        throw std::runtime_error("Unexpected report form dimensions.");
    }
    // Laid on white once, so that every page is a plain copy.
    QImage opaque(form.size(), QImage::Format_RGB888);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, form);
    return opaque;
}

fs::path temporaryPath(const fs::path& output) {
    try {
        return makeTempOutputName(output);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Cannot create temporary report filename.");
    }
}

void flushToDisk(const fs::path& path) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!file.valid()) throw std::runtime_error("Cannot open saved media for durable flush");
    if (syncFile(file.get(), path) != 0 || !file.close())
        throw std::runtime_error("Cannot flush media to local storage");
}

bool brandingSwitchedOn(const fs::path& brandingPath) {
    // A deployment without CompanyBranding.xml has branding off.
    if (!fs::exists(brandingPath)) return false;
    return readCompanyBranding(brandingPath).enabled;
}

}  // namespace

void renderReportPage(QImage& bitmap, const QImage& form, const std::vector<Row>& rows, const Page& page,
                      Result& result, Layout layout, const fs::path& brandingPath) {
    const QSize size(kPageWidthPixels, kPageHeightPixels);
    if (bitmap.size() != size || bitmap.format() != QImage::Format_RGB888) {
        bitmap = QImage(size, QImage::Format_RGB888);
    }
    // The prepared form (opaque, of the page's size and format) is copied as
    // it stands: drawn, each of its eleven million pixels would go through the
    // painter's blending, which takes three times as long.
    const bool prepared = form.format() == QImage::Format_RGB888 && form.size() == size;
    if (prepared) {
        std::memcpy(bitmap.bits(), form.constBits(), static_cast<std::size_t>(form.sizeInBytes()));
    } else {
        bitmap.fill(Qt::white);
    }
    bitmap.setDotsPerMeterX(kDotsPerMeter300Dpi);
    bitmap.setDotsPerMeterY(kDotsPerMeter300Dpi);
    QPainter painter(&bitmap);
    if (!prepared) painter.drawImage(QRectF(0, 0, kPageWidthPixels, kPageHeightPixels), form);
    painter.scale(kPixelsPerPoint, kPixelsPerPoint);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    std::vector<Row> pageRowList;
    pageRowList.reserve(page.rows.size());
    for (const std::uint64_t index : page.rows) pageRowList.push_back(rows.at(index));
    pageRows(painter, pageRowList, 0, pageRowList.size(), page.number, page.count, result, layout);

    if (!brandingPath.empty()) {
        drawCompanyHeader(painter, brandingPath, kCompanyBox, true, CompanyHeaderLayout::LogoBeside);
        if (brandingSwitchedOn(brandingPath)) {
            QPen rule(Qt::black);
            rule.setWidthF(0.5);
            painter.setPen(rule);
            painter.drawLine(QPointF(710, 24), QPointF(985, 24));
        }
    }
    painter.end();
}

std::vector<ReportEntry> selectReportEntries(const InspectionSource& records, bool rejectOnly,
                                             const ReportProgress& progress) {
    const std::vector<std::int64_t> ids = records.ids();
    std::vector<ReportEntry> entries;
    if (progress) progress(0, ids.size());
    for (std::size_t first = 0; first < ids.size(); first += kInspectionBatch) {
        const std::size_t count = std::min(kInspectionBatch, ids.size() - first);
        std::vector<Inspection> batch = records.load(std::span(ids).subspan(first, count));
        const auto kept = filterReportInspections(batch.begin(), batch.end(), rejectOnly);
        for (auto record = batch.begin(); record != kept; ++record) {
            entries.push_back({record->id, record->createdLocal, pagePlace(*record)});
        }
        if (progress) progress(first + count, ids.size());
    }
    // Report order: creation time text compared byte by byte, then record id.
    std::sort(entries.begin(), entries.end(), [](const ReportEntry& a, const ReportEntry& b) {
        if (a.createdLocal != b.createdLocal) return a.createdLocal < b.createdLocal;
        return a.id < b.id;
    });
    return entries;
}

std::vector<Page> paginateEntries(const std::vector<ReportEntry>& entries) {
    std::vector<PagePlace> places;
    places.reserve(entries.size());
    for (const ReportEntry& entry : entries) places.push_back(entry.place);
    return paginatePlaces(places);
}

std::vector<Row> readPageRows(const InspectionSource& records, const std::vector<ReportEntry>& entries,
                              const Page& page, Layout layout) {
    std::vector<std::int64_t> ids;
    ids.reserve(page.rows.size());
    for (const std::uint64_t row : page.rows) ids.push_back(entries.at(row).id);
    std::vector<Inspection> pageRecords = records.load(ids);
    std::vector<Row> rows;
    rows.reserve(pageRecords.size());
    // Each record moves into its row, so that a page holds its records once.
    for (Inspection& record : pageRecords) {
        std::vector<std::uint8_t> drawing = records.drawing(record);
        rows.push_back(makeRow(std::move(record), layout));
        rows.back().drawing = std::move(drawing);
    }
    return rows;
}

Result exportReport(const fs::path& output, const fs::path& reportForm, const InspectionSource& records,
                    const std::vector<ReportEntry>& entries, Layout layout, const ReportProgress& progress,
                    std::uint64_t largestPdfOffset) {
    if (entries.empty()) throw std::runtime_error("There are no saved inspection records to export.");
    if (fs::weakly_canonical(reportForm) == fs::weakly_canonical(output)) {
        throw std::runtime_error("Choose a different output filename.");
    }
    // Text needs the application's font database.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw std::runtime_error("Cannot initialize report graphics.");
    }
    const QImage form = loadForm(reportForm);
    const fs::path brandingPath = loadReportBranding();
    const std::vector<Page> pages = paginateEntries(entries);
    Result result;
    result.records = entries.size();
    result.pages = pages.size();

    removeStaleTemporaries(output);
    TemporaryFile temporary(temporaryPath(output));
    {
        FileOutputStream stream(temporary.path());
        if (!stream.is_open()) {
            throw std::runtime_error(withReason("Cannot create PDF in the selected folder.", stream.error()));
        }
        PdfWriter writer(stream, pages.size(), kPageWidthPoints, kPageHeightPoints, kPageWidthPixels, kPageHeightPixels,
                         largestPdfOffset);
        // Each page is drawn on a thread of its own while the one before it
        // is encoded and written: the encoding takes most of a page's time,
        // and the drawing no longer adds to it. The pages are drawn one after
        // another, in order, so that the result's counts and notes come as
        // from one drawing thread, into two bitmaps in turn: a page is drawn
        // into the pixels of the page two before it, which its encoding has
        // let go by then (a page still held would be copied, never changed).
        std::array<QImage, 2> bitmaps;
        const auto draw = [&](std::size_t index) {
            // Only the page's own records are read and turned into rows.
            const Page& page = pages[index];
            const std::vector<Row> rows = readPageRows(records, entries, page, layout);
            Page ownRows = page;
            for (std::size_t row = 0; row < ownRows.rows.size(); ++row) ownRows.rows[row] = row;
            QImage& bitmap = bitmaps[index % bitmaps.size()];
            renderReportPage(bitmap, form, rows, ownRows, result, layout, brandingPath);
            return bitmap;
        };
        std::future<QImage> next = std::async(std::launch::async, draw, 0);
        for (std::size_t index = 0; index < pages.size(); ++index) {
            QImage bitmap = next.get();
            if (index + 1 < pages.size()) next = std::async(std::launch::async, draw, index + 1);
            const std::vector<std::uint8_t> jpeg = encodePage(bitmap);
            bitmap = QImage();
            writer.addPage(jpeg);
            if (progress) progress(index + 1, pages.size());
        }
        writer.finish();
        if (!stream.close()) throw std::runtime_error("PDF write failed.");
    }
    flushToDisk(temporary.path());
    if (::rename(temporary.path().c_str(), output.c_str()) != 0) {
        throw std::runtime_error("Cannot save PDF; check file permissions or close the PDF viewer.");
    }
    temporary.keep();
    flushFolder(output.has_parent_path() ? output.parent_path() : fs::path("."));
    return result;
}

}  // namespace pole::reports
