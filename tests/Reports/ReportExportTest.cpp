// The report PDF from records to file, read back by PDF tools, and its failures.
#include "Reports/ReportExport.h"

#include "Configuration/CompanyBranding.h"
#include "Platform/AppFolders.h"
#include "Reports/PdfWriter.h"
#include "Reports/ReportFixture.h"
#include "support/Command.h"
#include "support/FailingWriter.h"
#include "support/GuiApplication.h"
#include "support/ImagePdf.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace pole;
using namespace pole::reports;
namespace fs = std::filesystem;
using test::reportRecord;

namespace {

fs::path formOf(Layout layout) {
    return test::testDataPath("../assets") / "reports" /
           (layout == Layout::Customer ? "report-background-dvec.png" : "report-background-legacy.png");
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two jobs: job 7 with 21 rows of one place (two pages), job 3 with rows
// alternating between sides A and B (a page each) and poles either side of the
// 180th meridian; rejects, a decay diagram, a missing one and a draft.
std::vector<Inspection> fixtureRecords(const fs::path& media) {
    QImage diagram(256, 256, QImage::Format_RGB32);
    diagram.fill(Qt::white);
    {
        QPainter painter(&diagram);
        painter.setPen(QPen(Qt::black, 12));
        painter.drawEllipse(20, 20, 216, 216);
        painter.setBrush(Qt::black);
        painter.drawPie(20, 20, 216, 216, 0, 90 * 16);
    }
    fs::create_directories(media);
    diagram.save(QString::fromStdString((media / "drawing-a.bmp").string()));

    std::vector<Inspection> records;
    for (int i = 0; i < 21; ++i) {
        Inspection r = reportRecord(i + 1, fmt::format("2024-05-01T{:02}:{:02}:00.000", 8 + i / 60, i % 60),
                                    {{"vintage", std::to_string(1950 + i)},
                                     {"species", "SP"},
                                     {"preservative", "CCA"},
                                     {"class", "4"},
                                     {"height", "40"},
                                     {"original", "38"},
                                     {"effective", i % 4 == 0 ? "" : "35.5"},
                                     {"previous_treatment", "F2016"},
                                     {"decay_this", i % 5 == 0 ? "2" : "0"},
                                     {"decay_last", "0"},
                                     {"boron_count", i % 3 == 0 ? "2" : ""},
                                     {"superfume_count", i % 7 == 0 ? "1" : ""},
                                     {"transformers", i % 6 == 0 ? "1" : "0"},
                                     {"estimated", i % 4 == 1 ? "1" : "0"},
                                     {"internal_treat", i % 8 == 0 ? "1" : "0"}});
        r.header.customer = "North Ridge Electric";
        r.header.inspector = "Dana Reyes";
        r.header.weather = i < 10 ? "Clear 5mph-N 60F" : "Cloudy";
        r.header.jobNumber = "7";
        r.header.mapNumber = "M-14 / Feeder 3";
        r.header.location = i == 9 ? std::string(40, 'L') + " far too long for its cell " + std::string(60, 'L')
                                   : fmt::format("County Rd {}", 100 + i);
        r.header.township = 12;
        r.header.rangeNumber = 3;
        r.header.section = 5;
        r.header.side = "A";
        r.inspectionMethods = i % 2 == 0 ? std::set<std::string>{"Visual", "Sound & Bore"}
                                         : std::set<std::string>{"Partial Excavate", "Excavate"};
        r.notes = fmt::format("Note {}", i + 1);
        r.gps = GpsReading{};
        r.gps->latitude = 45.0 + 0.0004 * i;
        r.gps->longitude = -100.0 + 0.0003 * (i % 7);
        records.push_back(std::move(r));
    }
    records[2].fields["disposition"] = "REJECT";
    records[2].fields["effective_basis"] = "disposition-assigned";
    records[7].fields["disposition"] = "DANGER";
    records[4].fields["drawing_path"] = (media / "drawing-a.bmp").string();
    records[16].fields["drawing_path"] = (media / "drawing-gone.bmp").string();
    records[20].fields["construction_mode"] = "manual";
    records[20].fields["construction_manual"] = "TAP-3";

    for (int i = 0; i < 6; ++i) {
        Inspection r = reportRecord(100 + i, fmt::format("2024-05-02T10:{:02}:00.000", i),
                                    {{"vintage", "1975"}, {"boron_count", "3"}, {"superfume_count", "2"}});
        r.header.customer = "Island Power";
        r.header.inspector = i == 5 ? "Sam Ortiz" : "Dana Reyes";
        r.header.weather = "Rain";
        r.header.jobNumber = "3";
        r.header.mapNumber = "IS-2";
        r.header.side = i % 2 == 0 ? "A" : "B";
        r.inspectionMethods = {"Visual"};
        r.gps = GpsReading{};
        r.gps->latitude = -16.5 + 0.001 * i;
        // Each side has poles both east and west of the 180th meridian.
        r.gps->longitude = (i / 2) % 2 == 0 ? 179.9995 - 0.0001 * i : -179.9995 + 0.0001 * i;
        if (i == 4) r.fields["disposition"] = "REJECT";
        records.push_back(std::move(r));
    }

    Inspection draft = reportRecord(999, "2024-05-01T07:00:00.000");
    draft.status = kStatusDraft;
    records.push_back(draft);
    return records;
}

class ReportExport : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApplication();
        prepareDataFolders(assets_.path(), data_.path());
    }
    void TearDown() override { prepareDataFolders({}, {}); }

