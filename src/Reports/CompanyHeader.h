#pragma once

#include "Configuration/CompanyBranding.h"

#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace pole {

// Where the logo goes in the header rectangle.
enum class CompanyHeaderLayout : int {
    LogoBeside = 0,  // the left 0.48 of the width (report pages)
    LogoAbove = 1,   // the top 0.48 of the height (timesheet pages)
};

// Where the parts of a company header fall in its rectangle.
struct CompanyHeaderGeometry {
    QRectF logoBox;     // empty without a logo
    QRectF logo;        // the logo scaled to fit its box and centred in it
    QRectF textArea;    // the rest of the rectangle, or all of it without a logo
    double lineHeight;  // at most 12
    double fontSize;    // 0.76 of the line height, at least 5
};

// The geometry for a logo of the given pixel size (none without a logo) and
// the given number of text lines.
CompanyHeaderGeometry companyHeaderGeometry(const QRectF& rect, CompanyHeaderLayout layout,
                                            const std::optional<QSizeF>& logoSize, std::size_t lineCount);

// Appends the text unless it is empty.
void appendAddressLine(std::vector<std::string>& lines, const std::string& text);

// Name, the two address lines, "City, State PostalCode", phone, e-mail and
// website, each only when it is not empty.
std::vector<std::string> companyAddressLines(const CompanyInfo& info);

// Draws the branding of CompanyBranding.xml at brandingPath into the rectangle
// (in the painter's world units): the logo, then one line per address line,
// cut with an ellipsis where too wide. With fill the rectangle is first made
// white. Draws nothing when there is no file at the path or branding is
// switched off. The painter's state is the same afterwards. Throws the
// reader's message for an invalid document, "Company logo is unavailable."
// for a logo that cannot be loaded, "Invalid UTF-8." for a text that is not
// UTF-8, and the file-system error when the path cannot be examined.
void drawCompanyHeader(QPainter& painter, const std::filesystem::path& brandingPath, const QRectF& rect, bool fill,
                       CompanyHeaderLayout layout);

}  // namespace pole
