#pragma once

#include "Core/Inspection.h"
#include "Reports/PageGeometry.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include "support/BrandingFiles.h"
#include "support/PagePixels.h"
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

// How many pixels inside a box of page points are dark; the box's edge pixels
// are left out.
inline int darkPixels(const QImage& page, const QRectF& points) {
    return darkPixels(page, points, reports::kPixelsPerPoint);
}

// The colour at a point given in page points.
inline QColor colourAt(const QImage& page, double x, double y) {
    const double s = reports::kPixelsPerPoint;
    return page.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
}

}  // namespace pole::test
