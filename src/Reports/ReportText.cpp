#include "Reports/ReportText.h"

#include "Core/Text.h"
#include "Reports/PainterState.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pole::reports {

namespace {

// Tolerance for measured sizes against the box, in page units.
constexpr double kFitSlack = 0.05;

QString familyName() {
    static const QString family = [] {
        for (const char* name : {"Arial", "Liberation Sans"}) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(name))) return QString::fromLatin1(name);
        }
        return QString();
    }();
    return family;
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Line ends break lines whatever the wrap mode; a CR before an LF takes no room.
QString layoutText(std::u16string_view text) {
    QString out(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == u'\n') {
            out[i] = QChar::LineSeparator;
        } else if (out[i] == u'\r') {
            out[i] = i + 1 < out.size() && out[i + 1] == u'\n' ? QChar(0xFEFF) : QChar(QChar::LineSeparator);
        }
    }
    return out;
}

// Line pitch and ascent of the font, from its design: at small pixel sizes the
// font engine rounds its line metrics to whole pixels, which would make two
// lines of 7 points 18 points high instead of 16.1.
struct LineMetrics {
    double pitch;
    double ascent;
};

LineMetrics lineMetrics(double fontSize, const QPaintDevice& device) {
    constexpr double kReference = 1000;
    const QFontMetricsF metrics(reportFont(kReference, device), &device);
    return {metrics.lineSpacing() / kReference * fontSize, metrics.ascent() / kReference * fontSize};
}

struct Measured {
    double width = 0;
    double height = 0;
};

// Lays the text out in lines stacked at the font's pitch from y 0 down, each
// line placed so that its baseline lies one ascent below its top.
Measured layOut(QTextLayout& layout, double boxWidth, bool wrap, const LineMetrics& line) {
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    Measured size;
    layout.beginLayout();
    for (QTextLine next = layout.createLine(); next.isValid(); next = layout.createLine()) {
        next.setLineWidth(boxWidth);
        next.setPosition(QPointF(0, size.height + line.ascent - next.ascent()));
        size.height += line.pitch;
        size.width = std::max(size.width, next.naturalTextWidth());
    }
    layout.endLayout();
    return size;
}

bool fitsBox(const Measured& size, const QRectF& box) {
    return size.width <= box.width() + kFitSlack && size.height <= box.height() + kFitSlack;
}

}  // namespace

std::u16string toWide(std::string_view text) {
    if (!isValidUtf8(text)) throw std::runtime_error("Report contains invalid UTF-8 text.");
    return toUtf16(text);
}

QFont reportFont(double pixelSize, const QPaintDevice& device) {
    QFont font;
    const QString family = familyName();
    if (!family.isEmpty()) font.setFamilies({family});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(pixelSize * 72.0 / device.logicalDpiY());
    return font;
}

std::size_t longestFittingPrefix(std::u16string_view text, const std::function<bool(std::size_t)>& fits) {
    std::size_t low = 0;
    std::size_t high = text.size();
    std::size_t probe = (text.size() + 1) / 2;
    while (low < high) {
        if (fits(probe)) {
            low = probe;
        } else {
            high = probe - 1;
        }
        probe = low + (high - low + 1) / 2;
    }
    if (low > 0 && isHighSurrogate(text[low - 1])) --low;
    return low;
}

void drawText(QPainter& painter, std::string_view text, const QRectF& box, Result& result, Qt::AlignmentFlag horizontal,
              double fontSize, bool wrap) {
    if (text.empty()) return;
    const QString whole = layoutText(toWide(text));
    const QPaintDevice* device = painter.device();
    const QFont font = reportFont(fontSize, *device);
    const LineMetrics line = lineMetrics(fontSize, *device);
    auto layout = std::make_unique<QTextLayout>(whole, font, device);
    Measured size = layOut(*layout, box.width(), wrap, line);
    if (!fitsBox(size, box)) {
        ++result.truncatedFields;
        const std::u16string_view units(reinterpret_cast<const char16_t*>(whole.utf16()),
                                        static_cast<std::size_t>(whole.size()));
        const std::size_t kept = longestFittingPrefix(units, [&](std::size_t count) {
            QTextLayout probe(whole.left(static_cast<qsizetype>(count)), font, device);
            return fitsBox(layOut(probe, box.width(), wrap, line), box);
        });
        if (kept == 0) return;
        layout = std::make_unique<QTextLayout>(whole.left(static_cast<qsizetype>(kept)), font, device);
        size = layOut(*layout, box.width(), wrap, line);
    }

    const double top = box.top() + (box.height() - size.height) / 2;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine placed = layout->lineAt(i);
        double x = box.left();
        if (horizontal == Qt::AlignHCenter) {
            x += (box.width() - placed.naturalTextWidth()) / 2;
        } else if (horizontal == Qt::AlignRight) {
            x += box.width() - placed.naturalTextWidth();
        }
        placed.setPosition(QPointF(x, top + placed.y()));
    }
    const PainterState state(painter);
    painter.setPen(Qt::black);
    layout->draw(&painter, QPointF(0, 0));
}

}  // namespace pole::reports
