#include "Core/FileHash.h"
#include "Core/ImageFileWriter.h"

#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {
namespace {

TEST(WriteImageFile, WritesPrivateFilesWholeAndReplacesOlderContent) {
    test::TempDir dir;
    const fs::path file = dir / "asset-1.bin";
    test::writeFile(file, "a much longer old content that must go");
    ::chmod(file.c_str(), 0600);
    const std::vector<std::uint8_t> bytes{0xff, 0xd8, 0xff, 0x00, 0x01};
    writeImageFile(file, bytes);
    EXPECT_EQ(test::readFile(file), std::string("\xff\xd8\xff\x00\x01", 5));

    writeImageFile(dir / "empty.bin", {});
    EXPECT_EQ(fs::file_size(dir / "empty.bin"), 0u);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "empty.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_THAT([&] { writeImageFile(dir / "no-folder" / "x.bin", bytes); },
                test::ThrowsWithText("Cannot write restored image/drawing. Reason: No such file or directory."));
    EXPECT_THAT([&] { writeImageFile(dir.path(), bytes); },
                test::ThrowsWithText("Cannot write restored image/drawing. Reason: Is a directory."));
}

TEST(Sha256FileHex, HashesTheWholeFileInPieces) {
    test::TempDir dir;
    test::writeFile(dir / "empty", "");
    EXPECT_EQ(sha256FileHex(dir / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    test::writeFile(dir / "abc", "abc");
    EXPECT_EQ(sha256FileHex(dir / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // More than one 65,536-byte piece: one million "a".
    test::writeFile(dir / "million", std::string(1'000'000, 'a'));
    EXPECT_EQ(sha256FileHex(dir / "million"), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    EXPECT_THAT([&] { sha256FileHex(dir / "missing"); }, test::ThrowsWithText("Cannot read synchronization file."));
    EXPECT_THAT([&] { sha256FileHex(dir.path()); }, test::ThrowsWithText("Cannot read synchronization file."));
}

}  // namespace
}  // namespace pole
