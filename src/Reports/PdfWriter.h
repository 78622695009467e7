#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

class QImage;

namespace pole::reports {

// Writes a PDF 1.4 file whose every page is one full-page JPEG picture: a
// catalog, a page tree fixed in advance for pageCount pages, three objects per
// page (page, image, content stream) and a classic cross-reference table.
// Pages are written as they come, so only the offsets stay in memory. The
// stream is not owned; write errors surface once, in finish().
class PdfWriter {
public:
    // Writes the header, the catalog and the page tree at once.
    PdfWriter(std::ostream& output, std::uint64_t pageCount, std::int32_t pageWidth, std::int32_t pageHeight,
              std::int32_t imageWidth, std::int32_t imageHeight);

    // Writes the next page around the JPEG bytes. Throws "Invalid PDF page."
    // (and writes nothing) when every promised page is written already or the
    // bytes are empty.
    void addPage(std::span<const std::uint8_t> jpeg);

    // Checks that every promised page was added ("PDF page count does not
    // match." before anything is written), writes the cross-reference table
    // and the trailer and flushes the stream; "PDF write failed." when the
    // stream has failed.
    void finish();

private:
    void markObject(std::uint64_t number);

    std::ostream& output_;
    std::vector<std::uint64_t> offsets_;
    std::uint64_t pageCount_;
    std::uint64_t pagesWritten_ = 0;
    std::int32_t pageWidth_;
    std::int32_t pageHeight_;
    std::int32_t imageWidth_;
    std::int32_t imageHeight_;
};

// The sentences with which encoding a page fails, for the document at hand.
struct PageEncodingMessages {
    const char* noStream;  // the memory stream cannot be opened
    const char* encoder;   // the encoder fails
    const char* tooLarge;  // the JPEG is 4 GiB or more
};

inline constexpr PageEncodingMessages kReportPageMessages{"Cannot allocate PDF image stream.",
                                                          "Cannot encode report page.", "Report page too large."};

// The page bitmap as JPEG bytes at quality 95. Throws "Cannot encode report
// page." when the encoder fails and "Report page too large." for 4 GiB or
// more, or the messages given.
std::vector<std::uint8_t> encodePage(const QImage& page, const PageEncodingMessages& messages = kReportPageMessages);

}  // namespace pole::reports
