#include "Core/ImageData.h"
#include "Core/MediaFiles.h"

#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

using namespace pole;
namespace fs = std::filesystem;

namespace {

// A data folder whose media folder holds record 12's photo, with a secret file
// beside the media folder and links that lead into and out of it.
class MediaFolder : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(media / "12" / "photo.jpg", "\xFF\xD8\xFFjpeg");
        test::writeFile(data.path() / "secret.txt", "secret");
        test::writeFile(data.path() / "elsewhere" / "other.jpg", "other");
        fs::create_symlink("../../secret.txt", media / "12" / "to-secret");
        fs::create_symlink("photo.jpg", media / "12" / "to-photo");
        fs::create_symlink(data.path() / "elsewhere", media / "out");
        fs::create_symlink("missing.jpg", media / "12" / "dangling");
        ASSERT_EQ(::mkfifo((media / "12" / "pipe").c_str(), 0600), 0);
    }

    test::TempDir data;
    fs::path media = data.path() / "media";
};

TEST_F(MediaFolder, OnlyRegularFilesInsideTheMediaFolderResolve) {
    const fs::path photo = fs::canonical(media / "12" / "photo.jpg");
    const std::string inside = (media / "12" / "photo.jpg").string();
    const struct {
        std::string stored;
        bool resolves;
    } cases[] = {
        {inside, true},
        {"12/photo.jpg", true},
        {"./12//photo.jpg", true},
        {"12/to-photo", true},
        {(media / "12" / ".." / "12" / "photo.jpg").string(), true},
        {"", false},
        {"12/missing.jpg", false},
        {"12", false},
        {".", false},
        {"12/pipe", false},
        {"12/dangling", false},
        {"12/to-secret", false},
        {"out/other.jpg", false},
        {"../secret.txt", false},
        {"12/../../secret.txt", false},
        {(data.path() / "secret.txt").string(), false},
        {(data.path() / "media-other" / "x.jpg").string(), false},
        {"/etc/passwd", false},
        {"/dev/zero", false},
    };
    for (const auto& c : cases) {
        const auto resolved = resolveMediaPath(media, c.stored);
        EXPECT_EQ(resolved.has_value(), c.resolves) << c.stored;
        if (resolved) {
            EXPECT_EQ(*resolved, photo) << c.stored;
        }
    }
}

