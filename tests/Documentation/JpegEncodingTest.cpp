/*
 * Encodes two-colour camera frames as JPEG and decodes them again to check size, colour order and
 * the unused fourth byte. Frames whose size and pixel count disagree must be refused before any
 * encoding.
 */
#include "Documentation/JpegEncoding.h"

#include "FakeCamera.h"
#include "Ui/UiTestApplication.h"
#include "support/Messages.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pole::camera {
namespace {

Frame twoColourFrame(std::uint32_t width, std::uint32_t height, std::uint8_t spare) {
    Frame frame{width, height, test::twoColourPicture(width, height)};
    // Starts at the fourth byte of the first pixel and goes on in steps of one pixel, leaving
    // blue, green and red alone.
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = spare;
    return frame;
}

QImage decode(const ImageData& image) {
    return QImage::fromData(image.bytes.data(), static_cast<int>(image.bytes.size()), "JPEG");
}

// JPEG is lossy, so each channel may be off by up to 6.
void expectNear(QRgb pixel, int red, int green, int blue) {
    EXPECT_NEAR(qRed(pixel), red, 6);
    EXPECT_NEAR(qGreen(pixel), green, 6);
    EXPECT_NEAR(qBlue(pixel), blue, 6);
}

TEST(JpegEncoding, FramesEncodeAtTheirOwnSizeWithoutTheSpareByte) {
    pole::test::uiApplication();
    for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{640, 480}, {4000, 3000}}) {
        SCOPED_TRACE(width);
        const ImageData jpeg = encodeJpeg(twoColourFrame(width, height, 0x00));
        EXPECT_EQ(jpeg.mimeType, "image/jpeg");
        EXPECT_TRUE(imageMatchesMime(jpeg));
        const QImage decoded = decode(jpeg);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.size(), QSize(static_cast<int>(width), static_cast<int>(height)));
        EXPECT_FALSE(decoded.hasAlphaChannel());
        // Blue, green and red in that order in the frame: left red, right blue.
        expectNear(decoded.pixel(static_cast<int>(width / 4), static_cast<int>(height / 2)), 200, 0, 0);
        expectNear(decoded.pixel(static_cast<int>(width * 3 / 4), static_cast<int>(height / 2)), 0, 0, 200);
        if (width == 640) {
            EXPECT_EQ(encodeJpeg(twoColourFrame(width, height, 0xFF)).bytes, jpeg.bytes)
                << "the fourth byte of a pixel must not reach the photograph";
        }
    }
}

// A 2 by 2 frame needs exactly 2 * 2 * 4 = 16 bytes, so 15 and 17 both fail. A zero side needs its
// own check, as its empty pixels match the computed size of 0. For 40,000 by 40,000 the size is
// 6,400,000,000 bytes, which does not fit in 32 bits.
TEST(JpegEncoding, InconsistentFramesAreRefused) {
    const Frame frames[] = {
        {0, 10, {}},
        {10, 0, {}},
        {2, 2, std::vector<std::uint8_t>(15)},
        {2, 2, std::vector<std::uint8_t>(17)},
        {40'000, 40'000, std::vector<std::uint8_t>(16)},  // would need more than 4 GiB
    };
    for (const Frame& frame : frames) {
        EXPECT_THAT([&] { encodeJpeg(frame); }, pole::test::ThrowsWithText("Invalid camera frame."))
            << frame.width << "x" << frame.height;
    }
}

}  // namespace
}  // namespace pole::camera
