#include "Reports/PdfWriter.h"

#include "support/Command.h"
#include "support/GuiApplication.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace pole;
using namespace pole::reports;

namespace {

const std::vector<std::uint8_t> kFakeJpeg{0xFF, 0xD8, 0xFF, 0xD9};

// A complete file of n pages, each carrying the same picture bytes.
std::string writeFile(std::uint64_t pages, const std::vector<std::uint8_t>& jpeg = kFakeJpeg, int imageWidth = 4200,
                      int imageHeight = 2550) {
    std::ostringstream out;
    PdfWriter writer(out, pages, 1008, 612, imageWidth, imageHeight);
    for (std::uint64_t i = 0; i < pages; ++i) writer.addPage(jpeg);
    writer.finish();
    return out.str();
}

TEST(PdfWriter, OnePageFileByteForByte) {
    const std::string jpeg(kFakeJpeg.begin(), kFakeJpeg.end());
    const std::string catalog = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const std::string tree = "2 0 obj\n<< /Type /Pages /Count 1 /Kids [3 0 R ] >>\nendobj\n";
    const std::string page =
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1008 612] /Resources << /XObject << /Image 4 0 R >> "
        ">> /Contents 5 0 R >>\nendobj\n";
    const std::string image =
        "4 0 obj\n<< /Type /XObject /Subtype /Image /Width 4200 /Height 2550 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length 4 >>\nstream\n" +
        jpeg + "\nendstream\nendobj\n";
    const std::string content =
        "5 0 obj\n<< /Length 34 >>\nstream\nq 1008 0 0 612 0 0 cm /Image Do Q\nendstream\nendobj\n";
    const std::string header = std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15);

    std::size_t at = header.size();
    std::vector<std::size_t> offsets;
    for (const std::string* object : {&catalog, &tree, &page, &image, &content}) {
        offsets.push_back(at);
        at += object->size();
    }
    std::string expected = header + catalog + tree + page + image + content;
    expected += "xref\n0 6\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        expected += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    expected += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    EXPECT_EQ(writeFile(1), expected);
}

TEST(PdfWriter, EveryOffsetPointsAtItsObject) {
    const std::string file = writeFile(3);
    EXPECT_NE(file.find("/Count 3 /Kids [3 0 R 6 0 R 9 0 R ] >>"), std::string::npos);
    EXPECT_NE(file.find("11 0 obj\n<< /Length 34 >>"), std::string::npos);

    const std::size_t startxref = file.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const std::size_t table = std::stoull(file.substr(startxref + 10));
    ASSERT_EQ(file.compare(table, 5, "xref\n"), 0);
    std::istringstream entries(file.substr(table));
    std::string line;
    std::getline(entries, line);
    std::getline(entries, line);
    EXPECT_EQ(line, "0 12");
    std::getline(entries, line);
    EXPECT_EQ(line, "0000000000 65535 f ");
    for (int object = 1; object <= 11; ++object) {
        ASSERT_TRUE(std::getline(entries, line));
        ASSERT_EQ(line.size(), 19u) << line;  // 20 bytes with the newline
        const std::size_t offset = std::stoull(line.substr(0, 10));
        const std::string number = std::to_string(object) + " 0 obj\n";
        EXPECT_EQ(file.compare(offset, number.size(), number), 0) << "object " << object;
    }
    std::getline(entries, line);
    EXPECT_EQ(line, "trailer");
}

TEST(PdfWriter, RefusesPagesItDidNotPromise) {
    std::ostringstream out;
    PdfWriter writer(out, 3, 1008, 612, 4200, 2550);
    const std::size_t before = out.str().size();
    EXPECT_EQ(test::messageOf([&] { writer.addPage({}); }), "Invalid PDF page.");
    EXPECT_EQ(out.str().size(), before);
    writer.addPage(kFakeJpeg);
    writer.addPage(kFakeJpeg);
    const std::size_t twoPages = out.str().size();
    EXPECT_EQ(test::messageOf([&] { writer.finish(); }), "PDF page count does not match.");
    EXPECT_EQ(out.str().size(), twoPages);
    EXPECT_EQ(out.str().find("xref"), std::string::npos);
    writer.addPage(kFakeJpeg);
    EXPECT_EQ(test::messageOf([&] { writer.addPage(kFakeJpeg); }), "Invalid PDF page.");
    writer.finish();  // three pages, the count it was opened with
    EXPECT_NE(out.str().find("/Size 12 /Root 1 0 R"), std::string::npos);
}

TEST(PdfWriter, FailedStreamIsReportedWhenFinishing) {
    std::ostringstream out;
    PdfWriter writer(out, 1, 1008, 612, 4200, 2550);
    out.setstate(std::ios::badbit);
    writer.addPage(kFakeJpeg);
    EXPECT_EQ(test::messageOf([&] { writer.finish(); }), "PDF write failed.");
}

// Where a file of pages with pictures of the given sizes stands after the
// header and page tree, and after each page: the last is where its
// cross-reference table starts.
std::vector<std::uint64_t> pageEnds(const std::vector<std::size_t>& pictureSizes) {
    std::ostringstream out;
    PdfWriter writer(out, pictureSizes.size(), 1008, 612, 4200, 2550);
    std::vector<std::uint64_t> ends{out.str().size()};
    for (const std::size_t size : pictureSizes) {
        writer.addPage(std::vector<std::uint8_t>(size, 0xAB));
        ends.push_back(out.str().size());
    }
    return ends;
}

