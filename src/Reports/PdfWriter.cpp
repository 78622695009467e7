#include "Reports/PdfWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pole::reports {

namespace {

constexpr std::string_view kHeader{"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15};
constexpr std::string_view kCatalog{"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"};
constexpr std::string_view kTreeEnd{"] >>\nendobj\n"};
constexpr std::string_view kImageEnd{"\nendstream\nendobj\n"};
constexpr int kJpegQuality = 95;
// Where an object's position could not be read: beyond any limit.
constexpr std::uint64_t kUnknownOffset = std::numeric_limits<std::uint64_t>::max();

void put(std::ostream& out, std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string treeStart(std::uint64_t pages) { return fmt::format("2 0 obj\n<< /Type /Pages /Count {} /Kids [", pages); }

// The bytes of the page tree of so many pages: its frame and "3k + 3 0 R "
// for each page k, counted by the number of digits of 3k + 3.
std::uint64_t treeBytes(std::uint64_t pages) {
    std::uint64_t bytes = treeStart(pages).size() + kTreeEnd.size();
    const std::uint64_t largest = 3 * pages;
    std::uint64_t low = 1;
    for (std::uint64_t digits = 1; low <= largest; ++digits, low *= 10) {
        const std::uint64_t high = largest / 10 < low ? largest : low * 10 - 1;
        bytes += (high / 3 - (low - 1) / 3) * (digits + 5);
    }
    return bytes;
}

// 9999999999 as 9,999,999,999.
std::string grouped(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string tooLargeReason(std::uint64_t largestOffset) {
    return fmt::format("the document is too large for one PDF file, which can hold at most {} bytes of pages.",
                       grouped(largestOffset));
}

}  // namespace

PdfTooLarge::PdfTooLarge(std::uint64_t largestOffset)
    : std::runtime_error("PDF write failed. Reason: " + tooLargeReason(largestOffset)),
      reason_(tooLargeReason(largestOffset)) {}

std::string PdfTooLarge::sentence(std::string_view start) const { return std::string(start) + " Reason: " + reason_; }

// The text of one page's three objects, around its picture's bytes.
struct PdfWriter::PageObjects {
    std::string page;       // the page object
    std::string imageHead;  // the image object up to the picture's bytes
    std::string content;    // the content stream object
    std::uint64_t jpegSize = 0;

    std::uint64_t size() const { return page.size() + imageHead.size() + jpegSize + kImageEnd.size() + content.size(); }
};

PdfWriter::PdfWriter(std::ostream& output, std::uint64_t pageCount, std::int32_t pageWidth, std::int32_t pageHeight,
                     std::int32_t imageWidth, std::int32_t imageHeight, std::uint64_t largestOffset)
    : output_(output),
      pageCount_(pageCount),
      pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      imageWidth_(imageWidth),
      imageHeight_(imageHeight),
      largestOffset_(std::min(largestOffset, kLargestPdfOffset)) {
    // The first test (the pages alone, each as small as a page can be)
    // bounds the count, so that the page tree's size is counted without
    // overflow and no offsets list is made for a file that cannot be.
    if (!room(0, 0, pageCount_) || !room(kHeader.size() + kCatalog.size() + treeBytes(pageCount_), 0, pageCount_)) {
        throw PdfTooLarge(largestOffset_);
    }
    offsets_.assign(3 * (pageCount_ + 1), 0);
    put(output_, kHeader);
    markObject(1);
    put(output_, kCatalog);
    markObject(2);
    put(output_, treeStart(pageCount_));
    for (std::uint64_t k = 0; k < pageCount_; ++k) put(output_, fmt::format("{} 0 R ", 3 * k + 3));
    put(output_, kTreeEnd);
}

PdfWriter::PageObjects PdfWriter::pageObjects(std::uint64_t index, std::uint64_t jpegSize) const {
    const std::uint64_t page = 3 * index + 3;
    const std::uint64_t image = page + 1;
    const std::uint64_t content = page + 2;
    const std::string drawing = fmt::format("q {} 0 0 {} 0 0 cm /Image Do Q\n", pageWidth_, pageHeight_);
    return {fmt::format("{} 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Resources << /XObject "
                        "<< /Image {} 0 R >> >> /Contents {} 0 R >>\nendobj\n",
                        page, pageWidth_, pageHeight_, image, content),
            fmt::format("{} 0 obj\n<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8 /Filter /DCTDecode /Length {} >>\nstream\n",
                        image, imageWidth_, imageHeight_, jpegSize),
            fmt::format("{} 0 obj\n<< /Length {} >>\nstream\n{}endstream\nendobj\n", content, drawing.size(), drawing),
            jpegSize};
}

bool PdfWriter::room(std::uint64_t position, std::uint64_t firstPage, std::uint64_t pages) const {
    // After the last page comes the cross-reference table, which must start
    // within the limit too.
    if (position > largestOffset_) return false;
    if (pages == 0) return true;
    // Later pages have object numbers of as many digits or more: none is
    // smaller than the first with a picture of one byte.
    const std::uint64_t smallest = pageObjects(firstPage, 1).size();
    return pages <= (largestOffset_ - position) / smallest;
}

void PdfWriter::markObject(std::uint64_t number) {
    const std::streamoff position = output_.tellp();
    // A failed stream reports -1; finish() then refuses the file.
    offsets_[number] = position < 0 ? kUnknownOffset : static_cast<std::uint64_t>(position);
}

void PdfWriter::addPage(std::span<const std::uint8_t> jpeg) {
    if (pagesWritten_ >= pageCount_ || jpeg.empty()) throw std::runtime_error("Invalid PDF page.");
    const PageObjects objects = pageObjects(pagesWritten_, jpeg.size());
    // A failed stream has no position; finish() reports it.
    const std::streamoff position = output_.tellp();
    if (position >= 0 && !room(static_cast<std::uint64_t>(position) + objects.size(), pagesWritten_ + 1,
                               pageCount_ - pagesWritten_ - 1)) {
        throw PdfTooLarge(largestOffset_);
    }
    const std::uint64_t page = 3 * pagesWritten_ + 3;
    markObject(page);
    put(output_, objects.page);
    markObject(page + 1);
    put(output_, objects.imageHead);
    output_.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    put(output_, kImageEnd);
    markObject(page + 2);
    put(output_, objects.content);
    ++pagesWritten_;
}

void PdfWriter::finish() {
    if (pagesWritten_ != pageCount_) throw std::runtime_error("PDF page count does not match.");
    const std::streamoff table = output_.tellp();
    const std::uint64_t objects = offsets_.size();
    std::string text = fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects);
    for (std::uint64_t number = 1; number < objects; ++number) {
        if (offsets_[number] > largestOffset_) throw std::runtime_error("PDF write failed.");
        text += fmt::format("{:010} 00000 n \n", offsets_[number]);
    }
    if (table < 0 || static_cast<std::uint64_t>(table) > largestOffset_) {
        throw std::runtime_error("PDF write failed.");
    }
    text += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects, table);
    put(output_, text);
    output_.flush();
    if (!output_) throw std::runtime_error("PDF write failed.");
}

std::vector<std::uint8_t> encodePage(const QImage& page, const PageEncodingMessages& messages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) throw std::runtime_error(messages.noStream);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (page.isNull() || !writer.write(page)) throw std::runtime_error(messages.encoder);
    buffer.close();
    if (static_cast<std::uint64_t>(bytes.size()) >= (std::uint64_t{1} << 32)) {
        throw std::runtime_error(messages.tooLarge);
    }
    return std::vector<std::uint8_t>(bytes.cbegin(), bytes.cend());
}

}  // namespace pole::reports
