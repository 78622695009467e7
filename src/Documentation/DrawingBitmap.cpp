#include "Documentation/DrawingBitmap.h"

#include "Core/Files.h"
#include "Documentation/DrawingPainter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QString>

#include <fcntl.h>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {

namespace {

QImage renderDrawing(const std::vector<DrawingStroke>& strokes, const CalculatorLayer& layer,
                     const fs::path& baseImage) {
    QImage surface(kDrawingBitmapSize, kDrawingBitmapSize, QImage::Format_ARGB32);
    if (surface.isNull()) throw std::runtime_error("Cannot initialize bitmap encoder");
    surface.fill(Qt::white);
    QPainter painter(&surface);
    if (!painter.isActive()) throw std::runtime_error("Cannot initialize bitmap encoder");
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!baseImage.empty()) {
        const QImage base(QString::fromStdString(pathToUtf8(baseImage)));
        if (base.isNull()) throw std::runtime_error("Cannot read the drawing's base image.");
        painter.drawImage(QRectF(0, 0, kDrawingBitmapSize, kDrawingBitmapSize), base);
    }
    paintDrawing(painter, strokes, layer, DrawingLook::Bitmap);
    painter.end();
    return surface;
}

QByteArray encodeBmp(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image)) throw std::runtime_error("Unable to save drawing bitmap");
    return bytes;
}

// Writes the bytes to a new file, flushed; the caller moves it into place.
void writeFlushed(const fs::path& path, const QByteArray& bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid()) throw std::runtime_error("Unable to save drawing bitmap");
    if (!writeAll(file.get(), path, bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        throw std::runtime_error("Unable to save drawing bitmap");
    }
    if (syncFile(file.get(), path) != 0) throw std::runtime_error("Cannot flush media to local storage");
    if (!file.close()) throw std::runtime_error("Unable to save drawing bitmap");
}

}  // namespace

void saveDrawingBitmap(const fs::path& target, const std::vector<DrawingStroke>& strokes, const CalculatorLayer& layer,
                       const fs::path& baseImage) {
    const QByteArray bytes = encodeBmp(renderDrawing(strokes, layer, baseImage));

    // Written beside the target and moved over it, so that the target is
    // always either the earlier bitmap or the whole new one.
    const fs::path temporary = makeTempSibling(target);
    try {
        writeFlushed(temporary, bytes);
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            throw std::runtime_error("Unable to save drawing bitmap");
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    // The new name must survive a power loss too.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) throw std::runtime_error("Cannot open saved media for durable flush");
    if (syncFolder(directory.get(), folder) != 0) throw std::runtime_error("Cannot flush media to local storage");
}

}  // namespace pole
