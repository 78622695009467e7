#include "Core/MediaFolders.h"
#include "Platform/DataFolderLock.h"
#include "Records/Backup.h"
#include "Records/DataFolderStart.h"
#include "Records/StoredTimesheets.h"

#include "BackupFixture.h"
#include "support/FailingWriter.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <random>

#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::DataFolder;
using test::RawConnection;

constexpr const char* kAllRecords = "SELECT *,hex(drawing_data) FROM inspections ORDER BY id";
// The refusal of a backup file that is not whole.
constexpr const char* kCutShort =
    "Backup database integrity check failed. Reason: the backup is damaged or incomplete.";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The one restored-{GUID} folder in a media folder.
fs::path restoredFolder(const fs::path& media) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(media)) {
        if (entry.path().filename().string().rfind("restored-{", 0) == 0) found.push_back(entry.path());
    }
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found.front();
}

class Restore : public ::testing::Test {
protected:
    test::TempDir dir;
    DataFolder source{dir / "source"};
    DataFolder other{dir / "other"};
    fs::path backup = dir / "records.veskbackup";

    Restore() {
        test::addSampleRecords(source);
        source.db->backup(backup, 17);
        // The other data folder's own record, media and an earlier restore.
        other.run("INSERT INTO inspections(uuid,created_local,customer,photo1) VALUES('{other}','t','Other','" +
                  other.mediaPath("mine.jpg") + "')");
        test::writeFile(other.media / "mine.jpg", "\xff\xd8\xff-mine");
        test::writeFile(other.media / "restored-{OLD}" / "asset-1.bin", "old");
    }

    // Every media path of every record, relative to the restored folder.
    std::string restoredNames() const {
        const fs::path folder = restoredFolder(other.media);
        std::string names;
        for (const std::string& path : lines(other.query(
                 "SELECT id||' '||c||' '||p FROM (SELECT id,'drawing' c,drawing_path p FROM inspections UNION ALL "
                 "SELECT id,'photo1',photo1 FROM inspections UNION ALL SELECT id,'photo2',photo2 FROM inspections "
                 "UNION ALL SELECT id,'photo3',photo3 FROM inspections) WHERE p<>'' ORDER BY id,c"))) {
            const auto cut = path.rfind(' ');
            const fs::path file = path.substr(cut + 1);
            EXPECT_EQ(file.parent_path(), folder) << path;
            names += path.substr(0, cut + 1) + file.filename().string() + "\n";
        }
        return names;
    }

