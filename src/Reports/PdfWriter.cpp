#include "Reports/PdfWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace pole::reports {

namespace {

constexpr std::string_view kHeader{"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15};
constexpr int kJpegQuality = 95;
// The cross-reference table has ten digits per offset.
constexpr std::uint64_t kLargestOffset = 9'999'999'999ULL;

void put(std::ostream& out, std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

PdfWriter::PdfWriter(std::ostream& output, std::uint64_t pageCount, std::int32_t pageWidth, std::int32_t pageHeight,
                     std::int32_t imageWidth, std::int32_t imageHeight)
    : output_(output),
      offsets_(3 * (pageCount + 1), 0),
      pageCount_(pageCount),
      pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      imageWidth_(imageWidth),
      imageHeight_(imageHeight) {
    put(output_, kHeader);
    markObject(1);
    put(output_, "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    markObject(2);
    put(output_, fmt::format("2 0 obj\n<< /Type /Pages /Count {} /Kids [", pageCount_));
    for (std::uint64_t k = 0; k < pageCount_; ++k) put(output_, fmt::format("{} 0 R ", 3 * k + 3));
    put(output_, "] >>\nendobj\n");
}

void PdfWriter::markObject(std::uint64_t number) {
    const std::streamoff position = output_.tellp();
    // A failed stream reports -1; finish() then refuses the file.
    offsets_[number] = position < 0 ? kLargestOffset + 1 : static_cast<std::uint64_t>(position);
}

void PdfWriter::addPage(std::span<const std::uint8_t> jpeg) {
    if (pagesWritten_ >= pageCount_ || jpeg.empty()) throw std::runtime_error("Invalid PDF page.");
    const std::uint64_t page = 3 * pagesWritten_ + 3;
    const std::uint64_t image = page + 1;
    const std::uint64_t content = page + 2;

    markObject(page);
    put(output_, fmt::format("{} 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Resources << /XObject "
                             "<< /Image {} 0 R >> >> /Contents {} 0 R >>\nendobj\n",
                             page, pageWidth_, pageHeight_, image, content));

    markObject(image);
    put(output_, fmt::format("{} 0 obj\n<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /Filter /DCTDecode /Length {} >>\nstream\n",
                             image, imageWidth_, imageHeight_, jpeg.size()));
    output_.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    put(output_, "\nendstream\nendobj\n");

    const std::string drawing = fmt::format("q {} 0 0 {} 0 0 cm /Image Do Q\n", pageWidth_, pageHeight_);
    markObject(content);
    put(output_, fmt::format("{} 0 obj\n<< /Length {} >>\nstream\n", content, drawing.size()));
    put(output_, drawing);
    put(output_, "endstream\nendobj\n");
    ++pagesWritten_;
}

void PdfWriter::finish() {
    if (pagesWritten_ != pageCount_) throw std::runtime_error("PDF page count does not match.");
    const std::streamoff table = output_.tellp();
    const std::uint64_t objects = offsets_.size();
    std::string text = fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects);
    for (std::uint64_t number = 1; number < objects; ++number) {
        if (offsets_[number] > kLargestOffset) throw std::runtime_error("PDF write failed.");
        text += fmt::format("{:010} 00000 n \n", offsets_[number]);
    }
    if (table < 0 || static_cast<std::uint64_t>(table) > kLargestOffset) {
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
