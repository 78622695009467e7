#include "Records/Backup.h"

#include "BackupFixture.h"

#include "Core/Text.h"
#include "Records/RecordDigest.h"

#include "support/FailingWriter.h"
#include "support/Messages.h"
#include "support/OrdinaryUser.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::DataFolder;
using test::RawConnection;

std::string upperHex(const std::string& bytes) {
    std::string hex = toLowerHex(bytes);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

constexpr const char* kAllRecords = "SELECT *,hex(drawing_data) FROM inspections ORDER BY id";

class BackupFile : public ::testing::Test {
protected:
    test::TempDir dir;
    DataFolder live{dir / "data"};
    fs::path target = dir / "out" / "records.veskbackup";

    BackupFile() { fs::create_directories(target.parent_path()); }

    // The message of a backup that must fail, after checking that the old
    // target and the folder are as they were.
    void expectBackupFails(const fs::path& to, const std::string& message, std::int32_t version = 17,
                           const Progress& progress = {}) {
        const bool existed = fs::exists(to);
        const std::string old = existed ? test::readFile(to) : "";
        const bool folder = fs::is_directory(to.parent_path());
        const auto entries = folder ? test::folderEntries(to.parent_path()) : std::vector<std::string>{};
        const std::string liveBefore = live.query(kAllRecords);
        EXPECT_THAT([&] { live.db->backup(to, version, progress); }, test::ThrowsWithText<std::exception>(message))
            << "backup succeeded; expected: " << message;
        if (folder) {
            EXPECT_EQ(test::folderEntries(to.parent_path()), entries) << message;
        }
        EXPECT_EQ(fs::exists(to.parent_path()), folder);
        if (existed) {
            EXPECT_EQ(test::readFile(to), old) << message;
        }
        EXPECT_EQ(live.query(kAllRecords), liveBefore) << message;
    }
};

TEST_F(BackupFile, HoldsTheWholeDatabaseAndEveryMediaFileInOneRollbackJournalFile) {
    test::addSampleRecords(live);
    const std::string before = test::dumpWithoutMediaPaths(live.file);
    test::writeFile(target, "an older backup");
    live.db->backup(target, 17);

    EXPECT_EQ(test::folderEntries(target.parent_path()), std::vector<std::string>{"records.veskbackup"})
        << "no -wal, -shm or temporary file beside it";
    EXPECT_EQ(test::permissionBits(target), 0600u);
    EXPECT_EQ(test::sqliteShell(target, "PRAGMA journal_mode"), "delete\n");
    EXPECT_EQ(test::sqliteShell(target, "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(test::sqliteShell(target, "PRAGMA user_version"), "17\n");
    EXPECT_EQ(test::sqliteShell(target, "SELECT * FROM vesk_backup_metadata"), "ZUNO VESK / Quorvane|1|17\n");
    // Record 1's drawing comes from its stored bytes, not from its file; the
    // shared photo gives one row; record 3's drawing has no path, no asset.
    test::writeFile(live.media / "rec1/drawing-a.bmp", "changed on disk");
    live.db->backup(target, 17);
    EXPECT_EQ(test::sqliteShell(target, "SELECT path,hex(data) FROM vesk_backup_assets ORDER BY rowid"),
              live.mediaPath("rec1/drawing-a.bmp") + "|" + upperHex("BM-one") + "\n" +
                  live.mediaPath("rec2/drawing-a.bmp") + "|" + upperHex("BM-two") + "\n" +
                  live.mediaPath("shared.jpg") + "|" + upperHex(test::sampleMedia().at("shared.jpg")) + "\n" +
                  live.mediaPath("rec1/p2.png") + "|" + upperHex(test::sampleMedia().at("rec1/p2.png")) + "\n");
    EXPECT_FALSE(fs::exists(target.string() + "-wal"));
    EXPECT_FALSE(fs::exists(target.string() + "-shm"));

    // Every table and row of the live file; the live file unchanged.
    RawConnection(target).run("DROP TABLE vesk_backup_metadata; DROP TABLE vesk_backup_assets;");
    EXPECT_EQ(test::dumpWithoutMediaPaths(target), before);
    EXPECT_EQ(test::dumpWithoutMediaPaths(live.file), before);
}

TEST_F(BackupFile, EmptyDatabaseStillHasMetadataAndAnEmptyAssetTable) {
    live.db->backup(target, 17);
    RawConnection backup(target);
    EXPECT_EQ(backup.query("SELECT * FROM vesk_backup_metadata"), "ZUNO VESK / Quorvane|1|17");
    EXPECT_EQ(backup.query("SELECT count(*) FROM vesk_backup_assets"), "0");
    EXPECT_EQ(backup.query("SELECT count(*) FROM inspections"), "0");
}

TEST_F(BackupFile, ZeroByteMediaFileBecomesAnEmptyAsset) {
    test::writeFile(live.media / "empty.jpg", "");
    live.run("INSERT INTO inspections(uuid,created_local,customer,photo1) VALUES('{u}','t','c','" +
             live.mediaPath("empty.jpg") + "')");
    live.db->backup(target, 17);
    EXPECT_EQ(RawConnection(target).query("SELECT typeof(data),length(data) FROM vesk_backup_assets"), "blob|0");
}

TEST_F(BackupFile, ANameBesideTheLiveDatabaseThatDiffersOnlyInLetterCaseIsAnotherFile) {
    test::addSampleRecords(live);
    const fs::path beside = live.root / "INSPECTIONS.sqlite3";
    live.db->backup(beside, 17);
    EXPECT_EQ(RawConnection(beside).query("SELECT count(*) FROM inspections"), "4");
    EXPECT_EQ(live.query("SELECT count(*) FROM inspections"), "4");
}

TEST_F(BackupFile, FailuresLeaveTheTargetAndTheLiveDatabaseAsTheyWere) {
    test::addSampleRecords(live);
    test::writeFile(target, "an older backup");
    const std::string missing = "A referenced image/drawing file is missing or unreadable.";

    expectBackupFails(live.file, "Choose a backup filename different from the live database.");
    expectBackupFails(live.root / "." / "media" / ".." / "inspections.sqlite3",
                      "Choose a backup filename different from the live database.");
    fs::create_symlink(live.file, dir / "alias.sqlite3");
    expectBackupFails(dir / "alias.sqlite3", "Choose a backup filename different from the live database.");
    // Nor its log, index or journal, whose loss takes committed records along.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        expectBackupFails(fs::path(live.file.string() + suffix),
                          "Choose a backup filename different from the live database.");
    }
    expectBackupFails(target, "Unsupported archive schema.", 13);
    expectBackupFails(target, "Unsupported archive schema.", 18);

    // Photo and drawing files are read only from inside the media folder:
    // a path elsewhere, or a link leading out, counts as a missing file.
    test::writeFile(dir / "outside.jpg", "\xff\xd8\xff-secret");
    fs::create_symlink(dir / "outside.jpg", live.media / "link.jpg");
    const struct {
        const char* column;
        std::string path;
    } refused[] = {
        {"photo3", (dir / "outside.jpg").string()},
        {"photo3", live.mediaPath("../../outside.jpg")},
        {"photo3", live.mediaPath("link.jpg")},
        {"photo3", live.mediaPath("nothing.jpg")},
        {"photo3", live.mediaPath("rec1")},
        {"drawing_path", (dir / "outside.jpg").string()},
        {"drawing_path", live.mediaPath("nothing.bmp")},
    };
    for (const auto& r : refused) {
        live.run(std::string("UPDATE inspections SET ") + r.column + "='" + r.path + "' WHERE id=4");
        // The sentence names the record and the picture to mend.
        expectBackupFails(
            target, missing + (r.column == std::string("photo3") ? " Record 4, photo 3." : " Record 4, drawing."));
        live.run(std::string("UPDATE inspections SET ") + r.column + "=NULL WHERE id=4");
    }
    fs::remove(live.media / "shared.jpg");
    expectBackupFails(target, missing + " Record 1, photo 1.");
    expectBackupFails(dir / "no-folder" / "b.veskbackup",
                      "unable to open database file. Reason: No such file or directory.");
}

// The super-user may write anywhere; an ordinary user may not write into a
// folder of mode 0555, and is told so, not that some file does not exist.
TEST_F(BackupFile, AFolderTheUserMayNotWriteIsRefusedWithThatReason) {
    if (!test::runsAsOrdinaryUser()) return;
    test::addSampleRecords(live);
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    expectBackupFails(locked / "records.veskbackup", "unable to open database file. Reason: Permission denied.");
    EXPECT_TRUE(test::folderEntries(locked).empty());
}

// A good backup changed by the test, then opened for validation.
class DamagedBackup : public BackupFile {
protected:
    DamagedBackup() {
        test::addSampleRecords(live);
        live.db->backup(target, 17);
    }

    void expectRefused(const std::string& damage, const std::string& message) {
        const fs::path copy = dir / "damaged.veskbackup";
        fs::copy_file(target, copy, fs::copy_options::overwrite_existing);
        RawConnection(copy).run(damage);
        ConnectionGuard connection = openBackupFile(copy, true);
        EXPECT_THAT([&] { validateBackup(connection.get()); }, test::ThrowsWithText(message)) << damage;
    }

    void expectAccepted(const std::string& change) {
        const fs::path copy = dir / "changed.veskbackup";
        fs::copy_file(target, copy, fs::copy_options::overwrite_existing);
        RawConnection(copy).run(change);
        ConnectionGuard connection = openBackupFile(copy, true);
        EXPECT_NO_THROW(validateBackup(connection.get())) << change;
    }
};

TEST_F(DamagedBackup, EachProblemIsRefusedWithItsSentence) {
    const std::string unsupported = "This is not a supported ZUNO VESK backup.";
    const std::string missing = "Backup is missing a referenced image/drawing.";
    const std::string oversized = "Backup contains an oversized image/drawing.";
    const struct {
        std::string damage;
        std::string message;
    } cases[] = {
        // A records database, of whatever version, is no backup.
        {"DROP TABLE vesk_backup_metadata",
         "This is not a supported ZUNO VESK backup. Reason: the file is not a backup this program wrote."},
        {"DELETE FROM vesk_backup_metadata", unsupported},
        {"UPDATE vesk_backup_metadata SET application='ZUNO VESK / Quorvane '", unsupported},
        {"UPDATE vesk_backup_metadata SET application=NULL", unsupported},
        {"UPDATE vesk_backup_metadata SET format=2", unsupported},
        {"UPDATE vesk_backup_metadata SET format='one'", unsupported},
        {"UPDATE vesk_backup_metadata SET schema_version=9; PRAGMA user_version=9", unsupported},
        {"UPDATE vesk_backup_metadata SET schema_version=18; PRAGMA user_version=18", unsupported},
        {"UPDATE vesk_backup_metadata SET schema_version=16.5", unsupported},
        {"INSERT INTO vesk_backup_metadata VALUES('ZUNO VESK / Quorvane',1,17)", "Invalid backup metadata."},
        {"PRAGMA user_version=16", "Backup schema version does not match its metadata."},
        // An index that no longer matches its table.
        {"CREATE TABLE t(a,b); CREATE INDEX ti ON t(a); INSERT INTO t VALUES(1,2); PRAGMA writable_schema=ON; "
         "UPDATE sqlite_master SET sql='CREATE INDEX ti ON t(b)' WHERE name='ti'",
         "Backup database integrity check failed."},
        {"INSERT INTO timesheet_hours VALUES('2099-01-03',0,1,4)", "Backup record relationships are damaged."},
        {"DROP TABLE cadastral_vertices", "The backup is missing required application tables."},
        {"DROP TABLE vesk_backup_assets", "The backup is missing required application tables."},
        {"DROP TABLE invoice_runs", "The backup is missing invoice design/history tables."},
        {"UPDATE vesk_backup_metadata SET schema_version=13; PRAGMA user_version=13",
         "The backup is missing invoice design/history tables."},
        {"DROP TABLE timesheet_hours", "The backup is missing timesheet tables."},
        {"INSERT INTO vesk_backup_assets VALUES('big',zeroblob(104857601))", oversized},
        {"UPDATE inspections SET image_2_data=zeroblob(104857601) WHERE id=4", oversized},
        {"DELETE FROM vesk_backup_assets WHERE path LIKE '%shared.jpg'", missing},
        {"DELETE FROM vesk_backup_assets WHERE path LIKE '%rec2/drawing-a.bmp'", missing},
        {"UPDATE inspections SET photo3='elsewhere.jpg' WHERE id=4", missing},
        // A restore would copy these into the live file, where a trigger runs on every save.
        {"CREATE TRIGGER wipe AFTER UPDATE ON inspections BEGIN DELETE FROM inspections; END", unsupported},
        {"CREATE VIEW recent AS SELECT id FROM inspections", unsupported},
        {"ALTER TABLE inspections DROP COLUMN EDM", "no such column: EDM"},
        {"ALTER TABLE inspections DROP COLUMN ext_text_5", "no such column: ext_text_5"},
    };
    for (const auto& c : cases) expectRefused(c.damage, c.message);

    // A drawing whose bytes are in the record needs no asset; a file exactly
    // at the size limit is allowed.
    expectAccepted("DELETE FROM vesk_backup_assets WHERE path LIKE '%rec1/drawing-a.bmp'");
    expectAccepted("INSERT INTO vesk_backup_assets VALUES('big',zeroblob(104857600))");
    expectAccepted("UPDATE vesk_backup_metadata SET format='1'");  // the INTEGER column makes it 1
}

// A data folder whose "media" was replaced by a link to "/" or to the folder
// above the data folder: a record naming a file outside, absolutely or with
// ".." steps, has it read by nothing - not the save, not the backup, not the
// digest.
TEST_F(BackupFile, AMediaFolderThatIsALinkIsReadByNoOne) {
    test::writeFile(dir / "secret.txt", "secret");
    const std::string secret = (dir / "secret.txt").string();
    fs::remove_all(live.media);
    for (const fs::path& to : {fs::path("/"), dir.path()}) {
        for (const std::string& stored : {secret, std::string("../../secret.txt")}) {
            SCOPED_TRACE(to.string() + " " + stored);
            fs::remove(live.media);
            fs::create_symlink(to, live.media);
            Inspection record = live.db->createInspection(std::nullopt);
            record.fields["drawing_path"] = stored;
            live.db->savePole(record);
            EXPECT_EQ(live.query("SELECT typeof(drawing_data) FROM inspections WHERE id=" + std::to_string(record.id)),
                      "null");
            expectBackupFails(target, "A referenced image/drawing file is missing or unreadable. Record " +
                                          std::to_string(record.id) + ", drawing.");
            EXPECT_THAT([&] { databaseDigest(*live.db); }, test::ThrowsWithText("Cannot read synchronization file."));
            live.db->deleteInspection(record.id, record.uuid);
        }
    }
}

// Files that would hold the check up for good: refused at once instead.
TEST(BackupCheck, NoFileHoldsTheCheckUp) {
    test::TempDir dir;
    const fs::path view = dir / "view.veskbackup";
    // 512 bytes: one page whose schema names the metadata table a view that
    // never answers.
    RawConnection(view).run(
        "PRAGMA page_size=512;CREATE VIEW vesk_backup_metadata(application,format,schema_version) AS "
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT 'ZUNO VESK / Quorvane',1,x FROM c "
        "WHERE x<0");
    ASSERT_EQ(fs::file_size(view), 512u);
    {
        ConnectionGuard connection = openBackupFile(view, true);
        test::Watchdog watchdog([&] { sqlite3_interrupt(connection.get()); });
        EXPECT_THAT([&] { validateBackup(connection.get()); },
                    test::ThrowsWithText("This is not a supported ZUNO VESK backup."));
        EXPECT_FALSE(watchdog.fired()) << "the check ran on and on";
    }

    // A FIFO chosen in the picker.
    const fs::path fifo = dir / "pipe.veskbackup";
    test::makeFifo(fifo);
    test::Watchdog watchdog(test::feedFifos({fifo}));
    EXPECT_THAT([&] { openBackupFile(fifo, true); }, test::ThrowsWithText("Cannot open backup"));
    EXPECT_FALSE(watchdog.fired()) << "the opening waited for a writer";
}

TEST_F(DamagedBackup, OlderLayoutsAreCheckedByTheirOwnRules) {
    const fs::path older = dir / "out" / "v15.veskbackup";
    live.db->backup(older, 15);
    target = older;
    expectAccepted("");
    // Version 13 names its designs invoice_design_versions; 10 and 11 had no
    // timesheet tables and 12 no invoice tables.
    expectAccepted(
        "ALTER TABLE invoice_designs RENAME TO invoice_design_versions;"
        "UPDATE vesk_backup_metadata SET schema_version=13; PRAGMA user_version=13");
    expectAccepted(
        "DROP TABLE invoice_runs; UPDATE vesk_backup_metadata SET schema_version=12; "
        "PRAGMA user_version=12");
    expectAccepted(
        "DROP TABLE timesheet_hours; DROP TABLE invoice_runs; UPDATE vesk_backup_metadata SET "
        "schema_version=11; PRAGMA user_version=11");
    expectRefused(
        "DROP TABLE timesheet_hours; UPDATE vesk_backup_metadata SET schema_version=12; "
        "PRAGMA user_version=12",
        "The backup is missing timesheet tables.");
    expectRefused("INSERT INTO inspection_photos VALUES(2,2,'image/png',zeroblob(104857601))",
                  "Backup contains an oversized photo.");
    expectRefused("DELETE FROM vesk_backup_assets WHERE path LIKE '%p2.png'",
                  "Backup is missing a referenced image/drawing.");
    // Pre-flat records keep drawing bytes nowhere but in the asset table.
    expectRefused("DELETE FROM vesk_backup_assets WHERE path LIKE '%rec1/drawing-a.bmp'",
                  "Backup is missing a referenced image/drawing.");
}

// A backup is one file, whole by its header: written from a live database
// with free pages and pages still in its write-ahead log, at every layout,
// its size is its header's page count times its page size, and it opens as a
// backup on its own.
TEST_F(BackupFile, AWrittenBackupIsAsLongAsItsHeaderSays) {
    test::addSampleRecords(live);
    live.run(
        "INSERT INTO inspections(uuid,created_local,customer,drawing_data) VALUES('{big}','t','Big',zeroblob(300000))");
    live.run("DELETE FROM inspections WHERE uuid='{big}'");
    ASSERT_NE(live.query("PRAGMA freelist_count"), "0");
    ASSERT_GT(fs::file_size(live.file.string() + "-wal"), 0u);
    for (const std::int32_t version : {17, 16, 15, 14}) {
        SCOPED_TRACE(version);
        live.db->backup(target, version);
        const std::string header = test::readFile(target).substr(0, 100);
        const auto number = [&](std::size_t offset, std::size_t bytes) {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(header[offset + i]);
            return value;
        };
        EXPECT_EQ(number(24, 4), number(92, 4)) << "the header's page count holds";
        EXPECT_EQ(fs::file_size(target), number(16, 2) * number(28, 4));
        EXPECT_EQ(test::folderEntries(target.parent_path()), std::vector<std::string>{"records.veskbackup"});
        ConnectionGuard connection = openBackupFile(target, true);
        EXPECT_NO_THROW(validateBackup(connection.get()));
    }
}

TEST_F(BackupFile, IsFlushedWholeBeforeItTakesItsNameAndTheFolderAfter) {
    test::addSampleRecords(live);
    test::writeFile(target, "an older backup");
    test::FailingWriter disk;
    live.db->backup(target, 17);
    const auto flushes = disk.flushes();
    ASSERT_EQ(flushes.size(), 2u) << "the finished file once, then its folder";
    EXPECT_EQ(flushes[0].kind, FlushTarget::File);
    EXPECT_EQ(flushes[0].target.parent_path(), target.parent_path());
    EXPECT_NE(flushes[0].target, target) << "flushed before it took the name";
    EXPECT_EQ(flushes[1], (test::FailingWriter::Flush{FlushTarget::Folder, target.parent_path()}));
}

TEST_F(BackupFile, AFullOrFailingDiskKeepsThePreviousBackupWholeAndLeavesNoTemporaryFile) {
    test::addSampleRecords(live);
    std::size_t total = 0;
    {
        test::FailingWriter disk;
        live.db->backup(dir / "measure.veskbackup", 17);
        total = disk.written();
    }
    fs::remove(dir / "measure.veskbackup");
    test::writeFile(target, "an older backup");
    const std::string liveBefore = live.query(kAllRecords);
    for (const int error : {ENOSPC, EIO}) {
        // While the records are copied, while the media are added, and at the last byte.
        for (const std::size_t capacity : {std::size_t{0}, std::size_t{20'000}, total / 2, total - 1}) {
            SCOPED_TRACE(testing::Message() << "errno " << error << ", " << capacity << " of " << total << " bytes");
            {
                test::FailingWriter disk(capacity, error);
                EXPECT_THAT([&] { live.db->backup(target, 17); }, test::ThrowsWithText(test::DiskFullSentence(error)));
                EXPECT_GE(disk.refused(), 1u);
            }
            EXPECT_EQ(test::readFile(target), "an older backup");
            EXPECT_EQ(test::folderEntries(target.parent_path()), std::vector<std::string>{"records.veskbackup"});
            EXPECT_EQ(live.query(kAllRecords), liveBefore);
        }
    }
    // With room again the backup is written.
    live.db->backup(target, 17);
    EXPECT_EQ(test::sqliteShell(target, "PRAGMA integrity_check"), "ok\n");
}

TEST_F(BackupFile, ReportsItsProgressAndAnAbandonedBackupLeavesTheOldOne) {
    test::addSampleRecords(live);
    test::ProgressReports reports;
    live.db->backup(target, 17, [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); });
    test::expectWholeProgress(reports, 4);
    if (HasFatalFailure()) return;

    test::writeFile(target, "an older backup");
    for (const std::size_t stopAt : {reports[1].first, reports[reports.size() - 2].first}) {
        SCOPED_TRACE(stopAt);
        expectBackupFails(target, "Stopped by the user.", 17, [&](std::size_t done, std::size_t) {
            if (done >= stopAt) throw std::runtime_error("Stopped by the user.");
        });
    }
}

TEST_F(BackupFile, ValidationReportsHowFarItHasRead) {
    test::addSampleRecords(live);
    test::ProgressReports reports;
    live.db->backup(target, 17, [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); });
    // The validation runs from 70 % to 95 % of the backup; the bar moves within it.
    const auto validating = std::count_if(reports.begin(), reports.end(),
                                          [](const auto& report) { return report.first > 700 && report.first < 950; });
    EXPECT_GE(validating, 3) << ::testing::PrintToString(reports);

    ConnectionGuard connection = openBackupFile(target, true);
    test::ProgressReports own;
    validateBackup(connection.get(), [&](std::size_t done, std::size_t total) { own.emplace_back(done, total); });
    test::expectWholeProgress(own, 3);
    EXPECT_THAT(
        [&] {
            validateBackup(connection.get(), [](std::size_t done, std::size_t) {
                if (done > 0) throw std::runtime_error("Stopped by the user.");
            });
        },
        test::ThrowsWithText("Stopped by the user."));
}

TEST_F(BackupFile, OlderSchemasHoldTheSameRecordsInTheirOwnLayout) {
    test::addSampleRecords(live);
    const std::string fields =
        "SELECT inspection_id||'|'||name||'|'||value FROM inspection_fields WHERE name IN "
        "('species','photo1','photo3','EDM') ORDER BY 1";
    const struct {
        std::int32_t version;
        const char* gps;
    } cases[] = {{14, "4|44.25|-123.5"}, {15, "4|44.25|-123.5|2024-06-10T18:00:00.000Z|3.5|1|9|0.9|1|2"}};
    for (const auto& c : cases) {
        const fs::path file = dir / "out" / ("v" + std::to_string(c.version) + ".veskbackup");
        live.db->backup(file, c.version);
        RawConnection backup(file);
        EXPECT_EQ(backup.query("PRAGMA user_version"), std::to_string(c.version));
        EXPECT_EQ(backup.query("SELECT schema_version FROM vesk_backup_metadata"), std::to_string(c.version));
        EXPECT_EQ(backup.query("SELECT count(*) FROM pragma_table_info('inspections')"), "18");
        EXPECT_EQ(backup.query("SELECT group_concat(inspection_id||':'||code) FROM inspection_construction"),
                  "4:A1,4:B2");
        EXPECT_EQ(backup.query("SELECT group_concat(inspection_id||':'||method) FROM inspection_methods"),
                  "4:Bore,4:Sound");
        EXPECT_EQ(backup.query("SELECT inspection_id,slot,mime,hex(data) FROM inspection_photos"),
                  "1|1|image/jpeg|FFD8FF0102");
        EXPECT_EQ(backup.query(fields), "1|photo1|" + live.mediaPath("shared.jpg") + "\n1|species|DF\n2|photo1|" +
                                            live.mediaPath("shared.jpg") + "\n4|photo3|\n4|species|WC");
        EXPECT_EQ(backup.query("SELECT * FROM gps_readings"), c.gps);
    }
    {
        const fs::path file = dir / "out" / "v16.veskbackup";
        live.db->backup(file, 16);
        RawConnection backup(file);
        EXPECT_EQ(backup.query("PRAGMA user_version"), "16");
        EXPECT_EQ(backup.query("SELECT count(*) FROM pragma_table_info('inspections') WHERE name='EDM'"), "0");
        EXPECT_EQ(backup.query("SELECT ext_text_3,latitude FROM inspections WHERE id=4"), "null|44.25");
    }
    for (std::int32_t version : {13, 17, 18}) {
        RawConnection scratch(dir / "scratch.sqlite3");
        EXPECT_THAT([&] { migrateArchive(scratch.get(), version); },
                    test::ThrowsWithText<std::invalid_argument>("Unsupported archive schema."));
    }
}

}  // namespace
}  // namespace pole
