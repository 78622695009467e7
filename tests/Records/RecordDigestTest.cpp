/*
 * Checks the digest over the stored inspections and the two steps that rely on it: staging a
 * backup for upload and clearing the device afterwards. Each test starts from a data folder of its
 * own with four sample records, one of them adjusted to hold awkward numbers. Staging returns the
 * digest of the records it wrote, and clearing takes that digest back and refuses if the records
 * or their media no longer match it. A separate Python script recomputes the digest from the same
 * database file, so the expected values do not come from the code under test.
 */
#include "Records/RecordDigest.h"

#include "Records/Backup.h"

#include "BackupFixture.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::DataFolder;
using test::RawConnection;

// The refusal expected from clearSynced whenever the digest passed in is not that of the current
// records.
constexpr const char* kChanged = "Records changed during sync. Nothing on the device was cleared; upload again.";

// The digest as an implementation of the test's own computes it from the rows.
std::string independentDigest(const fs::path& database) {
    // The system's interpreter, not a version manager's shim that starts a
    // chain of shell scripts for every call.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // Both paths are wrapped in single quotes for the shell, so spaces in them do no harm, but
    // neither may contain a single quote itself.
    const std::string command =
        python + " '" + test::testDataPath("Records/tools/record_digest.py").string() + "' '" + database.string() + "'";
    // popen starts a shell, which usually succeeds even if the interpreter is missing. That
    // failure shows up only in the exit status read below.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run python3");
    std::string out;
    std::array<char, 256> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // pclose returns a wait status, not an exit code: -1 means the wait itself failed, and
    // WEXITSTATUS has a meaning only once WIFEXITED holds. Without this check a crashed script
    // would pass off partial output as a digest.
    const int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + command);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // With the trailing newlines gone the text compares directly with the string from
    // databaseDigest.
    return out;
}

// The folder is declared before the database that lives in it, because members are built in that
// order and destroyed in reverse: live needs dir for its path and goes away first.
class RecordDigest : public ::testing::Test {
protected:
    test::TempDir dir;
    DataFolder live{dir / "data"};

    RecordDigest() {
        test::addSampleRecords(live);
        // Doubles that need 17 digits or an exponent, a negative number.
        live.run(
            "UPDATE inspections SET ext_float_1=0.1,ext_float_3=1e-05,ext_float_5=1e17,ext_int_2=-12,"
            "ext_bool_1=0 WHERE id=4");
    }

    // Computes the digest anew at each call, so a test sees the effect of changes made to rows or
    // media files in between.
    std::string digest() const { return databaseDigest(*live.db); }
};

// Compares the digest with the independent one for filled and empty databases, and shows that the
// order of insertion does not count. The 64 characters are the hexadecimal form of a SHA-256
// value.
TEST_F(RecordDigest, AgreesWithAnIndependentImplementation) {
    const std::string value = digest();
    EXPECT_EQ(value.size(), 64u);
    EXPECT_EQ(value, independentDigest(live.file));

    // An empty database has the digest of no bytes at all.
    DataFolder empty{dir / "empty"};
    EXPECT_EQ(databaseDigest(*empty.db), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(independentDigest(empty.file), databaseDigest(*empty.db));

    // The same records inserted the other way round.
    live.run(
        "CREATE TEMP TABLE copied AS SELECT * FROM inspections; DELETE FROM inspections;"
        "INSERT INTO inspections SELECT * FROM copied ORDER BY id DESC;");
    // SELECT * carries the ids over, so nothing but the order of insertion differs from the state
    // digested first.
    EXPECT_EQ(digest(), value);
}

TEST_F(RecordDigest, AnyChangeToARecordOrItsMediaChangesIt) {
    std::string before = digest();
    // A drawing stored in the record counts by its bytes, not by its file.
    test::writeFile(live.media / "rec1/drawing-a.bmp", "BM-other");
    // Record 1 has its drawing bytes in the database, so its file is not consulted. The second
    // case below shows the opposite for record 2, which has no stored bytes.
    EXPECT_EQ(digest(), before);

    // The cases run in this order on one database and their changes add up, so a new case must
    // differ from the state left by those before it. NULL and empty text are distinct to the
    // digest: setting the empty photo3 of record 4 to NULL has to change it.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"one byte of a photo file",
         [&] { test::writeFile(live.media / "rec1/p2.png", "\x89PNG\r\n\x1a\n-photo-twO"); }},
        {"the drawing file of a record without stored bytes",
         [&] { test::writeFile(live.media / "rec2/drawing-a.bmp", "BM-twO"); }},
        {"one byte of stored drawing bytes",
         [&] { live.run("UPDATE inspections SET drawing_data=X'424d2d74687265' WHERE id=3"); }},
        {"one byte of a stored photo",
         [&] { live.run("UPDATE inspections SET image_1_data=X'ffd8ff0103' WHERE id=1"); }},
        {"a stored photo's type", [&] { live.run("UPDATE inspections SET image_1_mime='image/png' WHERE id=1"); }},
        {"a field", [&] { live.run("UPDATE inspections SET species='LP' WHERE id=4"); }},
        {"a field coming into the map", [&] { live.run("UPDATE inspections SET vintage='1970' WHERE id=4"); }},
        {"an empty photo path leaving the map", [&] { live.run("UPDATE inspections SET photo3=NULL WHERE id=4"); }},
        {"a list element", [&] { live.run("UPDATE inspections SET construction_codes='A1,B3' WHERE id=4"); }},
        {"a method", [&] { live.run("UPDATE inspections SET inspection_methods='Bore' WHERE id=4"); }},
        {"a custom decimal", [&] { live.run("UPDATE inspections SET ext_float_1=0.2 WHERE id=4"); }},
        {"a custom text", [&] { live.run("UPDATE inspections SET ext_text_3=NULL WHERE id=4"); }},
        {"a custom yes/no", [&] { live.run("UPDATE inspections SET ext_bool_4=0 WHERE id=4"); }},
        {"a GPS member", [&] { live.run("UPDATE inspections SET GPSSatellitesUsed=10 WHERE id=4"); }},
        {"the header", [&] { live.run("UPDATE inspections SET section=35 WHERE id=4"); }},
        {"the status", [&] { live.run("UPDATE inspections SET status='Completed' WHERE id=1"); }},
        {"a new record",
         [&] { live.run("INSERT INTO inspections(uuid,created_local,customer) VALUES('{n}','t','c')"); }},
    };
    for (const auto& c : changes) {
        c.change();
        const std::string after = digest();
        // The comparison is with the state just before this change, not with the first one, so
        // every case has to alter the digest by itself.
        EXPECT_NE(after, before) << c.what;
        EXPECT_EQ(after, independentDigest(live.file)) << c.what;
        before = after;
    }
}

