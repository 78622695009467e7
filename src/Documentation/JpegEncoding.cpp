/*
 * Turns a raw camera frame into JPEG bytes in memory: the frame's size is checked, its pixels are
 * converted to 24-bit, and Qt's writer encodes them into a byte array that is copied into the
 * result. Encoder errors are logged in Qt's words, while the caller gets the camera failure
 * exception.
 */
#include "Documentation/JpegEncoding.h"

#include "Diagnostics/DiagnosticLog.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdint>
#include <stdexcept>

namespace pole::camera {

namespace {

bool isConsistent(const Frame& frame) {
    if (frame.width == 0 || frame.height == 0) return false;
    // Widened before multiplying, as 65536 by 65536 would wrap to 0 in 32 bits. A 1920 by 1080
    // frame needs exactly 8,294,400 bytes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(frame.width) * frame.height * 4;
    return bytes < 4'294'967'295ULL && bytes == frame.pixels.size();
}

// The frame as 24-bit red, green, blue rows; the fourth byte stays behind.
QImage rgbImage(const Frame& frame) {
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    // This image only borrows the frame's pixels; the conversion below allocates its own, so the
    // returned image does not depend on the frame.
    const QImage view(frame.pixels.data(), width, height, width * 4, QImage::Format_RGB32);
    QImage image = view.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) throw cameraFailure("JPEG frame");
    return image;
}

}  // namespace

ImageData encodeJpeg(const Frame& frame) {
    if (!isConsistent(frame)) throw std::runtime_error("Invalid camera frame.");
    const QImage image = rgbImage(frame);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) throw cameraFailure("JPEG memory stream");
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.canWrite()) {
        logDiagnostic("JPEG encoder: " + writer.errorString().toStdString());
        throw cameraFailure("JPEG encoder");
    }
    if (!writer.write(image)) {
        logDiagnostic("JPEG output: " + writer.errorString().toStdString());
        throw cameraFailure("JPEG output");
    }
    buffer.close();
    // The encoded length is known only now, so the limit cannot be tested earlier.
    if (static_cast<std::uint64_t>(bytes.size()) > kImageByteLimit) {
        throw std::runtime_error("Camera JPEG exceeds 100 MB.");
    }
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return ImageData{"image/jpeg", std::vector<std::uint8_t>(begin, begin + bytes.size())};
}

}  // namespace pole::camera
