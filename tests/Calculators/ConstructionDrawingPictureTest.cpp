#include "Calculators/ConstructionDrawingPicture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;

fs::path saved(const fs::path& file, const char* format) {
    QImage picture(6, 8, QImage::Format_RGB32);
    picture.fill(QColor(0, 103, 192));
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), format)) << format;
    return file;
}

TEST(ConstructionDrawingPicture, DecodesAPngDrawing) {
    test::TempDir dir;
    const QImage picture = readConstructionDrawingPicture(saved(dir.path() / "A1.png", "PNG"));
    EXPECT_EQ(picture.size(), QSize(6, 8));
    EXPECT_EQ(picture.pixelColor(5, 7), QColor(0, 103, 192));
}

// A drawing's name promises PNG; a picture of another kind under it is refused
// rather than handed to another decoder. The GIF of 23 bytes claims 63489 x
// 512 pixels and kept Qt's GIF reader busy for seconds before it failed.
TEST(ConstructionDrawingPicture, RefusesPicturesOfOtherKindsUnderADrawingsName) {
    test::TempDir dir;
    const std::string gif("GIF89a\x01\xf8\x00\x02\x00\xff\xff\x2c\x00\xff\x46\x38\x26\x61\x01\xf8\x00", 23);
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"6\" height=\"8\"><rect width=\"6\" "
        "height=\"8\" fill=\"blue\"/></svg>";
    std::vector<fs::path> files = {saved(dir.path() / "A2.png", "JPG"), saved(dir.path() / "A3.png", "BMP")};
    for (const auto& [name, bytes] : {std::pair{"A4.png", gif}, std::pair{"A5.png", svg}}) {
        test::writeFile(dir.path() / name, bytes);
        files.push_back(dir.path() / name);
    }
    for (const fs::path& file : files) {
        try {
            const QImage picture = readConstructionDrawingPicture(file);
            ADD_FAILURE() << file.filename() << " was decoded as a " << picture.width() << " x " << picture.height()
                          << " picture";
        } catch (const std::runtime_error& error) {
            EXPECT_STRNE(error.what(), "") << file.filename();
        }
    }
}

}  // namespace
}  // namespace pole
