#include "Calculators/ConstructionDrawingPicture.h"

#include "Calculators/ConstructionDrawings.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdint>
#include <stdexcept>

namespace pole {

QImage readConstructionDrawingPicture(const std::filesystem::path& file) {
    QByteArray bytes = QByteArray::fromStdString(readConstructionDrawing(file));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Drawings are PNG files (the listing takes ".png" names only), so the
    // content is decoded as PNG and by no other of Qt's readers: a file of
    // another kind under a drawing's name is refused, not handed to the GIF,
    // JPEG or SVG decoders (a GIF of 23 bytes kept one busy for seconds).
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isValid() && static_cast<std::int64_t>(size.width()) * size.height() > kConstructionDrawingPixelLimit) {
        throw std::runtime_error("The drawing is too large to show.");
    }
    // Four bytes a pixel at most, in MiB.
    reader.setAllocationLimit(static_cast<int>(kConstructionDrawingPixelLimit * 4 / (1024 * 1024)) + 1);
    QImage picture = reader.read();
    if (picture.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    return picture;
}

}  // namespace pole
