#include "SampleImages.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>

namespace pole::bench {

namespace {

constexpr int kPhotoWidth = 1280;
constexpr int kPhotoHeight = 960;
constexpr int kCanvas = 1024;
constexpr int kDrawingVariants = 8;

std::vector<std::uint8_t> encodeJpeg(const QImage& image, int quality) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error("Cannot encode the sample photo: " + writer.errorString().toStdString());
    const QByteArray& bytes = buffer.data();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QImage photoScene(int variant) {
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPhotoHeight * 0.6);
    sky.setColorAt(0, QColor(70 + 20 * variant, 120, 200));
    sky.setColorAt(1, QColor(190, 210, 235));
    painter.fillRect(0, 0, kPhotoWidth, kPhotoHeight, sky);
    painter.fillRect(0, static_cast<int>(kPhotoHeight * 0.6), kPhotoWidth, kPhotoHeight, QColor(95, 110, 60));
    // The pole, its cross-arm and a ground-line band.
    const int x = 480 + 90 * variant;
    painter.fillRect(x, 40, 70, kPhotoHeight, QColor(110, 80, 50));
    painter.fillRect(x - 220, 140, 510, 26, QColor(100, 72, 45));
    painter.fillRect(x - 10, 700, 90, 40, QColor(60, 45, 30));
    painter.end();

    // Sensor noise and bark texture: what makes a photograph weigh 300 KB.
    std::mt19937 random(static_cast<unsigned>(variant) + 11U);
    std::normal_distribution<double> noise(0.0, 9.0);
    for (int row = 0; row < kPhotoHeight; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < kPhotoWidth; ++column) {
            const int n = static_cast<int>(noise(random));
            const QRgb pixel = line[column];
            const auto clamp = [](int value) { return std::clamp(value, 0, 255); };
            line[column] = qRgb(clamp(qRed(pixel) + n), clamp(qGreen(pixel) + n), clamp(qBlue(pixel) + n));
        }
    }
    return image;
}

// Three scenes, encoded once and kept.
const std::vector<std::uint8_t>& basePhoto(int variant) {
    static std::map<int, std::vector<std::uint8_t>> cache;
    auto found = cache.find(variant);
    if (found == cache.end()) found = cache.emplace(variant, encodeJpeg(photoScene(variant), 85)).first;
    return found->second;
}

struct Stroke {
    float width;
    std::vector<std::pair<float, float>> points;
};

std::vector<Stroke> drawingStrokes(int variant) {
    std::mt19937 random(static_cast<unsigned>(variant) + 101U);
    std::uniform_real_distribution<float> angle(0.0F, 6.2831853F);
    std::uniform_real_distribution<float> radius(60.0F, 420.0F);
    std::vector<Stroke> strokes;
    for (int s = 0; s < 4 + variant % 3; ++s) {
        Stroke stroke{s % 2 == 0 ? 35.0F : 70.0F, {}};
        float a = angle(random);
        float r = radius(random);
        for (int p = 0; p < 24; ++p) {
            stroke.points.emplace_back(512.0F + r * std::cos(a), 512.0F + r * std::sin(a));
            a += 0.06F;
            r = std::clamp(r + 6.0F * std::sin(a * 3), 40.0F, 480.0F);
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

std::vector<std::uint8_t> renderBitmap(int variant) {
    QImage image(kCanvas, kCanvas, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QPointF(512, 512), 500, 500);
    painter.setClipPath(circle);
    for (const Stroke& stroke : drawingStrokes(variant)) {
        painter.setPen(QPen(QColor(0, 0, 0), stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (std::size_t i = 1; i < stroke.points.size(); ++i) {
            painter.drawLine(QPointF(stroke.points[i - 1].first, stroke.points[i - 1].second),
                             QPointF(stroke.points[i].first, stroke.points[i].second));
        }
    }
    painter.setClipping(false);
    painter.setPen(QPen(QColor(0, 0, 0), 4));
    painter.drawEllipse(QPointF(512, 512), 500, 500);
    painter.end();

    // BITMAPFILEHEADER, BITMAPINFOHEADER (32 bits, no compression), rows bottom-up.
    constexpr std::uint32_t kHeaders = 14 + 40;
    constexpr std::uint32_t kPixels = kCanvas * kCanvas * 4;
    std::vector<std::uint8_t> bytes(kHeaders + kPixels, 0);
    const auto put16 = [&](std::size_t at, std::uint16_t value) {
        bytes[at] = value & 0xFF;
        bytes[at + 1] = value >> 8;
    };
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = (value >> (8 * i)) & 0xFF;
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, kHeaders + kPixels);
    put32(10, kHeaders);
    put32(14, 40);
    put32(18, kCanvas);
    put32(22, kCanvas);
    put16(26, 1);
    put16(28, 32);
    put32(34, kPixels);
    put32(38, 3780);  // 96 dpi in pixels per metre
    put32(42, 3780);
    for (int row = 0; row < kCanvas; ++row) {
        // ARGB32 lies in memory as B, G, R, A on this little-endian machine, as BMP wants it.
        std::memcpy(bytes.data() + kHeaders + static_cast<std::size_t>(kCanvas - 1 - row) * kCanvas * 4,
                    image.constScanLine(row), kCanvas * 4);
    }
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> samplePhoto(int variant, std::uint64_t record) {
    const std::vector<std::uint8_t>& base = basePhoto(variant);
    const std::string comment = fmt::format("Orlantic benchmark record {} photo {}", record, variant + 1);
    const auto length = static_cast<std::uint16_t>(comment.size() + 2);
    // SOI, then a comment segment (FF FE, its big-endian length, the text), then the rest.
    std::vector<std::uint8_t> bytes(base.size() + comment.size() + 4);
    std::uint8_t* out = bytes.data();
    std::memcpy(out, base.data(), 2);
    out[2] = 0xFF;
    out[3] = 0xFE;
    out[4] = static_cast<std::uint8_t>(length >> 8);
    out[5] = static_cast<std::uint8_t>(length & 0xFF);
    std::memcpy(out + 6, comment.data(), comment.size());
    std::memcpy(out + 6 + comment.size(), base.data() + 2, base.size() - 2);
    return bytes;
}

std::vector<std::uint8_t> sampleDrawing(std::uint64_t record) {
    static std::map<int, std::vector<std::uint8_t>> cache;
    const int variant = static_cast<int>(record % kDrawingVariants);
    auto found = cache.find(variant);
    if (found == cache.end()) found = cache.emplace(variant, renderBitmap(variant)).first;
    return found->second;
}

std::string sampleDrawingStrokes(std::uint64_t record) {
    std::string text;
    for (const Stroke& stroke : drawingStrokes(static_cast<int>(record % kDrawingVariants))) {
        text += fmt::format("{}|", stroke.width);
        for (std::size_t i = 0; i < stroke.points.size(); ++i) {
            text += fmt::format("{}{:.1f},{:.1f}", i == 0 ? "" : " ", stroke.points[i].first, stroke.points[i].second);
        }
        text += ';';
    }
    return text;
}

}  // namespace pole::bench