// A path that cannot be read must raise an error in both the digest and the staging. Skipping the
// file would give a digest that hides a missing photo.
TEST_F(RecordDigest, MediaFileThatCannotBeReadStopsIt) {
    const fs::path outside = dir / "outside.jpg";
    test::writeFile(outside, "\xff\xd8\xff-outside");
    fs::create_symlink(outside, live.media / "link.jpg");
    // The first four do not lead to a regular file inside the media folder: a missing file, a file
    // outside, a link leading out and a folder. The last holds the byte 0xFF, which never occurs
    // in UTF-8, and is reported with a message of its own.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {live.mediaPath("gone.jpg"), "Cannot read synchronization file."},
        {outside.string(), "Cannot read synchronization file."},
        {live.mediaPath("link.jpg"), "Cannot read synchronization file."},
        {live.mediaPath("rec1"), "Cannot read synchronization file."},
        {live.mediaPath("bad-\xff.jpg"), "Invalid UTF-8."},
    };
    for (const auto& c : cases) {
        // Each turn overwrites the same column, so there is just one bad path in the database at a
        // time.
        live.run("UPDATE inspections SET photo3='" + c.path + "' WHERE id=4");
        EXPECT_THAT([&] { digest(); }, test::ThrowsWithText(c.message));
        EXPECT_THAT([&] { live.db->stageSyncBackup(dir / "stage.veskbackup"); }, test::ThrowsWithText(c.message));
        // After a failed staging nothing may be left at the target that could be taken for a
        // complete backup.
        EXPECT_FALSE(fs::exists(dir / "stage.veskbackup"));
    }
}

TEST_F(RecordDigest, StagingWritesTheBackupOfExactlyTheDigestedRecords) {
    const fs::path staged = dir / "sync-staging" / "upload.veskbackup";
    fs::create_directories(staged.parent_path());
    const std::string value = live.db->stageSyncBackup(staged);
    EXPECT_EQ(value, digest());
    {
        // The inner scope lets go of the backup before its folder is listed below, since SQLite
        // can keep side files next to a database while it is open.
        ConnectionGuard backup = openBackupFile(staged, true);
        validateBackup(backup.get());
    }
    EXPECT_EQ(test::sqliteShell(staged, "SELECT count(*) FROM inspections"), "4\n");
    // The backup must stand alone in its folder, without temporary or journal files beside it.
    EXPECT_EQ(test::folderEntries(staged.parent_path()), std::vector<std::string>{"upload.veskbackup"});

    EXPECT_THAT([&] { live.db->stageSyncBackup(live.file); },
                test::ThrowsWithText("Choose a backup filename different from the live database."));
    // The failed staging left no transaction open: a write goes through.
    live.db->clearAll();
    EXPECT_EQ(live.query("SELECT count(*) FROM inspections"), "0");
}

TEST_F(RecordDigest, ClearingRefusesOnceAnythingChanged) {
    const std::string staged = live.db->stageSyncBackup(dir / "upload.veskbackup");
    // No row is touched here. Changed bytes in a media file are enough to make the staged digest
    // stale.
    test::writeFile(live.media / "shared.jpg", "\xff\xd8\xff-edited");
    // Listed after the edit, so the comparison below shows that neither refusal removed a file.
    const auto files = test::folderEntries(live.media);
    EXPECT_THAT([&] { live.db->clearSynced(staged); }, test::ThrowsWithText(kChanged));
    EXPECT_THAT([&] { live.db->clearSynced(""); }, test::ThrowsWithText(kChanged));
    EXPECT_EQ(live.query("SELECT count(*) FROM inspections"), "4");
    EXPECT_EQ(test::folderEntries(live.media), files);
    EXPECT_TRUE(fs::exists(live.media / "rec1/p2.png"));
}

