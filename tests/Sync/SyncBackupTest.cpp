#include "Sync/SyncBackup.h"

#include "Core/Hash.h"
#include "Records/Database.h"
#include "Records/RecordDigest.h"

#include "support/FailingWriter.h"
#include "support/Messages.h"
#include "support/RawConnection.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace pole::sync {
namespace {

using test::messageOf;
using test::readFile;
using test::writeFile;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class SyncBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<Database>(data / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
        Inspection record = db->createInspection(std::nullopt);
        record.poleNumber = "P-7";
        db->savePole(record);
    }

    static std::string todaysName() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        return syncBackupFileName(CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    }

    fs::path backups() const { return data / "sync-backup"; }
    fs::path staging() const { return data / "sync-staging"; }

    test::TempDir data;
    std::unique_ptr<Database> db;
};

TEST(SyncBackupName, IsTheLocalDateAsMonthDayAndTwoDigitYear) {
    EXPECT_EQ(syncBackupFileName({2030, 1, 1}), "SYNC010130.veskbackup");
    EXPECT_EQ(syncBackupFileName({2026, 3, 5}), "SYNC030526.veskbackup");
    EXPECT_EQ(syncBackupFileName({1999, 12, 31}), "SYNC123199.veskbackup");
    EXPECT_EQ(syncBackupFileName({2100, 7, 4}), "SYNC070400.veskbackup");
}

TEST_F(SyncBackupTest, LeavesOnlyThisUploadsBackupAndProvesWhatItHolds) {
    // An older upload's backup, one of the same day and files that are no backups.
    writeFile(backups() / "SYNC010125.veskbackup", "older");
    writeFile(backups() / todaysName(), "earlier today");
    writeFile(backups() / "notes.txt", "kept");
    writeFile(backups() / "backup.VESKBACKUP", "kept");

    const StagedSyncBackup staged = prepareSyncBackup(*db, data.path());
    EXPECT_EQ(staged.path, fs::weakly_canonical(data.path()) / "sync-backup" / todaysName());
    EXPECT_EQ(namesIn(backups()), (std::set<std::string>{todaysName(), "notes.txt", "backup.VESKBACKUP"}));
    EXPECT_TRUE(namesIn(staging()).empty());
    EXPECT_EQ(staged.uploadDigest, sha256Hex(readFile(staged.path)));
    EXPECT_EQ(staged.databaseDigest, databaseDigest(*db));
    EXPECT_EQ(readFile(staged.path).substr(0, 16), std::string("SQLite format 3\0", 16));
}

