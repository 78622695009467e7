#include "Timesheets/TimesheetText.h"

#include "Core/Text.h"
#include "Reports/PainterState.h"
#include "Reports/ReportText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace pole::timesheet {

namespace {

// Boxes higher than this hold a text block from their top when it wraps.
constexpr double kTopAlignedHeight = 40;
// Tolerance for measured sizes against the box, in world units.
constexpr double kSlack = 0.05;
const QChar kEllipsis(0x2026);

// Every kind of line end as the one separator the text layout breaks at.
QString layoutText(std::string_view text) {
    if (!isValidUtf8(text)) throw std::runtime_error("Invalid timesheet text.");
    const std::u16string wide = toUtf16(text);
    QString out(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QChar(u'\r'), QChar(u'\n'));
    out.replace(QChar(u'\n'), QChar(QChar::LineSeparator));
    return out;
}

// The line pitch and ascent taken from the font's design at a large size: at
// small pixel sizes the font engine rounds them to whole pixels.
struct LineMetrics {
    double pitch;
    double ascent;
};

LineMetrics lineMetrics(const QFont& font, double fontSize, const QPaintDevice& device) {
    constexpr double kReference = 1000;
    QFont reference = font;
    reference.setPointSizeF(font.pointSizeF() * kReference / fontSize);
    const QFontMetricsF metrics(reference, &device);
    return {metrics.lineSpacing() / kReference * fontSize, metrics.ascent() / kReference * fontSize};
}

// The texts of the lines the layout breaks the text into, without their
// trailing blanks and separators.
std::vector<QString> breakLines(const QString& text, const QFont& font, const QPaintDevice& device, double width,
                                bool wrap) {
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    std::vector<QString> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back() == QChar(QChar::LineSeparator) || part.back() == u' ')) part.chop(1);
        lines.push_back(part);
    }
    layout.endLayout();
    return lines;
}

}  // namespace

void drawTimesheetText(QPainter& painter, std::string_view text, const QRectF& box, double fontSize,
                       TextAlignment alignment, bool bold, bool wrap) {
    if (text.empty()) return;
    const QString whole = layoutText(text);
    const QPaintDevice& device = *painter.device();
    QFont font = reports::reportFont(fontSize, device);
    font.setBold(bold);
    const QFontMetricsF metrics(font, &device);
    const LineMetrics line = lineMetrics(font, fontSize, device);

    std::vector<QString> lines = breakLines(whole, font, device, box.width(), wrap);
    const auto fitting = static_cast<std::size_t>(std::max(1.0, std::floor((box.height() + kSlack) / line.pitch)));
    if (lines.size() > fitting) {
        lines.resize(fitting);
        // The ellipsis takes the place of as much of the last line as it needs.
        lines.back() = metrics.elidedText(lines.back() + kEllipsis, Qt::ElideRight, box.width() + kSlack);
    }
    for (QString& shown : lines) {
        if (metrics.horizontalAdvance(shown) > box.width() + kSlack) {
            shown = metrics.elidedText(shown, Qt::ElideRight, box.width() + kSlack);
        }
    }

    const double blockHeight = line.pitch * static_cast<double>(lines.size());
    const bool fromTop = wrap && box.height() > kTopAlignedHeight;
    const double top = fromTop ? box.top() : box.top() + (box.height() - blockHeight) / 2;

    const reports::PainterState state(painter);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double width = metrics.horizontalAdvance(lines[i]);
        double x = box.left();
        if (alignment == TextAlignment::Centred) x += (box.width() - width) / 2;
        if (alignment == TextAlignment::Right) x += box.width() - width;
        painter.drawText(QPointF(x, top + line.pitch * static_cast<double>(i) + line.ascent), lines[i]);
    }
}

}  // namespace pole::timesheet
