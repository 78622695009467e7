#pragma once

#include "support/Command.h"
#include "support/TempDir.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

namespace pole::test {

// Where the parts of a complete image-page PDF begin: the page object of each
// of its pages (object 3k + 3), and the cross-reference table.
struct ImagePdfParts {
    std::vector<std::size_t> pages;
    std::uint64_t table = 0;
};
inline ImagePdfParts imagePdfParts(const std::string& file, std::size_t pages) {
    ImagePdfParts parts;
    for (std::size_t k = 0; k < pages; ++k)
        parts.pages.push_back(file.find(fmt::format("\n{} 0 obj\n", 3 * k + 3)) + 1);
    parts.table = std::stoull(file.substr(file.rfind("startxref\n") + 10));
    EXPECT_EQ(file.compare(parts.table, 5, "xref\n"), 0) << "startxref " << parts.table;
    return parts;
}

// The reason that follows the sentence of a PDF refused as too large for the
// largest offset: " Reason: the document is too large for one PDF file, which
// can hold at most 4,096 bytes of pages."
inline std::string pdfTooLargeReason(std::uint64_t largest) {
    std::string digits = std::to_string(largest);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return " Reason: the document is too large for one PDF file, which can hold at most " + digits + " bytes of pages.";
}

// Checks with the PDF tools that a file is a sound PDF 1.4 of the given number
// of pages, each of the given size in points and holding one RGB JPEG image of
// the given pixels, and that every page renders at the size of its page.
inline void expectImagePagePdf(const std::filesystem::path& pdf, int pages, int pageWidth, int pageHeight,
                               int imageWidth, int imageHeight) {
    const CommandResult check = runProgram({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("PDF Version: 1.4"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;

    const CommandResult info = runProgram({"pdfinfo", "-f", "1", "-l", std::to_string(pages), pdf.string()});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex(fmt::format("\nPages: +{}\n", pages)))) << info.output;
    for (int page = 1; page <= pages; ++page) {
        EXPECT_TRUE(std::regex_search(
            info.output, std::regex(fmt::format("\nPage +{} size: +{} x {} pts", page, pageWidth, pageHeight))))
            << info.output;
        EXPECT_TRUE(std::regex_search(info.output, std::regex(fmt::format("\nPage +{} rot: +0\n", page))))
            << info.output;
    }

    const CommandResult images = runProgram({"pdfimages", "-list", pdf.string()});
    ASSERT_EQ(images.exitCode, 0) << images.output;
    const std::regex image(
        fmt::format(R"(\n\s*(\d+)\s+\d+\s+image\s+{}\s+{}\s+rgb\s+3\s+8\s+jpeg\s)", imageWidth, imageHeight));
    std::vector<int> imagePages;
    for (auto it = std::sregex_iterator(images.output.begin(), images.output.end(), image);
         it != std::sregex_iterator(); ++it) {
        imagePages.push_back(std::stoi((*it)[1]));
    }
    std::vector<int> expected(static_cast<std::size_t>(pages));
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(imagePages, expected) << images.output;

    // Rendered at 12 pixels per inch.
    TempDir rendered;
    const CommandResult render =
        runProgram({"pdftoppm", "-r", "12", "-png", pdf.string(), (rendered / "page").string()});
    ASSERT_EQ(render.exitCode, 0) << render.output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(rendered.path())) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> pageFiles;
    for (int page = 1; page <= pages; ++page) pageFiles.push_back(fmt::format("page-{}.png", page));
    ASSERT_EQ(files, pageFiles);
    const QSize size(static_cast<int>(std::lround(pageWidth / 6.0)), static_cast<int>(std::lround(pageHeight / 6.0)));
    for (const std::string& file : files) {
        EXPECT_EQ(QImage(QString::fromStdString((rendered / file).string())).size(), size) << file;
    }
}

// Keeps a copy of a file for a person to look at when ORLANTIC_SCREENSHOT_DIR
// names a folder.
inline void keepForViewing(const std::filesystem::path& file, const std::string& name) {
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0') {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(file, std::filesystem::path(folder) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace pole::test