TEST_F(MediaFolder, APathIntoAMovedDataFoldersMediaIsReadHere) {
    // Records keep absolute paths: after the data folder was copied or moved,
    // they name the old place's media folder, which is never read. The same
    // place below this media folder is, under the same rules.
    const fs::path photo = fs::canonical(media / "12" / "photo.jpg");
    const struct {
        std::string stored;
        bool resolves;
        std::string settled;  // empty: unchanged
    } cases[] = {
        {"/old/Orlantic/media/12/photo.jpg", true, (media / "12" / "photo.jpg").string()},
        {"/media/usb/Orlantic/media/12/photo.jpg", true, (media / "12" / "photo.jpg").string()},
        {"/old/media/12/./photo.jpg", true, (media / "12" / "photo.jpg").string()},
        {"/old/media/12/to-photo", true, (media / "12" / "to-photo").string()},
        {"/old/media/12/to-secret", false, (media / "12" / "to-secret").string()},
        {"/old/media/out/other.jpg", false, (media / "out" / "other.jpg").string()},
        {"/old/media/12/missing.jpg", false, (media / "12" / "missing.jpg").string()},
        {"/old/media/12/pipe", false, (media / "12" / "pipe").string()},
        {"/old/media/../secret.txt", false, ""},
        {"/old/media", false, ""},
        {"/old/media-other/12/photo.jpg", false, ""},
        {"/old/12/photo.jpg", false, ""},
        {(media / "12" / "photo.jpg").string(), true, ""},
        {"12/photo.jpg", true, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const auto resolved = resolveMediaPath(media, c.stored);
        EXPECT_EQ(resolved.has_value(), c.resolves) << c.stored;
        if (resolved) {
            EXPECT_EQ(*resolved, photo) << c.stored;
        }
        EXPECT_EQ(settledMediaPath(media, c.stored), c.settled.empty() ? c.stored : c.settled) << c.stored;
    }
}

TEST_F(MediaFolder, AMissingMediaFolderHoldsNothing) {
    EXPECT_FALSE(resolveMediaPath(data.path() / "no-media", "12/photo.jpg"));
}

TEST_F(MediaFolder, AMediaFolderThatIsALinkHoldsNothing) {
    // A hostile data folder: "media" replaced by a link to "/", to the folder
    // above the data folder, to the data folder itself or to a media folder
    // elsewhere. Every stored path then counts as missing, ".." steps and
    // absolute paths included.
    const fs::path hostile = data.path() / "hostile";
    const fs::path linked = hostile / "media";
    test::writeFile(hostile / "marker", "");
    const fs::path targets[] = {"/", data.path(), hostile, media};
    for (const fs::path& target : targets) {
        fs::remove(linked);
        fs::create_symlink(target, linked);
        for (const std::string& stored :
             {(data.path() / "secret.txt").string(), std::string("../secret.txt"), std::string("../../etc/passwd"),
              std::string("etc/passwd"), (linked / "12" / "photo.jpg").string(), std::string("12/photo.jpg"),
              std::string("media/12/photo.jpg"), (media / "12" / "photo.jpg").string()}) {
            EXPECT_FALSE(resolveMediaPath(linked, stored)) << target << " " << stored;
        }
    }
    // The data folder itself may be reached through a link: its media folder is
    // a real folder inside it.
    const fs::path linkedData = hostile / "data-link";
    fs::create_symlink(data.path(), linkedData);
    EXPECT_TRUE(resolveMediaPath(linkedData / "media", "12/photo.jpg"));
    EXPECT_FALSE(resolveMediaPath(linkedData / "media", "12/to-secret"));
    EXPECT_FALSE(resolveMediaPath(linkedData / "media", (data.path() / "secret.txt").string()));
}

TEST(ReadImageFile, ReadsWholeFilesUpToTheLimit) {
    test::TempDir dir;
    test::writeFile(dir / "empty", "");
    EXPECT_TRUE(readImageFile(dir / "empty").empty());
    test::writeFile(dir / "small", std::string("a\0b", 3));
    EXPECT_EQ(readImageFile(dir / "small"), (std::vector<std::uint8_t>{'a', 0, 'b'}));
    EXPECT_THAT([&] { readImageFile(dir / "missing"); },
                test::ThrowsWithText("A referenced image/drawing file is missing or unreadable."));

    test::writeFile(dir / "limit", "");
    fs::resize_file(dir / "limit", kImageByteLimit);
    EXPECT_EQ(readImageFile(dir / "limit").size(), kImageByteLimit);
    fs::resize_file(dir / "limit", kImageByteLimit + 1);
    EXPECT_THAT([&] { readImageFile(dir / "limit"); },
                test::ThrowsWithText("Referenced image/drawing exceeds 100 MB."));
}

TEST(ImageMatchesMime, SignatureMustMatchTheDeclaredType) {
    const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0};
    const std::vector<std::uint8_t> png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};
    const struct {
        const char* mime;
        std::vector<std::uint8_t> bytes;
        bool matches;
    } cases[] = {
        {"image/jpeg", jpeg, true},
        {"image/png", png, true},
        {"image/jpeg", {0xFF, 0xD8, 0xFF}, true},
        {"image/png", {png.begin(), png.begin() + 8}, true},
        {"image/jpeg", png, false},
        {"image/png", jpeg, false},
        {"image/JPEG", jpeg, false},
        {"image/jpg", jpeg, false},
        {"image/jpeg", {}, false},
        {"image/jpeg", {0xFF, 0xD8}, false},
        {"image/png", {png.begin(), png.begin() + 7}, false},
        {"", jpeg, false},
    };
    for (const auto& c : cases) EXPECT_EQ(imageMatchesMime({c.mime, c.bytes}), c.matches) << c.mime;
}

}  // namespace
