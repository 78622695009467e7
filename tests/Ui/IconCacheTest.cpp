/*
 * Writes PNG files into a temporary folder, asks cachedIconPixmap for them and compares pixmap
 * cache keys, which tell a shared picture from a fresh decoding; the first pixmap is the yardstick
 * for the later steps.
 */
#include "Ui/IconCache.h"

#include "UiTestApplication.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;

void savePicture(const fs::path& file, int side, Qt::GlobalColor colour) {
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
}

TEST(IconCache, EachFileIsDecodedOncePerSizeAndAgainWhenItChanges) {
    test::uiApplication();
    test::TempDir folder;
    const fs::path file = folder.path() / "tile.png";
    savePicture(file, 64, Qt::red);

    const auto first = cachedIconPixmap(file, QSize(16, 16), 2.0);
    ASSERT_TRUE(first);
    // Physical pixels: the logical side times the ratio, 16 * 2.0 = 32.
    EXPECT_EQ(first->size(), QSize(32, 32));
    EXPECT_EQ(first->devicePixelRatio(), 2.0);
    // The same picture, not a second decoding of the file.
    EXPECT_EQ(cachedIconPixmap(file, QSize(16, 16), 2.0)->cacheKey(), first->cacheKey());

    const auto larger = cachedIconPixmap(file, QSize(24, 24), 2.0);
    ASSERT_TRUE(larger);
    EXPECT_NE(larger->cacheKey(), first->cacheKey());
    EXPECT_EQ(larger->size(), QSize(48, 48));

    // A file replaced on disk is decoded again.
    savePicture(file, 48, Qt::blue);
    // Same path, size and ratio as the first request, so the new contents alone set the two apart.
    const auto replaced = cachedIconPixmap(file, QSize(16, 16), 2.0);
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced->cacheKey(), first->cacheKey());
    EXPECT_EQ(replaced->toImage().pixelColor(8, 8), QColor(Qt::blue));

    // A missing file gives no picture until it is there.
    const fs::path later = folder.path() / "later.png";
    // The miss must not be remembered, or the request after the save would come back empty too.
    EXPECT_FALSE(cachedIconPixmap(later, QSize(16, 16), 1.0));
    savePicture(later, 16, Qt::green);
    EXPECT_TRUE(cachedIconPixmap(later, QSize(16, 16), 1.0));
}

}  // namespace
}  // namespace pole::ui
