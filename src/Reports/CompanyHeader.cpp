#include "Reports/CompanyHeader.h"

#include "Core/Files.h"
#include "Core/Text.h"
#include "Reports/PainterState.h"
#include "Reports/ReportText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr double kLogoShare = 0.48;
constexpr double kLogoGapBeside = 5;
constexpr double kLogoGapAbove = 3;
constexpr double kLargestLineHeight = 12;
constexpr double kFontShare = 0.76;
constexpr double kSmallestFont = 5;

QImage loadLogo(const fs::path& file) {
    QImage logo(QString::fromStdString(pathToUtf8(file)));
    if (logo.isNull()) throw std::runtime_error("Company logo is unavailable.");
    return logo;
}

}  // namespace

CompanyHeaderGeometry companyHeaderGeometry(const QRectF& rect, CompanyHeaderLayout layout,
                                            const std::optional<QSizeF>& logoSize, std::size_t lineCount) {
    CompanyHeaderGeometry geometry{};
    geometry.textArea = rect;
    if (logoSize) {
        if (layout == CompanyHeaderLayout::LogoAbove) {
            geometry.logoBox = QRectF(rect.x(), rect.y(), rect.width(), rect.height() * kLogoShare);
            geometry.textArea.setTop(rect.y() + geometry.logoBox.height() + kLogoGapAbove);
        } else {
            geometry.logoBox = QRectF(rect.x(), rect.y(), rect.width() * kLogoShare, rect.height());
            geometry.textArea.setLeft(rect.x() + geometry.logoBox.width() + kLogoGapBeside);
        }
        const QRectF& box = geometry.logoBox;
        const double scale = std::min(box.height() / logoSize->height(), box.width() / logoSize->width());
        const double width = logoSize->width() * scale;
        const double height = logoSize->height() * scale;
        geometry.logo =
            QRectF(box.x() + (box.width() - width) * 0.5, box.y() + (box.height() - height) * 0.5, width, height);
    }
    const double lines = static_cast<double>(std::max<std::size_t>(lineCount, 1));
    geometry.lineHeight = std::min(geometry.textArea.height() / lines, kLargestLineHeight);
    geometry.fontSize = std::max(geometry.lineHeight * kFontShare, kSmallestFont);
    return geometry;
}

void appendAddressLine(std::vector<std::string>& lines, const std::string& text) {
    if (!text.empty()) lines.push_back(text);
}

std::vector<std::string> companyAddressLines(const CompanyInfo& info) {
    std::vector<std::string> lines;
    appendAddressLine(lines, info.name);
    appendAddressLine(lines, info.address1);
    appendAddressLine(lines, info.address2);
    std::string place = info.city;
    if (!info.city.empty() && !info.state.empty()) place += ", ";
    place += info.state;
    if (!info.postalCode.empty()) place += " " + info.postalCode;
    appendAddressLine(lines, place);
    appendAddressLine(lines, info.phone);
    appendAddressLine(lines, info.email);
    appendAddressLine(lines, info.website);
    return lines;
}

void drawCompanyHeader(QPainter& painter, const fs::path& brandingPath, const QRectF& rect, bool fill,
                       CompanyHeaderLayout layout) {
    if (!fs::exists(brandingPath)) return;
    const CompanyInfo info = readCompanyBranding(brandingPath);
    if (!info.enabled) return;

    const reports::PainterState state(painter);
    painter.setClipRect(rect, Qt::IntersectClip);
    if (fill) painter.fillRect(rect, Qt::white);

    const std::vector<std::string> lines = companyAddressLines(info);
    QImage logo;
    if (!info.logo.empty()) logo = loadLogo(brandingPath.parent_path() / info.logo);
    const CompanyHeaderGeometry geometry = companyHeaderGeometry(
        rect, layout, logo.isNull() ? std::nullopt : std::optional<QSizeF>(logo.size()), lines.size());
    if (!logo.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(geometry.logo, logo);
    }

    const QFont font = reports::reportFont(geometry.fontSize, *painter.device());
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRectF& area = geometry.textArea;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string wide = toUtf16(lines[i]);
        const QString line(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
        const QRectF box(area.x(), area.y() + static_cast<double>(i) * geometry.lineHeight, area.width(),
                         geometry.lineHeight);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(line, Qt::ElideRight, box.width()));
    }
}

}  // namespace pole