std::string tooLarge(const char* largest) {
    return std::string(
               "PDF write failed. Reason: the document is too large for one PDF file, which can hold at most ") +
           largest + " bytes of pages.";
}

// Every object and the cross-reference table must start within the largest
// offset (ten digits in the table). A file bound to pass it is refused as soon
// as that is certain, counting each page still to come as at least as large
// as the next of a one-byte picture: on construction when the pages cannot fit
// at all, else at the page that leaves too little room, before a byte of it is
// written.
TEST(PdfWriter, AFileBoundToPassTheLargestOffsetIsRefusedBeforeThePageThatWouldPassIt) {
    const std::vector<std::size_t> sizes{1000, 3000, 2000};
    const std::vector<std::uint64_t> ends = pageEnds(sizes);
    // The smallest pages: each of a one-byte picture.
    const std::vector<std::uint64_t> least = pageEnds({1, 1, 1});
    ASSERT_EQ(least.front(), ends.front());
    const auto smallest = [&](std::size_t page) { return least[page + 1] - least[page]; };
    std::ostringstream unlimited;
    {
        PdfWriter writer(unlimited, sizes.size(), 1008, 612, 4200, 2550);
        for (const std::size_t size : sizes) writer.addPage(std::vector<std::uint8_t>(size, 0xAB));
        writer.finish();
    }

    constexpr int kConstruction = -1;
    constexpr int kNone = 3;
    const struct {
        const char* name;
        std::uint64_t largest;
        int refusedAt;  // the page refused, kConstruction or kNone
    } cases[] = {
        {"the table starts at the largest offset", ends[3], kNone},
        {"the table would start one byte past it", ends[3] - 1, 2},
        {"room for the last page as a page of one byte", ends[2] + smallest(2), 2},
        {"the middle page leaves less", ends[2] + smallest(2) - 1, 1},
        {"room for two pages as small as the next", ends[1] + 2 * smallest(1), 1},
        {"the first page leaves less", ends[1] + 2 * smallest(1) - 1, 0},
        {"room for three pages as small as the first", ends[0] + 3 * smallest(0), 0},
        {"less than that", ends[0] + 3 * smallest(0) - 1, kConstruction},
    };
    const auto refused = test::ThrowsWithText<PdfTooLarge>(
        ::testing::StartsWith("PDF write failed. Reason: the document is too large for one PDF file"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        if (c.refusedAt == kConstruction) {
            EXPECT_THAT([&] { PdfWriter(out, sizes.size(), 1008, 612, 4200, 2550, c.largest); }, refused);
            EXPECT_EQ(out.str(), "") << "nothing written";
            continue;
        }
        PdfWriter writer(out, sizes.size(), 1008, 612, 4200, 2550, c.largest);
        for (int page = 0; page < static_cast<int>(sizes.size()); ++page) {
            const std::vector<std::uint8_t> picture(sizes[static_cast<std::size_t>(page)], 0xAB);
            if (page < c.refusedAt) {
                writer.addPage(picture);
                continue;
            }
            EXPECT_THAT([&] { writer.addPage(picture); }, refused) << "page " << page;
            EXPECT_EQ(out.str().size(), ends[static_cast<std::size_t>(page)]) << "nothing of the page written";
            break;
        }
        if (c.refusedAt == kNone) {
            writer.finish();
            EXPECT_EQ(out.str(), unlimited.str());
        }
    }

    // The reason in words, with the largest offset: the format's own by
    // default.
    EXPECT_EQ(test::messageOf([] {
                  std::ostringstream out;
                  PdfWriter writer(out, 2, 1008, 612, 4200, 2550, 1234567);
                  writer.addPage(std::vector<std::uint8_t>(2'000'000, 0xAB));
              }),
              tooLarge("1,234,567"));
    EXPECT_EQ(std::string(PdfTooLarge(kLargestPdfOffset).what()), tooLarge("9,999,999,999"));
    EXPECT_EQ(PdfTooLarge(1234567).sentence("Timesheet PDF write failed."),
              "Timesheet PDF write failed. Reason: the document is too large for one PDF file, which can hold at most "
              "1,234,567 bytes of pages.");
}

TEST(PdfWriter, EncodedPagesMakeAFileOtherToolsRead) {
    test::guiApplication();
    QImage page(420, 255, QImage::Format_RGB888);
    page.fill(QColor(20, 120, 200));
    const std::vector<std::uint8_t> jpeg = encodePage(page);
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    const QImage decoded = QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPEG");
    ASSERT_EQ(decoded.size(), page.size());
    EXPECT_NEAR(decoded.pixelColor(200, 100).blue(), 200, 4);

    test::TempDir dir;
    const auto file = dir / "two.pdf";
    {
        std::ofstream out(file, std::ios::binary);
        out << writeFile(2, jpeg, 420, 255);
    }
    const test::CommandResult check = test::runProgram({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const test::CommandResult images = test::runProgram({"pdfimages", "-list", file.string()});
    ASSERT_EQ(images.exitCode, 0) << images.output;
    EXPECT_EQ(std::count(images.output.begin(), images.output.end(), '\n'), 4) << images.output;
    EXPECT_TRUE(std::regex_search(images.output, std::regex(R"(\n\s+2\s+1\s+image\s+420\s+255\s+rgb\s+3\s+8\s+jpeg)")))
        << images.output;

    EXPECT_EQ(test::messageOf([] { encodePage(QImage()); }), "Cannot encode report page.");
}

}  // namespace
