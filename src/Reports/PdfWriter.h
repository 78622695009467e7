#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QImage;

namespace pole::reports {

// The largest byte position the cross-reference table can name: ten digits.
// Every object and the table itself must start within it.
inline constexpr std::uint64_t kLargestPdfOffset = 9'999'999'999ULL;

// A document that cannot fit in one PDF file, refused as soon as that is
// certain. what() is "PDF write failed." with the reason; a caller that words
// its own failure puts its sentence before the reason (sentence()).
class PdfTooLarge : public std::runtime_error {
public:
    explicit PdfTooLarge(std::uint64_t largestOffset);
    // The caller's sentence followed by the reason: "Timesheet PDF write
    // failed. Reason: the document is too large for one PDF file, which can
    // hold at most 9,999,999,999 bytes of pages."
    std::string sentence(std::string_view start) const;

private:
    std::string reason_;
};

// Writes a PDF 1.4 file whose every page is one full-page JPEG picture: a
// catalog, a page tree fixed in advance for pageCount pages, three objects per
// page (page, image, content stream) and a classic cross-reference table.
// Pages are written as they come, so only the offsets stay in memory. The
// stream is not owned; write errors surface once, in finish().
//
// Every object and the cross-reference table must start within
// largestOffset (the format's kLargestPdfOffset; a test gives a smaller one).
// A file bound to pass it is refused with PdfTooLarge as soon as that is
// certain, before a byte of the refused page is written, each page still to
// come counted as large as the next one would be with a picture of one byte:
// when the promised pages cannot fit at all, on construction, before anything
// is written; otherwise when a page is added that leaves too little room for
// the pages still to come. The caller removes the unfinished file.
class PdfWriter {
public:
    // Writes the header, the catalog and the page tree at once. Throws
    // PdfTooLarge, writing nothing, when pageCount pages cannot fit.
    PdfWriter(std::ostream& output, std::uint64_t pageCount, std::int32_t pageWidth, std::int32_t pageHeight,
              std::int32_t imageWidth, std::int32_t imageHeight, std::uint64_t largestOffset = kLargestPdfOffset);

    // Writes the next page around the JPEG bytes. Throws "Invalid PDF page."
    // (and writes nothing) when every promised page is written already or the
    // bytes are empty, and PdfTooLarge (writing nothing) when this page and
    // the pages still to come cannot fit.
    void addPage(std::span<const std::uint8_t> jpeg);

    // Checks that every promised page was added ("PDF page count does not
    // match." before anything is written), writes the cross-reference table
    // and the trailer and flushes the stream; "PDF write failed." when the
    // stream has failed.
    void finish();

private:
    struct PageObjects;
    PageObjects pageObjects(std::uint64_t index, std::uint64_t jpegSize) const;
    // Whether, from the byte position reached, `pages` more pages of the
    // given index on can still fit.
    bool room(std::uint64_t position, std::uint64_t firstPage, std::uint64_t pages) const;
    void markObject(std::uint64_t number);

    std::ostream& output_;
    std::vector<std::uint64_t> offsets_;
    std::uint64_t pageCount_;
    std::uint64_t pagesWritten_ = 0;
    std::int32_t pageWidth_;
    std::int32_t pageHeight_;
    std::int32_t imageWidth_;
    std::int32_t imageHeight_;
    std::uint64_t largestOffset_;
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
