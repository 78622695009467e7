/*
 * Tests what claimDataFolder does to a data folder: which entries it removes, which it leaves, and
 * what permissions it sets. The StaleFiles fixture builds the same mixed folder afresh for each of
 * its tests, from one list of names that must go and one of names that must stay. The tests then
 * compare a sorted listing of the whole folder with the expected one, so an entry wrongly removed,
 * wrongly kept or newly added fails them. The permission test builds its own folders and compares
 * mode bits instead.
 */
#include "Records/DataFolderStart.h"

#include "Platform/DataFolderLock.h"

#include "SqliteTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

// The hex digits are upper case on purpose: the kept list holds the same value in lower case,
// which must not count as a temporary name.
constexpr const char* kGuid = "{3F2504E0-4F89-41D3-9A0C-0305E82C3301}";

std::string guided(const std::string& before, const std::string& after) { return before + kGuid + after; }

// Every file and folder below the data folder, links not entered.
std::vector<std::string> entriesBelow(const fs::path& data) {
    std::vector<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(data); it != fs::recursive_directory_iterator(); ++it) {
        entries.push_back(it->path().lexically_relative(data).string());
    }
    // Directory iteration has no fixed order, so listings are comparable only once sorted.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A data folder after interrupted work: the program's own temporary files
// beside data, look-alikes and files it must never touch.
class StaleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& name : stale) test::writeFile(data / name, "left over");
        // Gives the stage folder a nested folder beside its settings.xml, so removing it takes a
        // recursive delete.
        fs::create_directories(data / guided("configuration/stage-", "") / "sub");
        test::writeFile(outside / "kept.txt", "outside");
        // Links named like temporary files: the link goes, its target stays.
        fs::create_symlink(outside / "kept.txt", data / guided("inspections-", ".sqlite3-wal"));
        // Uses another GUID because the stage folder with kGuid already exists as a real folder. A
        // removal that went through this link would delete outside/kept.txt.
        fs::create_symlink(outside, data / "configuration" / "stage-{00000000-4F89-41D3-9A0C-0305E82C3301}");
        for (const std::string& name : kept) test::writeFile(data / name, "data");
    }

    // Must stay declared before data and outside, whose initialisers use it.
    test::TempDir dir;
    fs::path data = dir / "data";
    fs::path outside = dir / "outside";
    const std::vector<std::string> stale = {
        guided("inspections-", ".sqlite3"),
        guided("inspections-", ".sqlite3-journal"),
        guided("inspections-", ".sqlite3-shm"),
        "settings.xml.tmp",
        guided("sync-", ".ini"),
        guided("VESK-", ".cfg"),
        guided("sync-auth-", ".dat"),
        guided("weather-observation-", ".cache"),
        guided("records-", ".veskbackup"),
        guided("backups/records-", ".veskbackup"),
        guided("backups/records-", ".veskbackup-journal"),
        guided("sync-staging/SYNC-", ".veskbackup-wal"),
        guided("configuration/stage-", "/settings.xml"),
        guided("configuration/active-", ".txt"),
        guided("configuration/previous-", ".txt"),
        guided("configuration/config-", "/settings.xml.tmp"),
        guided("media/12/drawing-a-", ".bmp"),
        guided("media/12/drawing-b-", ".bmp"),
    };
    // Many of these miss a temporary name by one detail: a folder level too deep (backups/deep), a
    // lower-case GUID, another ending (stage-….txt), or a media folder that is not a number
    // (media/notes against media/12).
    const std::vector<std::string> kept = {
        "inspections.sqlite3",
        "inspections.sqlite3-wal",
        guided("inspections.pre-cleanup-", ".sqlite3"),
        "settings.xml",
        "sync.ini",
        "sync-auth.dat",
        "weather-observation.cache",
        "backups/records.veskbackup",
        "backups/deep/" + guided("records-", ".veskbackup"),
        "inspections-{3f2504e0-4f89-41d3-9a0c-0305e82c3301}.sqlite3",
        guided("notes-", ".txt"),
        "configuration/active.txt",
        guided("configuration/config-", "/settings.xml"),
        guided("configuration/stage-", ".txt"),
        guided("media/12/photo-", ".jpg"),
        guided("media/restored-", "/asset-1.bin"),
        guided("media/notes/drawing-a-", ".bmp"),
    };
};

