#include "Ui/TextBlock.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pole::ui {
namespace {

const QString kEllipsis = QString::fromUtf16(u"\u2026");
constexpr int kUnbounded = 1 << 20;

}  // namespace

TextBlock::TextBlock(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

TextBlock::TextBlock(const QString& text, QWidget* parent) : TextBlock(parent) { setText(text); }

void TextBlock::setText(const QString& text) { setRuns({TextRun{text, QColor(), false}}); }

void TextBlock::setRuns(std::vector<TextRun> runs) {
    runs_ = std::move(runs);
    setAccessibleName(text());
    changed();
}

QString TextBlock::text() const {
    QString all;
    for (const TextRun& run : runs_) {
        all += run.text;
    }
    return all;
}

void TextBlock::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void TextBlock::setWrapping(bool wrap) {
    wrap_ = wrap;
    changed();
}

void TextBlock::setMaxLines(int lines) {
    maxLines_ = std::max(lines, 0);
    changed();
}

void TextBlock::setLineHeight(qreal height) {
    lineHeight_ = std::max<qreal>(height, 0);
    changed();
}

void TextBlock::setEllipsis(bool ellipsis) {
    ellipsis_ = ellipsis;
    update();
}

void TextBlock::setAlignment(Qt::Alignment horizontal) {
    alignment_ = horizontal & Qt::AlignHorizontal_Mask;
    update();
}

void TextBlock::changed() {
    updateGeometry();
    update();
}

void TextBlock::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        changed();
    }
    QWidget::changeEvent(event);
}

qreal TextBlock::effectiveLineHeight() const { return lineHeight_ > 0 ? lineHeight_ : fontMetrics().lineSpacing(); }

QString TextBlock::layoutText() const {
    QString all = text();
    all.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return all;
}

// Lays out text (a prefix of the block's runs, possibly with an ellipsis) with the
// runs' formats.
void TextBlock::prepare(QTextLayout& layout, const QString& text, int offset, int width, bool wrap) const {
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    const int size = static_cast<int>(text.size());
    int start = -offset;
    for (const TextRun& run : runs_) {
        const int length = static_cast<int>(run.text.size());
        const int first = std::max(start, 0);
        const int last = std::min(start + length, size);
        if (first < last) {
            QTextLayout::FormatRange range;
            range.start = first;
            range.length = last - first;
            if (run.colour.isValid()) {
                range.format.setForeground(run.colour);
            }
            if (run.bold) {
                range.format.setFontWeight(QFont::Bold);
            }
            formats.append(range);
        }
        start += length;
    }
    layout.setFormats(formats);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrap ? std::max(width, 1) : kUnbounded);
    }
    layout.endLayout();
}

int TextBlock::lineCountForWidth(int width) const {
    if (runs_.empty() || text().isEmpty()) {
        return 0;
    }
    QTextLayout layout;
    prepare(layout, layoutText(), 0, width, wrap_);
    return layout.lineCount();
}

bool TextBlock::hasHeightForWidth() const { return wrap_; }

int TextBlock::heightForWidth(int width) const {
    const int count = lineCountForWidth(width);
    const int visible = maxLines_ > 0 ? std::min(count, maxLines_) : count;
    return static_cast<int>(std::ceil(visible * effectiveLineHeight()));
}

QSize TextBlock::sizeHint() const {
    QTextLayout layout;
    prepare(layout, layoutText(), 0, kUnbounded, false);
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    }
    const int width = static_cast<int>(std::ceil(widest));
    const int count = layout.lineCount();
    const int visible = maxLines_ > 0 ? std::min(count, maxLines_) : count;
    return {width, static_cast<int>(std::ceil(visible * effectiveLineHeight()))};
}

QSize TextBlock::minimumSizeHint() const {
    if (wrap_) {
        return {0, static_cast<int>(std::ceil(std::min(1, lineCountForWidth(kUnbounded)) * effectiveLineHeight()))};
    }
    return {0, sizeHint().height()};
}

void TextBlock::paintEvent(QPaintEvent*) {
    const QString all = layoutText();
    if (all.isEmpty()) {
        return;
    }
    QPainter painter(this);
    QPen pen(colour_.isValid() ? colour_ : palette().color(QPalette::WindowText));
    painter.setPen(pen);

    QTextLayout layout;
    prepare(layout, all, 0, width(), wrap_);
    const int count = layout.lineCount();
    const int visible = maxLines_ > 0 ? std::min(count, maxLines_) : count;
    const qreal lineHeight = effectiveLineHeight();

    auto xFor = [this](qreal lineWidth) {
        if (alignment_ & Qt::AlignHCenter) {
            return (width() - lineWidth) / 2;
        }
        if (alignment_ & Qt::AlignRight) {
            return width() - lineWidth;
        }
        return qreal(0);
    };

    for (int i = 0; i < visible; ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal top = i * lineHeight + (lineHeight - line.height()) / 2;
        const bool moreBelow = i == visible - 1 && count > visible;
        const bool tooWide = line.naturalTextWidth() > width() + 0.5;
        if (!ellipsis_ || (!moreBelow && !tooWide)) {
            line.draw(&painter, QPointF(xFor(line.naturalTextWidth()), top - line.y()));
            continue;
        }
        // Cut the rest of the text where it still fits with an ellipsis after it.
        const int start = line.textStart();
        const int end = moreBelow ? static_cast<int>(all.size()) : start + line.textLength();
        QString rest = all.mid(start, end - start);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        QTextLayout single;
        prepare(single, rest, start, kUnbounded, false);
        const QTextLine whole = single.lineAt(0);
        const qreal room = width() - QFontMetricsF(font()).horizontalAdvance(kEllipsis);
        int keep = static_cast<int>(rest.size());
        while (keep > 0 && whole.cursorToX(keep) > room) {
            --keep;
        }
        if (keep > 0 && rest.at(keep - 1).isHighSurrogate()) {
            --keep;
        }
        QTextLayout cut;
        prepare(cut, rest.left(keep) + kEllipsis, start, kUnbounded, false);
        const QTextLine shown = cut.lineAt(0);
        const qreal x = xFor(shown.naturalTextWidth());
        painter.save();
        painter.setClipRect(QRectF(0, i * lineHeight, width(), lineHeight));
        shown.draw(&painter, QPointF(x, top - shown.y()));
        painter.restore();
    }
}

}  // namespace pole::ui