    // What a restore that fails must leave as it was.
    struct State {
        std::string records;
        std::vector<std::string> dataEntries;
        std::vector<std::string> mediaEntries;
        std::string backupBytes;
    };
    State state(const fs::path& file) const {
        return {other.query(kAllRecords), test::folderEntries(other.root), test::folderEntries(other.media),
                fs::is_regular_file(file) ? test::readFile(file) : ""};
    }
    void expectUnchanged(const State& before, const fs::path& file) const {
        EXPECT_EQ(other.query(kAllRecords), before.records);
        EXPECT_EQ(other.query("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(test::folderEntries(other.root), before.dataEntries) << "no staging copy left";
        EXPECT_EQ(test::folderEntries(other.media), before.mediaEntries) << "no restored folder left";
        EXPECT_EQ(test::readFile(other.media / "mine.jpg"), "\xff\xd8\xff-mine");
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(test::readFile(file), before.backupBytes);
        }
    }

    // A restore that must fail and change nothing.
    void expectRestoreFails(const fs::path& file, const std::string& message) {
        SCOPED_TRACE(message);
        const State before = state(file);
        EXPECT_THAT([&] { other.db->restore(file, other.root); }, test::ThrowsWithText<std::exception>(message))
            << "restored; expected: " << message;
        expectUnchanged(before, file);
    }
};

TEST_F(Restore, AnotherDataFolderGetsTheSameRecordsAndTheSameMediaBytes) {
    const std::string backupBytes = test::readFile(backup);
    other.db->restore(backup, other.root);

    // Record 2's drawing file now travels in the record too.
    EXPECT_EQ(test::dumpWithoutMediaPaths(other.file), test::dumpWithoutMediaPaths(source.file, {{2, "BM-two"}}));
    std::string expected = test::mediaDigests(source.file);
    expected.replace(expected.find("3 drawing_path none"), 19,
                     "3 drawing_path " + test::sha256Of(test::kRecord3Drawing));
    EXPECT_EQ(test::mediaDigests(other.file), expected);
    EXPECT_EQ(restoredNames(),
              "1 drawing asset-1.bin\n1 photo1 asset-3.bin\n1 photo2 asset-4.bin\n"
              "2 drawing asset-2.bin\n2 photo1 asset-3.bin\n3 drawing diagram-3.bin\n");
    const fs::path restored = restoredFolder(other.media);
    EXPECT_EQ(test::folderEntries(restored),
              (std::vector<std::string>{"asset-1.bin", "asset-2.bin", "asset-3.bin", "asset-4.bin", "diagram-3.bin"}));
    EXPECT_EQ(test::permissionBits(restored), 0700u);
    EXPECT_EQ(test::permissionBits(restored / "asset-1.bin"), 0600u);

    // The old media are gone, the backup is untouched, no staging copy is
    // left once the deletion after the restore has ended.
    EXPECT_EQ(test::folderEntries(other.media), std::vector<std::string>{restored.filename().string()});
    EXPECT_EQ(test::readFile(backup), backupBytes);
    other.db->waitForRemovals();
    for (const std::string& name : test::folderEntries(other.root)) {
        EXPECT_TRUE(name == "media" || name.rfind("inspections.sqlite3", 0) == 0) << name;
    }
    EXPECT_EQ(other.query("PRAGMA user_version"), "17");
    EXPECT_EQ(other.query("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(other.query("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(other.query("SELECT count(*) FROM sqlite_master WHERE name LIKE 'vesk_backup%'"), "0");
    // The live connection reads the restored tables.
    const RecordPlace place = other.db->recordPlace(2);
    ASSERT_TRUE(place.record);
    EXPECT_EQ(place.record->poleNumber, "P-2");
    EXPECT_EQ(place.previousId, 1);
    EXPECT_EQ(place.nextId, 3);
    EXPECT_EQ(place.completed, 1u);
}

TEST_F(Restore, TheRestoredRecordsAreInTheDatabaseFileItselfAndTheLogDoesNotGrow) {
    // The copy commits into the live file's log; left there, the first save
    // after a restore would move gigabytes, and each restore would add the
    // whole database to the log.
    const auto fileAlone = [&] {
        const fs::path alone = dir / "alone.sqlite3";
        fs::remove(alone);
        fs::copy_file(other.file, alone);
        return test::dumpWithoutMediaPaths(alone);
    };
    const fs::path log = other.file.string() + "-wal";
    other.db->restore(backup, other.root);
    EXPECT_EQ(fileAlone(), test::dumpWithoutMediaPaths(source.file, {{2, "BM-two"}}));
    const auto logSize = fs::file_size(log);
    for (int again = 0; again < 2; ++again) {
        other.db->restore(backup, other.root);
        EXPECT_EQ(fileAlone(), test::dumpWithoutMediaPaths(source.file, {{2, "BM-two"}}));
        EXPECT_LE(fs::file_size(log), logSize) << "restore " << again + 2;
    }
}

TEST_F(Restore, TheRestoredMediaAreOnDiskByNameBeforeTheLiveRecordsNameThem) {
    test::FailingWriter disk;
    other.db->restore(backup, other.root);
    const fs::path restored = restoredFolder(other.media);
    const auto flushes = disk.flushes();
    // The live records name the restored files once the restored file takes
    // the live file's name (a flush of the data folder comes first, for the
    // live file's log), or once they are copied into the live file.
    const auto live = std::find_if(flushes.begin(), flushes.end(), [&](const test::FailingWriter::Flush& flush) {
        std::error_code ignored;
        return flush.target == other.file || flush.target == fs::path(other.file.string() + "-wal") ||
               (flush.kind == FlushTarget::Folder && fs::equivalent(flush.target, other.root, ignored));
    });
    ASSERT_NE(live, flushes.end()) << "the live records are flushed";
    const std::vector<test::FailingWriter::Flush> before(flushes.begin(), live);
    const auto flushedBefore = [&](FlushTarget kind, const fs::path& target) {
        return std::find(before.begin(), before.end(), test::FailingWriter::Flush{kind, target}) != before.end();
    };
    for (const std::string& name : test::folderEntries(restored)) {
        EXPECT_TRUE(flushedBefore(FlushTarget::File, restored / name)) << name;
    }
    EXPECT_TRUE(flushedBefore(FlushTarget::Folder, restored)) << "the names of the restored files";
    EXPECT_TRUE(flushedBefore(FlushTarget::Folder, other.media)) << "the name of the restored folder";
}

TEST_F(Restore, AFullOrFailingDiskLeavesTheLiveRecordsAndMediaAsTheyWere) {
    std::size_t total = 0;
    {
        DataFolder third{dir / "third"};
        test::FailingWriter disk;
        third.db->restore(backup, third.root);
        total = disk.written();
    }
    for (const int error : {ENOSPC, EIO}) {
        // While the backup is staged, while the media are written, while the
        // records are written into the staged file, and at its last byte.
        for (const std::size_t capacity : {std::size_t{0}, std::size_t{20'000}, total / 2, total - 1}) {
            SCOPED_TRACE(testing::Message() << "errno " << error << ", " << capacity << " of " << total << " bytes");
            const State before = state(backup);
            {
                test::FailingWriter disk(capacity, error);
                EXPECT_THAT([&] { other.db->restore(backup, other.root); },
                            test::ThrowsWithText(test::DiskFullSentence(error)));
                EXPECT_GE(disk.refused(), 1u);
            }
            expectUnchanged(before, backup);
        }
    }
    // With room again the restore goes through.
    other.db->restore(backup, other.root);
    EXPECT_EQ(test::dumpWithoutMediaPaths(other.file), test::dumpWithoutMediaPaths(source.file, {{2, "BM-two"}}));
}

// Each flush of a restore failing in turn: one before the restored file takes
// the live file's name leaves everything as it was; the one after it leaves
// the restored records in place, reported as a failure, with the old media
// kept for whichever file a power loss would leave.
TEST_F(Restore, AFailingFlushLeavesTheOldRecordsOrTheNewOnesWithEveryMediaFile) {
    // A first restore leaves nothing in the live file's log, so that every
    // restore after it asks for the same flushes.
    other.db->restore(backup, other.root);
    std::size_t flushes = 0;
    {
        test::FailingWriter disk;
        other.db->restore(backup, other.root);
        flushes = disk.flushes().size();
    }
    test::writeFile(other.media / "mine.jpg", "\xff\xd8\xff-mine");
    const std::string restoredDump = test::dumpWithoutMediaPaths(source.file, {{2, "BM-two"}});
    bool failedAfterRename = false;
    for (std::size_t allowed = 0; allowed <= flushes; ++allowed) {
        SCOPED_TRACE(testing::Message() << allowed << " flushes of " << flushes << " allowed");
        const State before = state(backup);
        bool failed = false;
        {
            test::FailingWriter disk;
            disk.failFlushesAfter(allowed);
            try {
                other.db->restore(backup, other.root);
            } catch (const std::exception&) {
                failed = true;
            }
        }
        EXPECT_EQ(failed, allowed < flushes);
        EXPECT_EQ(other.query("PRAGMA integrity_check"), "ok");
        if (failed && other.query(kAllRecords) == before.records) {
            expectUnchanged(before, backup);
            continue;
        }
        EXPECT_EQ(test::dumpWithoutMediaPaths(other.file), restoredDump);
        EXPECT_EQ(other.db->searchInspections("").size(), 4u) << "the open database reads the restored file";
        if (failed) {
            failedAfterRename = true;
            const std::vector<std::string> media = test::folderEntries(other.media);
            for (const std::string& entry : before.mediaEntries) {
                EXPECT_NE(std::find(media.begin(), media.end(), entry), media.end()) << "the old media stay: " << entry;
            }
        }
    }
    EXPECT_TRUE(failedAfterRename) << "no failing flush came after the rename";
}

// From the moment the restored file has the live file's name it holds the
// records, whatever fails after: the flush that makes the rename last,
// opening the file again, or removing the old media. The restore says so with
// RestoreIncomplete, the cause and what to do, the restored media stay, a
// database that could not open the file refuses every call in words, and the
// next start opens the restored records with every media file.
TEST_F(Restore, AFailureAfterTheRenameKeepsTheRestoredRecordsWithTheirMedia) {
    DataFolder reference{dir / "reference"};
    reference.db->restore(backup, reference.root);
    const std::string digests = test::mediaDigests(reference.file);
    ASSERT_EQ(digests.find("missing"), std::string::npos);
    const std::string restoredDump = test::dumpWithoutMediaPaths(reference.file);
    const std::string closed = "The records database is not open; restart the application to open it.";

    const struct {
        const char* name;
        int flushError;  // of the data folder's flush after the rename
        bool blockOpen;  // a log that is no file keeps the file from opening again
        bool hideMedia;  // the media folder is gone while the old media are removed
        const char* message;
    } cases[] = {
        {"the rename's flush fails", EIO, false, false,
         "The restored records are in place, but the disk did not confirm the change: Cannot flush output file. "
         "Keep the backup, and restore it again should a power loss bring the old records back."},
        {"opening the file again fails", 0, true, false,
         "The restored records are in place, but the database could not open them: The database is not a regular "
         "file; it was not opened. Restart the application to open them."},
        {"the old media cannot be removed", 0, false, true,
         "The restored records are in place, but old media files could not be removed: No such file or directory. "
         "The restored records do not use them."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder live{dir / ("live-" + std::to_string(++n))};
        live.run("INSERT INTO inspections(uuid,created_local,customer,photo1) VALUES('{live}','t','Live','" +
                 live.mediaPath("mine.jpg") + "')");
        test::writeFile(live.media / "mine.jpg", "\xff\xd8\xff-mine");
        const fs::path log = live.file.string() + "-wal";
        const fs::path hidden = live.root / "hidden-media";
        {
            test::FailingWriter disk;
            disk.interceptFlushes(test::folderFlushesAfterReplacing(live.file), c.flushError, [&] {
                if (c.blockOpen) fs::create_directories(log);
                if (c.hideMedia && fs::exists(live.media)) fs::rename(live.media, hidden);
            });
            EXPECT_THAT([&] { live.db->restore(backup, live.root); },
                        test::ThrowsWithText<RestoreIncomplete>(c.message));
        }
        if (c.hideMedia) fs::rename(hidden, live.media);
        // The restored records and all their media are there; so are the
        // old media, for whichever file a power loss would have left.
        EXPECT_EQ(test::readFile(live.media / "mine.jpg"), "\xff\xd8\xff-mine");
        const fs::path restored = restoredFolder(live.media);
        EXPECT_EQ(test::folderEntries(restored), test::folderEntries(restoredFolder(reference.media)));
        if (c.blockOpen) {
            const auto refuses = [&](const char* call, const std::function<void()>& use) {
                EXPECT_THAT(use, test::ThrowsWithText(closed)) << call;
            };
            refuses("search", [&] { live.db->searchInspections(""); });
            refuses("load", [&] { live.db->loadInspection(1); });
            refuses("save", [&] { live.db->savePole(Inspection{}); });
            refuses("create", [&] { live.db->createInspection(std::nullopt); });
            refuses("place", [&] { live.db->recordPlace(1); });
            refuses("start record", [&] { live.db->startupRecord(); });
            refuses("photo", [&] { live.db->photo(1, 1); });
            refuses("codes", [&] { live.db->codes("species"); });
            refuses("timesheets", [&] { StoredTimesheets(*live.db).employees(); });
            refuses("backup", [&] { live.db->backup(dir / "again.veskbackup", 17); });
            refuses("restore", [&] { live.db->restore(backup, live.root); });
            refuses("clear", [&] { live.db->clearAll(); });
            fs::remove(log);
        } else {
            EXPECT_EQ(live.db->searchInspections("").size(), 4u) << "the open database reads the restored file";
        }

        // The next start.
        live.db.reset();
        claimDataFolder(live.root);
        Database started(live.file, "Ann Lee", "Eastern Standard Time", false);
        removeUnreferencedRestoreFolders(live.root,
                                         [&](const std::string& folder) { return started.namesMediaIn(folder); });
        EXPECT_EQ(test::dumpWithoutMediaPaths(live.file), restoredDump);
        EXPECT_EQ(test::mediaDigests(live.file), digests);
        EXPECT_EQ(started.searchInspections("").size(), 4u);
        EXPECT_TRUE(fs::is_directory(restored));
    }
}

// A connection elsewhere on the live file (the start's integrity check reads
// it on a connection of its own) would go on reading the old file after a
// rename, and share its log and shared memory with the new one: the records
// are copied into the file it holds instead.
TEST_F(Restore, WhileAnotherConnectionHoldsTheLiveFileTheRecordsAreCopiedIntoIt) {
    {
        RawConnection reader(other.file, RawConnection::Access::ReadOnly);
        EXPECT_EQ(reader.query("SELECT count(*) FROM inspections"), "1");
        other.db->restore(backup, other.root);
        EXPECT_EQ(reader.query("SELECT count(*) FROM inspections"), "4");
    }
    EXPECT_EQ(test::dumpWithoutMediaPaths(other.file), test::dumpWithoutMediaPaths(source.file, {{2, "BM-two"}}));
    EXPECT_EQ(other.query("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(other.db->searchInspections("").size(), 4u);
}

// The restored file replaces the live one and the database opens it anew:
// what was made from the database before reads the restored records.
TEST_F(Restore, WhatWasMadeFromTheDatabaseBeforeReadsTheRestoredRecords) {
    const StoredTimesheets timesheets(*other.db);
    EXPECT_TRUE(timesheets.employees().empty());
    const fs::path live = other.db->path();
    other.db->restore(backup, other.root);
    EXPECT_EQ(other.db->path(), live);
    ASSERT_EQ(timesheets.employees().size(), 1u);
    EXPECT_EQ(timesheets.employees().front().second, "Carl");
    EXPECT_EQ(other.db->searchInspections("").size(), 4u);
    EXPECT_EQ(other.db->integrityCheck(), "ok");
    // Nothing of the old file is left beside the live one once its deletion ends.
    other.db->waitForRemovals();
    std::vector<std::string> databases;
    for (const std::string& name : test::folderEntries(other.root)) {
        if (name.find(".sqlite3") != std::string::npos) databases.push_back(name);
    }
    EXPECT_THAT(databases, ::testing::UnorderedElementsAre("inspections.sqlite3", "inspections.sqlite3-wal",
                                                           "inspections.sqlite3-shm"));
}

TEST_F(Restore, EveryMediaPathEndsInsideTheRestoredFolderAndNothingOutsideIsTouched) {
    // A backup made elsewhere may name any place: a stored drawing under a
    // path outside the media folder and without an asset, a photo asset
    // stored under such a path, and two records naming one drawing file with
    // different stored bytes.
    const fs::path outside = dir / "outside";
    test::writeFile(outside / "secret.bmp", "do not touch");
    test::writeFile(outside / "secret.jpg", "do not touch either");
    const std::string secretBmp = (outside / "secret.bmp").string();
    const std::string secretJpg = (outside / "secret.jpg").string();
    RawConnection(backup).run("UPDATE inspections SET drawing_path='" + secretBmp +
                              "' WHERE id=3;"
                              "UPDATE inspections SET drawing_path='" +
                              source.mediaPath("rec1/drawing-a.bmp") +
                              "',drawing_data=X'424d2d6f776e' WHERE id=2;"
                              "UPDATE inspections SET photo3='" +
                              secretJpg +
                              "',photo2='../../outside/secret.jpg' WHERE id=4;"
                              "INSERT INTO vesk_backup_assets VALUES('" +
                              secretJpg +
                              "',X'ffd8ff2d61');"
                              "INSERT INTO vesk_backup_assets VALUES('../../outside/secret.jpg',X'ffd8ff2d62');");
    other.db->restore(backup, other.root);

    EXPECT_EQ(restoredNames(),
              "1 drawing asset-1.bin\n1 photo1 asset-3.bin\n1 photo2 asset-4.bin\n"
              "2 drawing diagram-2.bin\n2 photo1 asset-3.bin\n3 drawing diagram-3.bin\n"
              "4 photo2 asset-6.bin\n4 photo3 asset-5.bin\n");
    const fs::path restored = restoredFolder(other.media);
    EXPECT_EQ(other.query("SELECT id,hex(drawing_data) FROM inspections WHERE drawing_data IS NOT NULL ORDER BY id"),
              "1|424D2D6F6E65\n2|424D2D6F776E\n3|424D2D7468726565");
    EXPECT_EQ(test::readFile(restored / "diagram-2.bin"), "BM-own");
    EXPECT_EQ(test::readFile(restored / "diagram-3.bin"), test::kRecord3Drawing);
    EXPECT_EQ(test::readFile(restored / "asset-5.bin"), "\xff\xd8\xff-a");
    EXPECT_EQ(test::readFile(outside / "secret.bmp"), "do not touch");
    EXPECT_EQ(test::readFile(outside / "secret.jpg"), "do not touch either");
    EXPECT_EQ(test::folderEntries(outside), (std::vector<std::string>{"secret.bmp", "secret.jpg"}));
}

TEST_F(Restore, ABackupNamedWithUriCharactersIsReadFromThatFile) {
    // A decoy where the name would lead if "%41", "?" or "#" were read as URI syntax.
    fs::copy_file(backup, dir / "A");
    RawConnection(dir / "A").run("DELETE FROM inspections WHERE id>1");
    const fs::path named = dir / "%41?mode=rw#x \xc3\xa9.veskbackup";
    fs::copy_file(backup, named);
    other.db->restore(named, other.root);
    EXPECT_EQ(other.query("SELECT count(*) FROM inspections"), "4");
}

TEST_F(Restore, BackupWithAnotherPageSizeIsRebuiltAtTheLivePageSize) {
    RawConnection(backup).run("PRAGMA page_size=8192; VACUUM;");
    ASSERT_EQ(RawConnection(backup).query("PRAGMA page_size"), "8192");
    ASSERT_EQ(other.query("PRAGMA page_size"), "4096");
    other.db->restore(backup, other.root);
    EXPECT_EQ(other.query("PRAGMA page_size"), "4096");
    EXPECT_EQ(other.query("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(test::dumpWithoutMediaPaths(other.file), test::dumpWithoutMediaPaths(source.file, {{2, "BM-two"}}));
}

TEST_F(Restore, ReportsItsProgressAndAnAbandonedRestoreChangesNothing) {
    test::ProgressReports reports;
    {
        DataFolder third{dir / "third"};
        third.db->restore(backup, third.root,
                          [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); });
    }
    test::expectWholeProgress(reports, 5);
    if (HasFatalFailure()) return;

    // A caller that stops the restore half-way (its callback throws), while
    // the media are written, the records copied or the live file replaced,
    // gets the failure and the data folder as it was.
    for (const std::size_t stopAt :
         {reports[reports.size() / 4].first, reports[reports.size() / 2].first, reports[reports.size() - 2].first}) {
        SCOPED_TRACE(stopAt);
        const State before = state(backup);
        EXPECT_THAT(
            [&] {
                other.db->restore(backup, other.root, [&](std::size_t done, std::size_t) {
                    if (done >= stopAt) throw std::runtime_error("Stopped by the user.");
                });
            },
            test::ThrowsWithText("Stopped by the user."));
        expectUnchanged(before, backup);
    }
}

TEST_F(Restore, RefusalsAndFailuresChangeNothing) {
    expectRestoreFails(other.file, "Select an application backup, not the live database.");
    expectRestoreFails(other.root / "media" / ".." / "inspections.sqlite3",
                       "Select an application backup, not the live database.");
    expectRestoreFails(dir / "absent.veskbackup", "unable to open database file. Reason: No such file or directory.");
    test::writeFile(dir / "text.veskbackup", "not a database at all, not even close to one........");
    expectRestoreFails(dir / "text.veskbackup", kCutShort);

    // A backup whose writing was cut off: its rollback journal still beside it.
    {
        const fs::path writing = dir / "writing.veskbackup";
        fs::copy_file(backup, writing);
        RawConnection cut(writing);
        cut.run(
            "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; "
            "UPDATE vesk_backup_assets SET data=zeroblob(20000)");
        fs::copy_file(writing, dir / "partial.veskbackup");
        fs::copy_file(fs::path(writing.native() + "-journal"), dir / "partial.veskbackup-journal");
    }
    expectRestoreFails(dir / "partial.veskbackup",
                       "attempt to write a readonly database. Reason: not a complete backup; its writing was "
                       "interrupted.");

    const fs::path damaged = dir / "damaged.veskbackup";
    fs::copy_file(backup, damaged);
    RawConnection(damaged).run("DELETE FROM vesk_backup_assets WHERE path LIKE '%p2.png'");
    expectRestoreFails(damaged, "Backup is missing a referenced image/drawing.");

    // A layout-15 backup whose EDM text is no whole number passes the checks
    // of a backup but fails the migration of the staged copy.
    const fs::path v15 = dir / "v15.veskbackup";
    source.db->backup(v15, 15);
    RawConnection(v15).run("INSERT INTO inspection_fields VALUES(4,'EDM','2.5 ft')");
    EXPECT_THAT([&] { other.db->restore(v15, other.root); },
                test::ThrowsWithText(testing::HasSubstr("CHECK constraint failed")));
    EXPECT_EQ(test::folderEntries(other.media), (std::vector<std::string>{"mine.jpg", "restored-{OLD}"}));
    EXPECT_EQ(other.query("SELECT customer FROM inspections"), "Other");
    EXPECT_EQ(test::folderEntries(other.root).size(), 4u) << "database, its -wal and -shm, media";

    // A media folder that leads elsewhere is refused.
    const fs::path elsewhere = dir / "elsewhere";
    fs::rename(other.media, elsewhere);
    fs::create_directory_symlink(elsewhere, other.media);
    EXPECT_THAT([&] { other.db->restore(backup, other.root); },
                test::ThrowsWithText(std::string(kMediaFolderRedirected)));
    EXPECT_EQ(test::folderEntries(elsewhere), (std::vector<std::string>{"mine.jpg", "restored-{OLD}"}));
    EXPECT_EQ(other.query("SELECT customer FROM inspections"), "Other");
    EXPECT_EQ(test::folderEntries(other.root).size(), 4u);
}

TEST_F(Restore, HostileBackupsAreRefusedBeforeAnythingChanges) {
    // Paths that point outside the media folder are the test above: they end
    // inside the restored folder. These files are refused whole.
    const std::string unsupported = "This is not a supported ZUNO VESK backup.";
    const struct {
        const char* label;
        std::function<void(const fs::path&)> damage;
        std::string message;
    } cases[] = {
        // Copied into the live file, it would empty the records at the next save.
        {"a trigger",
         [](const fs::path& f) {
             RawConnection(f).run("CREATE TRIGGER wipe AFTER UPDATE ON inspections BEGIN DELETE FROM inspections; END");
         },
         unsupported},
        {"a view", [](const fs::path& f) { RawConnection(f).run("CREATE VIEW recent AS SELECT id FROM inspections"); },
         unsupported},
        {"a newer schema",
         [](const fs::path& f) {
             RawConnection(f).run("UPDATE vesk_backup_metadata SET schema_version=18; PRAGMA user_version=18");
         },
         unsupported},
        // SQLite's sentence, and what it means for the backup.
        {"a records database of a newer version",
         [](const fs::path& f) {
             fs::remove(f);
             { const Database newer(f, "Ann Lee", "Eastern Standard Time", false); }
             RawConnection(f).run("PRAGMA user_version=18");
         },
         "This is not a supported ZUNO VESK backup. Reason: the file is not a backup this program wrote."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path hostile = dir / "hostile.veskbackup";
        fs::copy_file(backup, hostile, fs::copy_options::overwrite_existing);
        c.damage(hostile);
        expectRestoreFails(hostile, c.message);
    }
}

// A backup cut short anywhere is refused before anything changes. SQLite
// reads the missing end of a last page as zeros, and its integrity check does
// not read the bytes a value keeps in overflow pages: a photograph whose
// bytes run into the last page would come back with zeros in place of them.
TEST_F(Restore, ABackupCutShortAnywhereIsRefusedBeforeAnythingChanges) {
    // A photograph of random bytes, the last asset the backup writes: its
    // bytes end in the file's last page, within its last 512 bytes.
    std::string photo = "\xff\xd8\xff";
    std::mt19937 random(59);
    while (photo.size() < 26'852) photo += static_cast<char>(random());
    test::writeFile(source.media / "pole.jpg", photo);
    source.run("UPDATE inspections SET photo3='" + source.mediaPath("pole.jpg") + "' WHERE id=4");
    // No free page of the records for the photograph's bytes to fill.
    source.run("VACUUM");
    const fs::path whole = dir / "photo.veskbackup";
    source.db->backup(whole, 17);
    const std::string bytes = test::readFile(whole);
    const std::size_t pageSize = 4096;
    ASSERT_EQ(other.query("PRAGMA page_size"), std::to_string(pageSize));
    ASSERT_EQ(bytes.size() % pageSize, 0u);
    const std::size_t photoEnd = bytes.rfind(photo.substr(photo.size() - 64)) + 64;
    ASSERT_GT(photoEnd, bytes.size() - 512) << "the photograph ends before the last 512 bytes";

    // A header whose page count no longer holds (its change counter and
    // version-valid-for number differ, as an old writer may leave them):
    // the file must then be a whole number of pages.
    std::string uncounted = bytes;
    uncounted[95] = static_cast<char>(uncounted[95] ^ 1);
    std::string otherMagic = bytes;
    otherMagic[0] = 's';
    const struct {
        const char* label;
        std::string file;
    } cuts[] = {
        {"512 bytes short", bytes.substr(0, bytes.size() - 512)},
        {"inside the photograph's last bytes", bytes.substr(0, photoEnd - 1)},
        {"one byte short", bytes.substr(0, bytes.size() - 1)},
        {"after the first byte of the last page", bytes.substr(0, bytes.size() - pageSize + 1)},
        {"at a page boundary", bytes.substr(0, bytes.size() - pageSize)},
        {"to half", bytes.substr(0, bytes.size() / 2)},
        {"inside the first page", bytes.substr(0, 512)},
        {"to the header", bytes.substr(0, 100)},
        {"inside the header", bytes.substr(0, 99)},
        {"after the magic text", bytes.substr(0, 17)},
        {"to the magic text", bytes.substr(0, 16)},
        {"to nothing", ""},
        {"with a byte more", bytes + '\0'},
        {"with a page more", bytes + std::string(pageSize, '\0')},
        {"with another magic text", otherMagic},
        {"without a page count, inside the last page", uncounted.substr(0, uncounted.size() - 512)},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.label);
        const fs::path cut = dir / "cut.veskbackup";
        test::writeFile(cut, c.file);
        expectRestoreFails(cut, kCutShort);
        // Any reader of a backup file opens it so.
        EXPECT_THAT([&] { openBackupFile(cut, true); }, test::ThrowsWithText(kCutShort));
    }

    // The whole backup, and one whose size makes its pages where the header
    // has no count, restore with the photograph as it was.
    for (const std::string& file : {bytes, uncounted}) {
        const fs::path good = dir / "good.veskbackup";
        test::writeFile(good, file);
        other.db->restore(good, other.root);
        EXPECT_EQ(test::readFile(other.query("SELECT photo3 FROM inspections WHERE id=4")), photo);
    }
}

TEST_F(Restore, OldMediaGoButTheBackupBeingRestoredAndLinksStay) {
    const fs::path outside = dir / "outside";
    test::writeFile(outside / "keep.txt", "outside");
    fs::create_directory_symlink(outside, other.media / "link");
    test::writeFile(other.media / "old-folder" / "x.bmp", "x");
    const fs::path inMedia = other.media / "b.veskbackup";
    fs::copy_file(backup, inMedia);
    other.db->restore(inMedia, other.root);
    const std::string first = restoredFolder(other.media).filename().string();
    EXPECT_EQ(test::folderEntries(other.media), (std::vector<std::string>{"b.veskbackup", "link", first}));

    const fs::path nested = other.media / "keep" / "sub" / "b.veskbackup";
    fs::create_directories(nested.parent_path());
    fs::copy_file(backup, nested);
    other.db->restore(nested, other.root);
    const std::string second = restoredFolder(other.media).filename().string();
    EXPECT_NE(second, first);
    EXPECT_EQ(test::folderEntries(other.media), (std::vector<std::string>{"keep", "link", second}));
    EXPECT_EQ(test::readFile(outside / "keep.txt"), "outside");
    EXPECT_EQ(test::sqliteShell(nested, "PRAGMA integrity_check"), "ok\n");
}

// A restore killed before the records were replaced leaves its folder of
// files; one killed after them leaves the folder of the records replaced.
// The next start removes both, keeps the folder the records name, and leaves
// everything alone while another instance holds the data folder or when the
// records cannot be asked.
TEST_F(Restore, TheStartRemovesTheFoldersOfInterruptedRestoresThatNoRecordNames) {
    other.db->restore(backup, other.root);
    const std::string live = restoredFolder(other.media).filename().string();
    const std::string digests = test::mediaDigests(other.file);
    const std::string killed = "restored-{0F0E0D0C-0B0A-4908-8706-050403020100}";
    const std::string replaced = "restored-{00112233-4455-4677-8899-AABBCCDDEEFF}";
    test::writeFile(other.media / killed / "asset-1.bin", "half-written");
    test::writeFile(other.media / replaced / "asset-7.bin", "replaced");
    test::writeFile(other.media / "restored-notes" / "keep.txt", "not the program's name");
    const auto names = [&](const std::string& folder) { return other.db->namesMediaIn(folder); };

    // Nothing is removed from a folder this process has not claimed, or while
    // another instance holds it.
    EXPECT_TRUE(removeUnreferencedRestoreFolders(other.root, names).empty());
    claimDataFolder(other.root);
    {
        DataFolderLock otherInstance(other.root);
        ASSERT_TRUE(otherInstance.held());
        EXPECT_TRUE(removeUnreferencedRestoreFolders(other.root, names).empty());
    }
    // Records that cannot be asked keep every folder.
    EXPECT_TRUE(removeUnreferencedRestoreFolders(other.root, [](const std::string&) -> bool {
                    throw std::runtime_error("database is locked");
                }).empty());
    EXPECT_EQ(test::folderEntries(other.media).size(), 4u);

    std::vector<std::string> removed = removeUnreferencedRestoreFolders(other.root, names);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"media/" + replaced, "media/" + killed}));
    EXPECT_EQ(test::folderEntries(other.media), (std::vector<std::string>{"restored-notes", live}));
    EXPECT_EQ(test::mediaDigests(other.file), digests);
    // The hold is shared again: a later instance gets in.
    DataFolderLock later(other.root);
    EXPECT_TRUE(later.held());
}

TEST_F(Restore, OlderLayoutsMigrateToTheCurrentOne) {
    // What each layout cannot hold: EDM (16 and older); stored drawing bytes
    // (the drawing comes back from its file's asset) and the custom slots (15
    // and older, whose lists the migration writes with ", "); the GPS quality
    // columns (14).
    const std::string preFlat =
        "UPDATE inspections SET EDM=NULL,ext_int_1=NULL,ext_float_2=NULL,ext_text_3=NULL,ext_bool_4=NULL,"
        "construction_codes=replace(construction_codes,',',', '),inspection_methods=replace(inspection_methods,',',', "
        "');"
        "UPDATE inspections SET drawing_data=NULL WHERE id=3;";
    const struct {
        std::int32_t version;
        std::string lost;
    } cases[] = {
        {16, "UPDATE inspections SET EDM=NULL"},
        {15, preFlat},
        {14, preFlat + "UPDATE inspections SET GPSDateTimeUTC=NULL,GPSHorizontalAccuracy=NULL,GPSFixQuality=NULL,"
                       "GPSSatellitesUsed=NULL,GPSHDOP=NULL,GPSPositionSource=NULL,GPSAccuracyMethod=NULL"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / ("v" + std::to_string(c.version) + ".veskbackup");
        source.db->backup(file, c.version);
        other.db->restore(file, other.root);
        const fs::path expected = dir / "expected.sqlite3";
        fs::remove(expected);
        RawConnection(source.file).run("VACUUM INTO '" + expected.string() + "'");
        RawConnection(expected).run(c.lost);
        EXPECT_EQ(test::dumpWithoutMediaPaths(other.file), test::dumpWithoutMediaPaths(expected, {{2, "BM-two"}}))
            << c.version;
        EXPECT_EQ(other.query("PRAGMA user_version"), "17");
        EXPECT_EQ(other.query("SELECT count(*) FROM sqlite_master WHERE name LIKE 'vesk_backup%' OR name IN "
                              "('inspection_fields','inspection_photos','gps_readings')"),
                  "0");
    }
}

TEST_F(Restore, PathThatNoRestoredFileReplacesIsDropped) {
    // Layout 10 still listed media in a table of their own, which the
    // migration turns into fields; a path the backup carries no file for
    // would name a file of the old media folder, which the restore removes.
    const fs::path v15 = dir / "v15.veskbackup";
    source.db->backup(v15, 15);
    RawConnection(v15).run(
        "CREATE TABLE media(id INTEGER PRIMARY KEY,inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
        "kind TEXT NOT NULL,slot INTEGER NOT NULL,relative_path TEXT NOT NULL);"
        "INSERT INTO media(inspection_id,kind,slot,relative_path) VALUES(4,'Photo',2,'mine.jpg');"
        "DROP TABLE invoice_runs; DROP TABLE invoice_designs; DROP TABLE invoice_design_assets;"
        "DROP TABLE timesheet_hours; DROP TABLE timesheet_defaults; DROP TABLE timesheet_weeks;"
        "DROP TABLE timesheet_employees; UPDATE vesk_backup_metadata SET schema_version=10; PRAGMA user_version=10;");
    other.db->restore(v15, other.root);
    EXPECT_EQ(other.query("SELECT coalesce(photo2,'NULL') FROM inspections WHERE id=4"), "NULL");
    EXPECT_EQ(restoredNames(),
              "1 drawing asset-1.bin\n1 photo1 asset-3.bin\n1 photo2 asset-4.bin\n"
              "2 drawing asset-2.bin\n2 photo1 asset-3.bin\n");
}

}  // namespace
}  // namespace pole
