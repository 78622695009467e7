#pragma once

#include "Reports/ReportResult.h"

#include <QFont>
#include <QRectF>
#include <Qt>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class QPaintDevice;
class QPainter;

namespace pole::reports {

// The UTF-16 form of a report text. Throws "Report contains invalid UTF-8 text.".
std::u16string toWide(std::string_view text);

// The document font: "Arial" where installed, else the metric-compatible
// Liberation Sans, else the generic sans-serif family; regular, unhinted (so
// that measured and drawn widths agree at any scale), sized in the device's
// pixels, which a painter's world transform turns into page units.
QFont reportFont(double pixelSize, const QPaintDevice& device);

// The longest prefix, in UTF-16 units, for which fits() holds, found by
// bisection (fits(0) is assumed); a prefix that would end in the first half of
// a surrogate pair loses that half too.
std::size_t longestFittingPrefix(std::u16string_view text, const std::function<bool(std::size_t)>& fits);

// Draws a text in black into a box, vertically centred, aligned horizontally
// as asked (Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight), wrapping at
// words only when asked. A text that does not fit is cut to its longest
// fitting prefix and counted in result.truncatedFields. An empty text draws
// nothing. Throws "Report contains invalid UTF-8 text.".
void drawText(QPainter& painter, std::string_view text, const QRectF& box, Result& result, Qt::AlignmentFlag horizontal,
              double fontSize, bool wrap);

}  // namespace pole::reports
