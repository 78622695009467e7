/*
 * Tests for finding the assets and data folders, and for preparing the data folder with a first
 * sync.ini. The data folder comes from an override if one is set, then from XDG_DATA_HOME, then
 * from HOME. prepareDataFolders() caches both folders and copies the seed only where the user has
 * no sync.ini yet. The last test follows copyFileOnce() through its flushes and through a disk
 * that fails.
 */
#include "Platform/AppFolders.h"

#include "support/FailingWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

using namespace pole;
namespace fs = std::filesystem;

namespace {

// Returns the permission bits without the file type. If stat() fails, the check reports it and the
// zeroed struct gives mode 0.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

using test::ScopedEnv;

TEST(AppFolders, AssetsAreTheExecutablesOwnFolder) {
    const char* bin = std::getenv("ORLANTIC_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // equivalent() asks whether both paths lead to the same folder, so a different spelling or a
    // link in one of them does not matter.
    EXPECT_TRUE(fs::equivalent(assetsDirectory(), bin));
    EXPECT_TRUE(fs::exists(assetsDirectory() / "platform_tests"));
}

TEST(AppFolders, DataFolderFollowsXdgAndTheOverride) {
    ScopedEnv home("HOME", "/home/inspector");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(dataDirectory(), fs::path("/srv/data/Haldrin/Orlantic"));
        EXPECT_EQ(defaultDataDirectory(), fs::path("/srv/data/Haldrin/Orlantic"));
    }
    // A null pointer leaves the variable unset. It needs the cast because a bare nullptr has
    // another type than the strings, and the list's element type could not be deduced.
    for (const char* ignored : {(const char*)nullptr, "", "relative/data"}) {
        ScopedEnv xdg("XDG_DATA_HOME", ignored);
        EXPECT_EQ(dataDirectory(), fs::path("/home/inspector/.local/share/Haldrin/Orlantic"));
    }

    // A relative override is taken from the current folder. It changes dataDirectory() only;
    // defaultDataDirectory() keeps giving the place used without it.
    setDataDirectoryOverride("field-data");
    EXPECT_EQ(dataDirectory(), fs::current_path() / "field-data");
    EXPECT_EQ(defaultDataDirectory(), fs::path("/home/inspector/.local/share/Haldrin/Orlantic"));
    setDataDirectoryOverride("/mnt/card/orlantic");
    EXPECT_EQ(dataDirectory(), fs::path("/mnt/card/orlantic"));
    // An empty path ends the override. It holds beyond the call that set it, so leaving it in
    // place would reach later tests in this process.
    setDataDirectoryOverride({});
    EXPECT_EQ(dataDirectory(), fs::path("/home/inspector/.local/share/Haldrin/Orlantic"));
}

TEST(AppFolders, SyncIniIsSeededOnceAndNeverOverwritten) {
    test::TempDir dir;
    const fs::path assets = dir / "assets";
    const fs::path data = dir / "home" / "share" / "Orlantic";
    fs::create_directories(assets);

    // No seed: the folders are cached, nothing is created.
    prepareDataFolders(assets, data);
    EXPECT_EQ(cachedAssetsDirectory(), assets);
    EXPECT_EQ(cachedDataDirectory(), data);
    EXPECT_FALSE(fs::exists(dir / "home"));

    // A seed: the data folder and its missing parents are created private, the
    // copy is exact and private, and no temporary file is left.
    test::writeFile(assets / "sync.ini", "[Sync]\r\nHost=example.org\r\n");
    // Others may read the seed, so the 0600 expected of the copy cannot have been taken over from
    // it.
    fs::permissions(assets / "sync.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    prepareDataFolders(assets, data);
    EXPECT_EQ(test::readFile(data / "sync.ini"), "[Sync]\r\nHost=example.org\r\n");
    EXPECT_EQ(modeOf(data / "sync.ini"), 0600u);
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(dir / "home"), 0700u);
    // The single entry is sync.ini itself; a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);

    // The user's sync.ini stays, whatever the assets now hold.
    test::writeFile(data / "sync.ini", "[Sync]\nHost=mine.example\n");
    test::writeFile(assets / "sync.ini", "[Sync]\nHost=changed.example\n");
    prepareDataFolders(assets, data);
    EXPECT_EQ(test::readFile(data / "sync.ini"), "[Sync]\nHost=mine.example\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);

    // Empty folders clear the cache.
    prepareDataFolders({}, {});
    EXPECT_TRUE(cachedDataDirectory().empty());
    EXPECT_TRUE(cachedAssetsDirectory().empty());
}

TEST(AppFolders, UnreadableSeedOrBlockedDataFolderFails) {
    test::TempDir dir;
    fs::create_directories(dir / "assets");
    test::writeFile(dir / "assets" / "sync.ini", "[Sync]\n");
    // A regular file stands where a parent folder is needed, so the data folder cannot be created.
    test::writeFile(dir / "blocker", "a file where the data folder should go");
    EXPECT_THROW(prepareDataFolders(dir / "assets", dir / "blocker" / "data"), fs::filesystem_error);

    fs::create_directories(dir / "data");
    fs::remove(dir / "assets" / "sync.ini");
    // A seed that exists but cannot be read as a file must be an error. Treating it like a missing
    // seed would hide the problem.
    fs::create_directories(dir / "assets" / "sync.ini");  // a folder, not a file
    EXPECT_THROW(prepareDataFolders(dir / "assets", dir / "data"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "data" / "sync.ini"));
    EXPECT_TRUE(fs::is_empty(dir / "data"));
}

TEST(AppFolders, ASeedCopyIsFlushedBeforeItsNameAndAFullDiskLeavesNoPart) {
    test::TempDir dir;
    const std::string seed(3000, 's');
    test::writeFile(dir / "seed.ini", seed);
    {
        test::FailingWriter disk;
        copyFileOnce(dir / "seed.ini", dir / "copy.ini");
        const auto flushes = disk.flushes();
        // The contents are flushed first, under a temporary name, and the folder after the file
        // has its final name. In the other order a crash could leave copy.ini with incomplete
        // contents; without the folder's flush the new name itself could be lost.
        ASSERT_EQ(flushes.size(), 2u);
        EXPECT_EQ(flushes[0].kind, FlushTarget::File);
        // The temporary file lies in the destination's folder, so giving it the final name never
        // crosses a file system.
        EXPECT_EQ(flushes[0].target.parent_path(), dir.path());
        EXPECT_NE(flushes[0].target.filename(), "copy.ini") << "flushed before it took the name";
        EXPECT_EQ(flushes[1], (test::FailingWriter::Flush{FlushTarget::Folder, dir.path()}));
    }
    EXPECT_EQ(test::readFile(dir / "copy.ini"), seed);

    for (const int error : {ENOSPC, EIO}) {
        // The seed has 3000 bytes: capacity 0 fails at the first byte, 2999 just before the last.
        for (const std::size_t capacity : {std::size_t{0}, seed.size() - 1}) {
            SCOPED_TRACE(testing::Message() << "errno " << error << ", " << capacity << " bytes");
            {
                test::FailingWriter disk(capacity, error);
                EXPECT_THROW(copyFileOnce(dir / "seed.ini", dir / "other.ini"), fs::filesystem_error);
            }
            // copy.ini is from the block above. Neither other.ini nor a temporary file may remain
            // after the failure.
            EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"copy.ini", "seed.ini"}));
        }
    }
}

}  // namespace
