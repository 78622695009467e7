#pragma once

#include "Core/Inspection.h"
#include "Reports/PageGeometry.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include "support/TempDir.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pole::test {

// A Completed record created at the given local time, with fields.
inline Inspection reportRecord(std::int64_t id, std::string created, std::map<std::string, std::string> fields = {}) {
    Inspection record;
    record.id = id;
    record.status = kStatusCompleted;
    record.createdLocal = std::move(created);
    record.poleNumber = "P" + std::to_string(id);
    record.fields = std::move(fields);
    return record;
}

// A white page bitmap of the report's size and resolution.
inline QImage whitePage() {
    QImage page(reports::kPageWidthPixels, reports::kPageHeightPixels, QImage::Format_RGB888);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    return page;
}

// A painter whose world units are page points, as on a report page.
inline void usePagePoints(QPainter& painter) {
    painter.scale(reports::kPixelsPerPoint, reports::kPixelsPerPoint);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
}

// How many pixels inside a box of page points are dark (each of red, green
// and blue below 128); the box's edge pixels are left out.
inline int darkPixels(const QImage& page, const QRectF& points) {
    const double s = reports::kPixelsPerPoint;
    const int left = static_cast<int>(std::ceil(points.left() * s)) + 1;
    const int right = static_cast<int>(std::floor(points.right() * s)) - 1;
    const int top = static_cast<int>(std::ceil(points.top() * s)) + 1;
    const int bottom = static_cast<int>(std::floor(points.bottom() * s)) - 1;
    int dark = 0;
    for (int y = std::max(top, 0); y <= std::min(bottom, page.height() - 1); ++y) {
        for (int x = std::max(left, 0); x <= std::min(right, page.width() - 1); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() < 128 && c.green() < 128 && c.blue() < 128) ++dark;
        }
    }
    return dark;
}

// The colour at a point given in page points.
inline QColor colourAt(const QImage& page, double x, double y) {
    const double s = reports::kPixelsPerPoint;
    return page.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
}

// Writes a CompanyBranding.xml with the given elements (name and text) into the folder.
inline std::filesystem::path writeBranding(const std::filesystem::path& folder,
                                           const std::vector<std::pair<std::string, std::string>>& elements) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CompanyBranding version=\"1\">\n";
    for (const auto& [name, text] : elements) xml += "  <" + name + ">" + text + "</" + name + ">\n";
    xml += "</CompanyBranding>\n";
    const std::filesystem::path path = folder / "CompanyBranding.xml";
    writeFile(path, xml);
    return path;
}

// A logo picture of one colour.
inline void writeLogo(const std::filesystem::path& path, int width, int height, QColor colour) {
    QImage logo(width, height, QImage::Format_RGB32);
    logo.fill(colour);
    logo.save(QString::fromStdString(path.string()));
}

}  // namespace pole::test
