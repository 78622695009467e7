#include "ReportBench.h"

#include "Process.h"
#include "ScratchFolder.h"

#include "Configuration/CompanyBranding.h"
#include "Core/Files.h"
#include "Records/Database.h"
#include "Reports/Pagination.h"
#include "Reports/ReportExport.h"
#include "Reports/ReportRows.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <fmt/format.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole::bench {

namespace {

constexpr int kJpegQuality = 95;  // the program's
constexpr int kDotsPerInch = 300;

// The report form laid on white, as the export prepares it once.
QImage loadForm(const fs::path& path) {
    const QImage form(QString::fromStdString(path.string()));
    if (form.isNull()) throw std::runtime_error("Cannot read " + path.string());
    QImage opaque(form.size(), QImage::Format_RGB888);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, form);
    return opaque;
}

// Encodes the page with libjpeg alone, at the program's quality and with the
// library's default settings, straight into the file.
void writeJpeg(const QImage& page, const fs::path& file) {
    if (page.format() != QImage::Format_RGB888) throw std::runtime_error("Unexpected page format");
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("Cannot create " + file.string());
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // an encoding error ends the runner with libjpeg's message
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(page.width());
    info.image_height = static_cast<JDIMENSION>(page.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    info.density_unit = 1;  // dots per inch, so that img2pdf makes pages of the report's size
    info.X_density = kDotsPerInch;
    info.Y_density = kDotsPerInch;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(page.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (std::fclose(out) != 0) throw std::runtime_error("Cannot write " + file.string());
}

}  // namespace

void measureReport(const Options& options, const Runs& runs, const GeneratedFolder& folder) {
    const std::string name = fmt::format("report PDF, {} records", folder.records);
    if (!selected(options, name)) return;
    const ScratchFolder out(options.work / "report");

    std::vector<Inspection> records;
    {
        Database database(folder.database, "Jordan Ellery", "", false);
        records = database.searchInspections("");
    }
    const ListedInspections listed(records);
    const reports::Layout layout = reports::Layout::Legacy;
    const fs::path formFile = executableFolder() / "reports" / "report-background-legacy.png";
    const std::vector<reports::ReportEntry> entries = reports::selectReportEntries(listed, false);
    const std::vector<reports::Page> pages = reports::paginateEntries(entries);
    const QImage form = loadForm(formFile);
    const fs::path branding = loadReportBranding();

    const fs::path ours = out / "report.pdf";
    const fs::path pictures = out / "pages";
    const fs::path theirs = out / "img2pdf.pdf";
    Line* line = measureTimed(
        options, name, runs.report,
        [&] {
            reports::Result result;
            const double seconds = secondsOf([&] {
                result =
                    reports::exportReport(ours, formFile, listed, reports::selectReportEntries(listed, false), layout);
            });
            if (result.pages != pages.size()) throw std::runtime_error("The report has an unexpected page count");
            fs::remove(ours);
            return seconds;
        },
        "the same page images encoded with libjpeg alone, written as a PDF by img2pdf and flushed",
        [&] {
            // Each page is drawn as the export draws it, untimed; only its
            // encoding and the PDF are timed.
            fs::create_directories(pictures);
            std::vector<std::string> img2pdf{"img2pdf", "-o", theirs.string()};
            reports::Result scratch;
            double seconds = 0;
            for (const reports::Page& page : pages) {
                const std::vector<reports::Row> rows = reports::readPageRows(listed, entries, page, layout);
                reports::Page ownRows = page;
                for (std::size_t row = 0; row < ownRows.rows.size(); ++row) ownRows.rows[row] = row;
                QImage bitmap;
                reports::renderReportPage(bitmap, form, rows, ownRows, scratch, layout, branding);
                const fs::path file = pictures / fmt::format("page-{:05}.jpg", img2pdf.size() - 2);
                seconds += secondsOf([&] { writeJpeg(bitmap, file); });
                img2pdf.push_back(file.string());
            }
            seconds += secondsOf([&] {
                runProgram(img2pdf);
                flushFile(theirs);
            });
            fs::remove_all(pictures);
            fs::remove(theirs);
            return seconds;
        },
        1.3);
    if (line != nullptr) {
        line->units = static_cast<double>(pages.size());
        line->unitName = "pages";
        line->name = fmt::format("report PDF, {} records, {} pages", folder.records, pages.size());
    }
}

}  // namespace pole::bench