    void brandingOn() { test::writeEnabledBranding(assets_.path(), QColor(0, 90, 160)); }

    test::TempDir assets_;
    test::TempDir data_;
    test::TempDir out_;
};

TEST_F(ReportExport, FixtureBecomesAPdfOtherToolsRead) {
    const struct {
        Layout layout;
        bool branding;
        const char* name;
    } cases[] = {{Layout::Legacy, true, "report-legacy.pdf"}, {Layout::Customer, false, "report-dvec.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.branding) brandingOn();
        // Without branding, no CompanyBranding.xml stands in the assets at all.
        if (!c.branding) fs::remove_all(assets_.path() / "CompanyBranding.xml");
        const fs::path pdf = out_ / c.name;
        std::vector<std::string> progress;
        const Result result = test::exportRecordsReport(pdf, formOf(c.layout), fixtureRecords(data_ / "media"),
                                                        c.layout, [&progress](std::uint64_t done, std::uint64_t pages) {
                                                            progress.push_back(fmt::format("{}/{}", done, pages));
                                                        });
        EXPECT_EQ(progress, (std::vector<std::string>{"1/4", "2/4", "3/4", "4/4"}));
        EXPECT_EQ(result.records, 27u);
        EXPECT_EQ(result.pages, 4u);
        EXPECT_EQ(result.truncatedFields, 1u);
        EXPECT_EQ(result.notes, (std::vector<std::string>{"Drawing unavailable for record 17"}));
        test::expectImagePagePdf(pdf, 4, 1008, 612, 4200, 2550);  // 14 by 8.5 inches
        test::keepForViewing(pdf, c.name);
    }
    EXPECT_EQ(folderEntries(out_.path()), (std::vector<std::string>{"report-dvec.pdf", "report-legacy.pdf"}));
}

TEST_F(ReportExport, EveryPageHoldsTheDrawingOfItsOwnRowsInOrder) {
    // Pages are drawn ahead of their encoding, into bitmaps used in turn: a
    // page must show its own rows on the bare form, nothing of the page drawn
    // into the same pixels before it.
    brandingOn();
    const Layout layout = Layout::Legacy;
    const fs::path pdf = out_ / "report.pdf";
    test::exportRecordsReport(pdf, formOf(layout), fixtureRecords(data_ / "media"), layout);
    const test::CommandResult extracted = test::runProgram({"pdfimages", "-j", pdf.string(), (out_ / "page").string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;

    const QImage picture(QString::fromStdString(formOf(layout).string()));
    QImage form(picture.size(), QImage::Format_RGB888);
    form.fill(Qt::white);
    QPainter(&form).drawImage(0, 0, picture);
    const ListedInspections listed(fixtureRecords(data_ / "media"));
    const std::vector<ReportEntry> entries = selectReportEntries(listed, false);
    const std::vector<Page> pages = paginateEntries(entries);
    ASSERT_EQ(pages.size(), 4u);
    Result scratch;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Each page drawn alone into a bitmap of its own, its rows read alone.
        const std::vector<Row> rows = readPageRows(listed, entries, pages[i], layout);
        Page ownRows = pages[i];
        for (std::size_t row = 0; row < ownRows.rows.size(); ++row) ownRows.rows[row] = row;
        QImage bitmap;
        renderReportPage(bitmap, form, rows, ownRows, scratch, layout, loadReportBranding());
        const std::vector<std::uint8_t> alone = encodePage(bitmap);
        const std::string written = test::readFile(out_ / fmt::format("page-{:03}.jpg", i));
        EXPECT_TRUE(written == std::string(alone.begin(), alone.end())) << "page " << i + 1;
    }
}

TEST_F(ReportExport, BrandingDecidesTheCompanyHeaderAndItsRule) {
    const QImage form(QString::fromStdString(formOf(Layout::Legacy).string()));
    std::vector<Row> rows{makeRow(reportRecord(1, "2024-05-01T09:00:00.000"), Layout::Legacy)};
    const Page page{"", {0}, 1, 1};
    const auto rule = [](const QImage& bitmap) { return test::darkPixels(bitmap, QRectF(712, 23.6, 270, 0.8)); };
    const auto header = [](const QImage& bitmap) { return test::darkPixels(bitmap, QRectF(710, 25, 274, 59)); };

    Result result;
    const auto render = [&](const fs::path& branding) {
        QImage bitmap;
        renderReportPage(bitmap, form, rows, page, result, Layout::Legacy, branding);
        return bitmap;
    };
    const QImage none = render({});
    EXPECT_EQ(none.size(), QSize(4200, 2550));
    EXPECT_EQ(rule(none) + header(none), 0);
    // No document where the branding path points: branding is off.
    const QImage missing = render(assets_ / "CompanyBranding.xml");
    EXPECT_EQ(rule(missing) + header(missing), 0);
    test::writeBranding(assets_.path(), {{"Enabled", "false"}, {"Name", "Haldrin Pole Services"}});
    const QImage off = render(assets_ / "CompanyBranding.xml");
    EXPECT_EQ(rule(off) + header(off), 0);
    test::writeBranding(assets_.path(), {{"Enabled", "true"}, {"Name", "Haldrin Pole Services"}});
    const QImage on = render(assets_ / "CompanyBranding.xml");
    EXPECT_GT(rule(on), 1000);
    EXPECT_GT(header(on), 0);
    test::writeFile(assets_ / "CompanyBranding.xml",
                    "<CompanyBranding version=\"1\"><Enabled>yes</Enabled></CompanyBranding>");
    EXPECT_EQ(test::messageOf([&] { render(assets_ / "CompanyBranding.xml"); }), "Invalid branding switch.");
}

TEST_F(ReportExport, FailuresLeaveTheOutputAsItWas) {
    const fs::path form = formOf(Layout::Legacy);
    QImage tall(4200, 2551, QImage::Format_RGB888);
    tall.fill(Qt::white);
    tall.save(QString::fromStdString((out_ / "tall.png").string()));
    test::writeFile(out_ / "broken.png", "not a picture");
    fs::create_directories(out_ / "folder.pdf");
    const std::vector<Inspection> one{reportRecord(1, "2024-05-01T09:00:00.000")};
    Inspection draft = one.front();
    draft.status = kStatusDraft;

    const struct {
        const char* name;
        fs::path output;
        fs::path form;
        std::vector<Inspection> records;
        std::function<void()> arrange;
        std::string message;
        ReportProgress progress{};
    } cases[] = {
        {"only drafts", out_ / "old.pdf", form, {draft}, {}, "There are no saved inspection records to export."},
        {"form as output", form, form, one, {}, "Choose a different output filename."},
        {"form as output by another spelling",
         out_ / "tall.png",
         out_ / "." / "tall.png",
         one,
         {},
         "Choose a different output filename."},
        {"form missing", out_ / "old.pdf", out_ / "none.png", one, {}, "Report form background is unavailable."},
        {"form unreadable", out_ / "old.pdf", out_ / "broken.png", one, {}, "Report form background is unavailable."},
        {"form one pixel too tall", out_ / "old.pdf", out_ / "tall.png", one, {}, "Unexpected report form dimensions."},
        {"folder missing",
         out_ / "none" / "new.pdf",
         form,
         one,
         {},
         "Cannot create PDF in the selected folder. Reason: No such file or directory."},
        {"output is a folder",
         out_ / "folder.pdf",
         form,
         one,
         {},
         "Cannot save PDF; check file permissions or close the PDF viewer."},
        {"invalid branding", out_ / "old.pdf", form, one,
         [&] { test::writeFile(assets_ / "CompanyBranding.xml", "<CompanyBranding version=\"2\"/>"); },
         "Unsupported CompanyBranding.xml."},
        {"logo missing", out_ / "old.pdf", form, one,
         [&] {
             test::writeBranding(assets_.path(), {{"Enabled", "true"}, {"Name", "A"}, {"Logo", "company-logo.jpg"}});
         },
         "Company logo is unavailable."},
        // The pages after the first are drawn while the first is written.
        {"branding broken after the first page", out_ / "old.pdf", form, fixtureRecords(data_ / "media"),
         [&] { brandingOn(); }, "Unsupported CompanyBranding.xml.",
         [&](std::uint64_t done, std::uint64_t) {
             if (done == 1) test::writeFile(assets_ / "CompanyBranding.xml", "<CompanyBranding version=\"2\"/>");
         }},
    };
    for (const auto& c : cases) {
        test::writeFile(out_ / "old.pdf", "old report");
        fs::remove(assets_ / "CompanyBranding.xml");
        if (c.arrange) c.arrange();
        EXPECT_EQ(test::messageOf(
                      [&] { test::exportRecordsReport(c.output, c.form, c.records, Layout::Legacy, c.progress); }),
                  c.message)
            << c.name;
        EXPECT_EQ(test::readFile(out_ / "old.pdf"), "old report") << c.name;
        EXPECT_EQ(folderEntries(out_.path()),
                  (std::vector<std::string>{"broken.png", "folder.pdf", "old.pdf", "tall.png"}))
            << c.name;
        EXPECT_TRUE(fs::is_empty(out_ / "folder.pdf")) << c.name;
    }
}

// A report too large for one PDF file is refused as soon as that is certain,
// before the page that would pass the largest offset is written: the reason
// in words, the previous file as it was, nothing beside it, and no byte of
// the refused page on the disk.
TEST_F(ReportExport, AReportTooLargeForOnePdfFileIsRefusedBeforeThePageThatWouldPassIt) {
    // Twenty-one rows of one place: two pages.
    std::vector<Inspection> records;
    for (int i = 0; i < 21; ++i) records.push_back(reportRecord(i + 1, fmt::format("2024-05-01T09:{:02}:00.000", i)));
    const fs::path target = out_ / "report.pdf";
    const fs::path form = formOf(Layout::Legacy);
    ASSERT_EQ(test::exportRecordsReport(target, form, records, Layout::Legacy).pages, 2u);
    const test::ImagePdfParts parts = test::imagePdfParts(test::readFile(target), 2);
    const struct {
        const char* name;
        std::uint64_t largest;
        std::uint64_t pagesWritten;
        std::size_t written;  // the most that may reach the disk
    } cases[] = {
        {"the table would start one byte past the limit", parts.table - 1, 1, parts.pages[1]},
        {"the first page passes it", 4096, 0, parts.pages[0]},
        {"two pages cannot fit at all", 500, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(target, "old report");
        std::uint64_t pagesWritten = 0;
        const test::FailingWriter disk;
        EXPECT_EQ(test::messageOf([&] {
                      test::exportRecordsReport(
                          target, form, records, Layout::Legacy,
                          [&](std::uint64_t done, std::uint64_t) { pagesWritten = done; }, c.largest);
                  }),
                  "PDF write failed." + test::pdfTooLargeReason(c.largest));
        EXPECT_EQ(pagesWritten, c.pagesWritten);
        EXPECT_LE(disk.written(), c.written);
        EXPECT_EQ(test::readFile(target), "old report");
        EXPECT_EQ(folderEntries(out_.path()), std::vector<std::string>{"report.pdf"});
    }
}

TEST_F(ReportExport, ReplacesAnExistingReport) {
    test::writeFile(out_ / "report.pdf", "old report");
    const Result result = test::exportRecordsReport(out_ / "report.pdf", formOf(Layout::Customer),
                                                    {reportRecord(1, "2024-05-01T09:00:00.000")}, Layout::Customer);
    EXPECT_EQ(result.pages, 1u);
    EXPECT_EQ(test::readFile(out_ / "report.pdf").substr(0, 9), "%PDF-1.4\n");
    EXPECT_EQ(folderEntries(out_.path()), std::vector<std::string>{"report.pdf"});
}

}  // namespace