TEST_F(StaleFiles, TheStartRemovesThemWhenNoOtherInstanceHoldsTheFolder) {
    claimDataFolder(data);
    std::vector<std::string> expected;
    for (const std::string& name : kept) {
        // Adds the entry and each folder above it: backups/deep/x yields itself, backups/deep and
        // backups. Shared parents come up repeatedly, hence the sort and unique below.
        for (fs::path p = name; !p.empty(); p = p.parent_path()) expected.push_back(p.string());
    }
    expected.push_back("configuration/" + guided("config-", ""));
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    // A folder that held only temporary files stays.
    expected.insert(std::lower_bound(expected.begin(), expected.end(), "sync-staging"), "sync-staging");
    EXPECT_EQ(entriesBelow(data), expected);
    // The links are gone from the listing; this shows that the file they led to is not.
    EXPECT_EQ(test::readFile(outside / "kept.txt"), "outside");
    for (const std::string& name : kept) EXPECT_EQ(test::readFile(data / name), "data") << name;
}

TEST_F(StaleFiles, AFolderHeldByAnotherInstanceKeepsThem) {
    // The other instance is running: its files in the making have these names.
    DataFolderLock other(data);
    // An assertion that stops the test, since without the lock the comparison below would prove
    // nothing.
    ASSERT_TRUE(other.exclusive());
    other.share();
    const std::vector<std::string> before = entriesBelow(data);
    claimDataFolder(data);
    EXPECT_EQ(entriesBelow(data), before);
    // A folder that does not exist gives an empty result, not an error.
    EXPECT_TRUE(removeStaleTemporaryFiles(dir / "missing").empty());
}

// Files and folders of the program that an earlier version, a copy or a
// restore left readable by others are made private; links are not followed.
TEST(DataFolderModes, TheStartTightensThem) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    // In each row the expected mode is the old one with the group and other bits cleared: 0775
    // becomes 0700, 0664 becomes 0600, and 0400 stays 0400 because no owner bit is added.
    const struct {
        const char* name;
        bool folder;
        unsigned before;
        unsigned after;
    } cases[] = {
        {"", true, 0755, 0700},
        {"media", true, 0755, 0700},
        {"configuration", true, 0775, 0700},
        {"logs", true, 0777, 0700},
        {"inspections.sqlite3", false, 0644, 0600},
        {"inspections.sqlite3-wal", false, 0664, 0600},
        {"inspections.sqlite3-shm", false, 0644, 0600},
        {"settings.xml", false, 0644, 0600},
        {"sync.ini", false, 0666, 0600},
        {"sync-auth.dat", false, 0644, 0600},
        {"inspections.sqlite3-journal", false, 0400, 0400},  // owner permissions stay
    };
    for (const auto& c : cases) {
        // The empty name stands for the data folder itself.
        const fs::path path = data / c.name;
        if (c.folder) {
            fs::create_directories(path);
        } else {
            test::writeFile(path, "x");
        }
    }
    // Modes are set explicitly because those given at creation depend on the umask.
    for (const auto& c : cases) ::chmod((data / c.name).c_str(), c.before);
    claimDataFolder(data);
    for (const auto& c : cases) EXPECT_EQ(test::permissionBits(data / c.name), c.after) << c.name;

    // A settings.xml that is a link to someone else's file: that file keeps its mode.
    const fs::path other = dir / "other";
    const fs::path outside = dir / "outside.txt";
    test::writeFile(outside, "someone else's");
    ::chmod(outside.c_str(), 0644);
    fs::create_directories(other);
    // chmod follows links, so tightening this name without checking for one would turn the outside
    // file's 0644 into 0600.
    fs::create_symlink(outside, other / "settings.xml");
    claimDataFolder(other);
    EXPECT_EQ(test::permissionBits(outside), 0644u);
    // The folder holding the link is still tightened, so the unchanged file is not just the result
    // of a start that did nothing.
    EXPECT_EQ(test::permissionBits(other), 0700u);
}

}  // namespace
}  // namespace pole
