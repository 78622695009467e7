#include "Reports/PageRows.h"

#include "Core/Files.h"
#include "Core/MediaFiles.h"
#include "Reports/PageGeometry.h"
#include "Reports/PageValues.h"
#include "Reports/PainterState.h"
#include "Reports/PlotPositions.h"
#include "Reports/ReportText.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace pole::reports {

namespace {

constexpr const char* kScreeningNote =
    "REJECT/DANGER Eff Circ may be disposition-assigned screening values, not measured circumferences.";

double bound(std::size_t j) { return kColumnBounds[j]; }

// The text box of the cell between bounds j and k of a row.
QRectF cell(std::size_t j, std::size_t k, double top) {
    return QRectF(bound(j) + 1, top + 1, bound(k) - bound(j) - 2, kCellHeight);
}

QPen pen(Qt::GlobalColor colour, double width) {
    QPen p(colour);
    p.setWidthF(width);
    return p;
}

void drawHeaderTexts(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t end,
                     std::uint64_t pageNumber, std::uint64_t pageCount, Result& result) {
    const Inspection& firstRecord = rows[first].inspection;
    const Header& header = firstRecord.header;
    const auto text = [&](const std::string& value, const QRectF& box, double size, bool wrap) {
        drawText(painter, value, box, result, Qt::AlignLeft, size, wrap);
    };
    drawText(painter, std::to_string(pageNumber) + " / " + std::to_string(pageCount), QRectF(75, 74, 50, 14), result,
             Qt::AlignHCenter, 7, false);
    text(commonValue(rows, first, end, [](const Row& row) { return row.inspection.header.customer; }),
         QRectF(343, 42, 340, 13), 9, false);
    text(weatherSummary(rows, first, end), QRectF(482, 74, 245, 14), 8, false);
    text(commonValue(rows, first, end, [](const Row& row) { return row.inspection.header.inspector; }),
         QRectF(480, 571, 240, 16), 9, false);
    text(header.jobNumber, QRectF(201, 74, 98, 14), 8, false);
    text(header.mapNumber, QRectF(115, 91, 177, 28), 7, true);
    text(legalDescription(header), QRectF(115, 123, 177, 22), 7, true);
    text(firstRecord.createdLocal.substr(0, 10), QRectF(336, 74, 87, 14), 7, false);
}

void drawMap(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t end) {
    const std::vector<PlotPosition> positions = plotPositions(rows, first, end);
    const auto centre = [](const PlotPosition& position) {
        return QPointF(kMapLeft + kMapSide * position.x, kMapTop + kMapSide * position.y);
    };
    const PainterState state(painter);
    // Sound poles first, so that the crosses of condemned ones stay on top.
    for (const PlotPosition& position : positions) {
        if (rows[position.row].rejectOrDanger) continue;
        const QPointF c = centre(position);
        const QRectF disc(c.x() - 1.7, c.y() - 1.7, 3.4, 3.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(disc);
        painter.setPen(pen(Qt::white, 0.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc);
    }
    for (const PlotPosition& position : positions) {
        if (!rows[position.row].rejectOrDanger) continue;
        const QPointF c = centre(position);
        const QLineF lines[] = {QLineF(c.x() - 1.6, c.y() - 1.6, c.x() + 1.6, c.y() + 1.6),
                                QLineF(c.x() - 1.6, c.y() + 1.6, c.x() + 1.6, c.y() - 1.6)};
        painter.setPen(pen(Qt::white, 1.65));
        painter.drawLines(lines, 2);
        painter.setPen(pen(Qt::black, 0.85));
        painter.drawLines(lines, 2);
    }
}

void drawDiagram(QPainter& painter, const Row& row, double top, Result& result) {
    const std::string& storedPath = inspectionFieldValue(row.inspection, "drawing_path");
    if (storedPath.empty()) return;
    toWide(storedPath);
    QImage picture;
    if (!row.drawing.empty()) picture.loadFromData(row.drawing.data(), static_cast<int>(row.drawing.size()));
    if (picture.isNull()) {
        result.notes.push_back("Drawing unavailable for record " + std::to_string(row.inspection.id));
        return;
    }
    const QRectF box(732.23, top + 1.79, 14.57, 14.57);
    {
        const PainterState state(painter);
        QPainterPath circle;
        circle.addEllipse(box);
        painter.setClipPath(circle, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, picture);
    }
    const PainterState state(painter);
    painter.setPen(pen(Qt::black, 0.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
}

void drawRow(QPainter& painter, const Row& row, double top, Result& result, Layout layout) {
    const auto centred = [&](const std::string& text, const QRectF& box, double size, bool wrap = false) {
        drawText(painter, text, box, result, Qt::AlignHCenter, size, wrap);
    };
    if (row.marks[0]) centred("\xCE\x94", QRectF(103.2031, top + 1, 9, kCellHeight), 8);
    centred(row.poleNumber, cell(0, 1, top), 6.5, true);
    centred(row.location, cell(1, 2, top), 7, true);
    centred(row.vintage, cell(2, 3, top), 7);
    centred(row.species, cell(3, 4, top), 7);
    centred(row.preservative, cell(4, 5, top), 7);
    centred(row.height, QRectF(380, top + 1, 15, 8), 6);
    centred(row.poleClass, QRectF(363, top + 9, 16, 8), 6);
    centred(row.construction, cell(6, 7, top), 7, true);
    centred(row.original, cell(7, 8, top), 7);
    centred(row.effective, cell(8, 9, top), 7);
    centred(row.previousTreatment, cell(9, 10, top), 7, true);
    centred(row.decayThis, cell(10, 11, top), 7);
    centred(row.decayLast, cell(11, 12, top), 7);

    const std::vector<bool> columns = methodColumns(row, layout);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        if (columns[j]) centred("X", cell(kFirstMethodBound + j, kFirstMethodBound + j + 1, top), 7);
    }
    const std::size_t countsBound = kFirstMethodBound + columns.size();
    centred(row.superfumeCount, cell(countsBound, countsBound + 1, top), 7);
    centred(row.boronCount, cell(countsBound + 1, countsBound + 2, top), 7);
    drawText(painter, row.remarks, cell(24, 25, top), result, Qt::AlignLeft, 7, true);

    if (row.marks[1] && !row.vintage.empty()) {
        const PainterState state(painter);
        painter.setPen(pen(Qt::black, 0.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(294.6359, top + 2, 20.05628, 14));
    }
    drawDiagram(painter, row, top, result);
}

void drawTotals(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t end, Result& result,
                Layout layout) {
    const std::vector<std::int64_t> totals = columnTotals(rows, first, end, layout);
    for (std::size_t k = 0; k < totals.size(); ++k) {
        const double left = bound(kFirstMethodBound + k);
        const double right = bound(kFirstMethodBound + k + 1);
        drawText(painter, std::to_string(totals[k]), QRectF(left + 0.4, kTotalsTop, right - left - 0.8, kTotalsHeight),
                 result, Qt::AlignHCenter, 6, false);
    }
}

}  // namespace

void pageRows(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t end,
              std::uint64_t pageNumber, std::uint64_t pageCount, Result& result, Layout layout) {
    end = std::min(end, rows.size());
    if (first >= end) return;
    drawHeaderTexts(painter, rows, first, end, pageNumber, pageCount, result);
    drawMap(painter, rows, first, end);
    for (std::size_t i = first; i < end; ++i) {
        if (inspectionFieldValue(rows[i].inspection, "effective_basis") == "disposition-assigned") {
            drawText(painter, kScreeningNote, QRectF(113, 597, 872, 9), result, Qt::AlignLeft, 6, false);
            break;
        }
    }
    for (std::size_t i = first; i < end; ++i) drawRow(painter, rows[i], rowTop(i - first), result, layout);
    drawTotals(painter, rows, first, end, result, layout);
}

}  // namespace pole::reports
