/*
 * Checks how a chosen configuration archive is measured against the size limit and copied into the
 * data folder under a generated name. The tests work on real files in temporary folders, so sizes,
 * permission bits and leftovers are read back from disk. The failure test tries a missing source
 * and then an oversized one with the same data folder, and expects no file in it after either.
 */
#include "Configuration/ConfigurationInstall.h"

#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <regex>
#include <stdexcept>

using namespace pole;
namespace fs = std::filesystem;

namespace {

// A folder that does not exist gives an empty list, so the emptiness checks pass whether or not a
// failed copy created the folder.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(ConfigurationInstall, SizeLimit) {
    test::TempDir folder;
    const fs::path archive = folder / "VESK.cfg";
    test::writeFile(archive, "");
    // 24 * 1024 * 1024 = 25,165,824 bytes is still accepted and one byte more is refused, so the
    // limit is inclusive.
    fs::resize_file(archive, 25'165'824);
    EXPECT_NO_THROW(checkConfigurationArchiveSize(archive));
    fs::resize_file(archive, 25'165'825);
    EXPECT_THAT([&] { checkConfigurationArchiveSize(archive); },
                test::ThrowsWithText("VESK.cfg exceeds the 24 MB limit."));
    EXPECT_THROW(checkConfigurationArchiveSize(folder / "missing.cfg"), fs::filesystem_error);
}

TEST(ConfigurationInstall, PrivateCopy) {
    test::TempDir folder;
    const fs::path archive = folder / "chosen" / "site.cfg";
    // The explicit length 19 (5 leading bytes plus 14 of text) keeps the embedded zero byte and
    // what follows it; without it the string would end after 4 bytes.
    test::writeFile(archive, std::string("PK\x03\x04\0 archive bytes", 19));
    const fs::path data = folder / "data" / "Orlantic";

    const fs::path copy = copyConfigurationArchive(archive, data);
    EXPECT_EQ(copy.parent_path(), data);
    static const std::regex name(R"(VESK-\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}\.cfg)");
    EXPECT_TRUE(std::regex_match(copy.filename().string(), name)) << copy;
    EXPECT_EQ(test::readFile(copy), test::readFile(archive));
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A second copy gets a name of its own.
    const fs::path second = copyConfigurationArchive(archive, data);
    EXPECT_NE(second, copy);
}

TEST(ConfigurationInstall, FailedCopyLeavesNothing) {
    test::TempDir folder;
    const fs::path data = folder / "data";
    try {
        copyConfigurationArchive(folder / "gone.cfg", data);
        FAIL() << "copied";
    } catch (const fs::filesystem_error& error) {
        // The error has to come from the copy itself and carry the source as its first path, so a
        // caller can report which file failed.
        EXPECT_NE(std::string(error.what()).find("copy_file"), std::string::npos) << error.what();
        EXPECT_EQ(error.path1(), folder / "gone.cfg");
    }
    EXPECT_TRUE(namesIn(data).empty());

    // A file that grew past the limit after its size was checked.
    const fs::path big = folder / "big.cfg";
    test::writeFile(big, "");
    fs::resize_file(big, 25'165'825);
    EXPECT_THAT([&] { copyConfigurationArchive(big, data); },
                test::ThrowsWithText("VESK.cfg exceeds the 24 MB limit."));
    EXPECT_TRUE(namesIn(data).empty());
}