TEST_F(RecordDigest, ClearingDeletesTheRecordsAndOnlyTheirFilesInsideTheMediaFolder) {
    // Drawings stored in the record need no file for the digest, so a record
    // may name anything as its drawing path: a file outside, a link leading
    // out, a folder.
    const fs::path outside = dir / "outside";
    test::writeFile(outside / "keep.bmp", "keep");
    test::writeFile(outside / "linked.bmp", "linked");
    fs::create_symlink(outside / "linked.bmp", live.media / "link.bmp");
    test::writeFile(live.media / "unrelated.jpg", "not named by any record");
    test::writeFile(live.media / "relative.jpg", "\xff\xd8\xff named relative to the media folder");
    // The photo path of record 4 is resolved against the media folder. The last of the four new
    // records starts inside that folder and climbs out of it with "..", which a mere comparison of
    // path prefixes would let through.
    live.run(
        "UPDATE inspections SET photo3='relative.jpg' WHERE id=4;"
        "CREATE TABLE sync_receipts(id INTEGER PRIMARY KEY); INSERT INTO sync_receipts VALUES(1);"
        "INSERT INTO inspections(uuid,created_local,customer,drawing_path,drawing_data) VALUES"
        "('{5}','t','c','" +
        (outside / "keep.bmp").string() +
        "',X'00'),"
        "('{6}','t','c','" +
        live.mediaPath("link.bmp") +
        "',X'00'),"
        "('{7}','t','c','" +
        live.mediaPath("rec1") +
        "',X'00'),"
        "('{8}','t','c','" +
        live.mediaPath("../outside/keep.bmp") + "',X'00');");
    // Staging has to come after all the changes above, or clearSynced would refuse the digest.
    const std::string staged = live.db->stageSyncBackup(dir / "upload.veskbackup");
    live.db->clearSynced(staged);

    EXPECT_EQ(live.query("SELECT count(*) FROM inspections"), "0");
    EXPECT_EQ(live.query("SELECT count(*) FROM sync_receipts"), "0");
    EXPECT_EQ(live.query("SELECT count(*) FROM timesheet_employees"), "1") << "timesheets stay";
    EXPECT_EQ(live.query("SELECT count(*) FROM invoice_designs"), "1") << "invoice designs stay";
    EXPECT_NE(live.query("SELECT count(*) FROM pole_species"), "0") << "reference data stays";
    // Gone are the files that records named, relative.jpg among them. The link, the emptied
    // folders and the file no record names remain.
    EXPECT_EQ(test::folderEntries(live.media), (std::vector<std::string>{"link.bmp", "rec1", "rec2", "unrelated.jpg"}));
    EXPECT_TRUE(test::folderEntries(live.media / "rec1").empty());
    EXPECT_TRUE(test::folderEntries(live.media / "rec2").empty());
    EXPECT_EQ(test::readFile(outside / "keep.bmp"), "keep");
    EXPECT_EQ(test::readFile(outside / "linked.bmp"), "linked");
    // Timesheets, invoice designs and species are still stored here, so the digest of empty input
    // also shows that it covers none of them.
    EXPECT_EQ(databaseDigest(*live.db), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(RecordDigest, ClearingStopsBeforeAnythingGoesWhenAPathIsNotUtf8) {
    // The stored drawing bytes let staging succeed, because the digest does not look at the path
    // then. The bad path is first met when clearing works out which files to delete.
    live.run("INSERT INTO inspections(uuid,created_local,customer,drawing_path,drawing_data) VALUES('{5}','t','c','" +
             live.mediaPath("bad-\xff.bmp") + "',X'00')");
    const std::string staged = live.db->stageSyncBackup(dir / "upload.veskbackup");
    EXPECT_THAT([&] { live.db->clearSynced(staged); }, test::ThrowsWithText("Invalid UTF-8."));
    // Four sample records and the one added above: the failure must leave both rows and files as
    // they were.
    EXPECT_EQ(live.query("SELECT count(*) FROM inspections"), "5");
    EXPECT_TRUE(fs::exists(live.media / "shared.jpg"));
}

// Unlike clearSynced, clearAll asks for no digest and leaves the media folder alone.
TEST_F(RecordDigest, ClearAllEmptiesOnlyTheRecords) {
    live.db->clearAll();
    EXPECT_EQ(live.query("SELECT count(*) FROM inspections"), "0");
    // A fresh database has no such table, and clearAll must neither need it nor create it.
    EXPECT_EQ(live.query("SELECT count(*) FROM sqlite_master WHERE name='sync_receipts'"), "0");
    EXPECT_EQ(live.query("SELECT count(*) FROM timesheet_hours"), "1");
    EXPECT_TRUE(fs::exists(live.media / "shared.jpg")) << "media files are the caller's";
}

}  // namespace
}  // namespace pole
