#include "Ui/Icons.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace pole::ui {

std::optional<QPixmap> loadIconPixmap(const std::filesystem::path& file, QSize size, qreal devicePixelRatio) {
    if (size.isEmpty()) {
        return std::nullopt;
    }
    const QString name = QString::fromStdString(file.string());
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (file.extension() == ".svg" || file.extension() == ".SVG") {
        QSvgRenderer renderer(name);
        if (!renderer.isValid()) {
            return std::nullopt;
        }
        QPixmap pixmap(pixels);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.setAspectRatioMode(Qt::KeepAspectRatio);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    QImageReader reader(name);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    QPixmap pixmap = QPixmap::fromImage(image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace pole::ui