TEST_F(SyncBackupTest, AFailedMoveKeepsTheOlderBackups) {
    writeFile(backups() / "SYNC010125.veskbackup", "older");
    // Today's name is taken by a folder that a rename cannot replace.
    writeFile(backups() / todaysName() / "inside", "x");

    EXPECT_EQ(messageOf([&] { (void)prepareSyncBackup(*db, data.path()); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_EQ(readFile(backups() / "SYNC010125.veskbackup"), "older");
    // This run's backup, which never took its name, is no file to keep.
    EXPECT_TRUE(namesIn(staging()).empty());
}

TEST_F(SyncBackupTest, RefusesOlderEntriesThatAreNoPlainFilesAfterTheNewBackupIsInPlace) {
    test::TempDir elsewhere;
    writeFile(elsewhere / "target.veskbackup", "not ours");
    struct Case {
        const char* name;
        void (*make)(const fs::path& backups, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& b, const fs::path&) { fs::create_directories(b / "old.veskbackup"); }},
        {"a link to a file",
         [](const fs::path& b, const fs::path& e) {
             fs::create_symlink(e / "target.veskbackup", b / "link.veskbackup");
         }},
        {"a dangling link",
         [](const fs::path& b, const fs::path& e) {
             fs::create_symlink(e / "gone.veskbackup", b / "gone.veskbackup");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(backups());
        fs::create_directories(backups());
        c.make(backups(), elsewhere.path());
        EXPECT_EQ(messageOf([&] { (void)prepareSyncBackup(*db, data.path()); }), "Unsafe sync backup entry.");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backups() / todaysName())));
        EXPECT_EQ(readFile(elsewhere / "target.veskbackup"), "not ours");
    }
}

TEST_F(SyncBackupTest, ARedirectedFolderStopsTheRunBeforeAnyBackupIsWritten) {
    for (const char* folder : {"sync-staging", "sync-backup"}) {
        SCOPED_TRACE(folder);
        test::TempDir elsewhere;
        fs::remove_all(data / "sync-staging");
        fs::remove_all(data / "sync-backup");
        fs::create_directory_symlink(elsewhere.path(), data / folder);
        EXPECT_EQ(messageOf([&] { (void)prepareSyncBackup(*db, data.path()); }), "Sync directory is redirected.");
        EXPECT_TRUE(namesIn(elsewhere.path()).empty());
        fs::remove(data / folder);
    }
}

// A disk that fills up or fails while the upload's backup is written: the
// backup's sentence, the earlier upload's backup kept, nothing left in the
// staging folder and the records as they were; once through the program's
// writer and once on a real small file system holding the data folder (in a
// child that runs this test again).
TEST(SyncBackupOnAFullDisk, KeepsTheEarlierBackupAndLeavesNothingStaged) {
    const auto small = test::smallDiskFolder();
    const test::TempDir temporary;
    const fs::path data = small ? *small / "data" : temporary / "data";
    Database db(data / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
    for (const char* pole : {"P-1", "P-2", "P-3"}) {
        Inspection record = db.createInspection(std::nullopt);
        record.poleNumber = pole;
        record.notes = std::string(250, 'n');
        db.savePole(record);
    }
    const fs::path backups = data / "sync-backup";
    writeFile(backups / "SYNC010125.veskbackup", "earlier upload");
    const std::string records = test::RawConnection(db.path()).query("SELECT * FROM inspections");
    const auto fails = [&] {
        EXPECT_THAT([&] { (void)prepareSyncBackup(db, data); },
                    test::ThrowsWithText(test::IsOneOfSentences(
                        {"Database copy could not finish; existing records were retained.", "database or disk is full",
                         "disk I/O error", "Cannot flush output file."})));
    };
    const auto leftAsItWas = [&] {
        EXPECT_EQ(namesIn(backups), std::set<std::string>{"SYNC010125.veskbackup"});
        EXPECT_EQ(readFile(backups / "SYNC010125.veskbackup"), "earlier upload");
        EXPECT_EQ(namesIn(data / "sync-staging"), std::set<std::string>{});
        EXPECT_EQ(test::RawConnection(db.path()).query("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(test::RawConnection(db.path()).query("SELECT * FROM inspections"), records);
    };
    // A staging that succeeds replaces the earlier backup; it is put back.
    const auto putBackEarlier = [&](const StagedSyncBackup& staged) {
        fs::remove(staged.path);
        writeFile(backups / "SYNC010125.veskbackup", "earlier upload");
    };
    if (small) {
        const std::size_t before = test::freeBytes(data);
        const StagedSyncBackup staged = prepareSyncBackup(db, data);
        const std::size_t needed = before - test::freeBytes(data);
        putBackEarlier(staged);
        for (const std::size_t left : test::failurePoints(needed, 2)) {
            SCOPED_TRACE(testing::Message() << left << " of " << needed << " bytes free");
            test::fillDisk(*small / "filler", left);
            fails();
            fs::remove(*small / "filler");
            leftAsItWas();
        }
        return;
    }
    // Once, so that the sync folders stand as for every run after.
    putBackEarlier(prepareSyncBackup(db, data));
    test::WriteCount count;
    {
        StagedSyncBackup staged;
        count = test::countWrites([&] { staged = prepareSyncBackup(db, data); });
        putBackEarlier(staged);
    }
    for (const test::DiskFailure& failure : test::diskFailures(count, 2)) {
        SCOPED_TRACE(testing::PrintToString(failure));
        const auto disk = failure.writer();
        if (failure.lastFlush) {
            // The folder's flush after the move: the new backup holds the name.
            EXPECT_THAT([&] { (void)prepareSyncBackup(db, data); }, test::ThrowsWithText("Cannot flush output file."));
            EXPECT_EQ(namesIn(data / "sync-staging"), std::set<std::string>{});
            continue;
        }
        fails();
        leftAsItWas();
    }
    test::runOnSmallDisk(8 << 20);
}

}  // namespace
}  // namespace pole::sync
