// The number of Completed records the home screen shows: right after every
// path that changes it, and kept without scanning the table again after the
// writes the records code makes itself.

#include "RecordsFixture.h"

#include "Records/Sql.h"
#include "support/Messages.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

using namespace pole;
using namespace pole::test;
namespace fs = std::filesystem;

namespace {

// Rows stepped through in full table scans by the statements of a connection.
std::int64_t fullScanSteps(sqlite3* connection) {
    std::int64_t steps = 0;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(connection, nullptr); statement != nullptr;
         statement = sqlite3_next_stmt(connection, statement)) {
        steps += sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
    }
    return steps;
}

class CompletedCount : public RecordsFixture {
protected:
    // The count the home screen shows.
    std::size_t shown() { return db->recordPlace(0).completed; }
    // The count in the table, read by the test's own connection.
    std::size_t stored() {
        return static_cast<std::size_t>(check->number("SELECT count(*) FROM inspections WHERE status='Completed'"));
    }
    // The count shown, and whether showing it scanned the table.
    std::pair<std::size_t, bool> shownScanning() {
        const std::int64_t before = fullScanSteps(db->connection());
        const std::size_t count = shown();
        return {count, fullScanSteps(db->connection()) != before};
    }

    Inspection completed() {
        Inspection record = passingRecord(db->createInspection(std::nullopt));
        db->completeInspection(record);
        record.status = kStatusCompleted;
        return record;
    }
    Inspection draft() { return db->createInspection(std::nullopt); }
};

// Whatever a change did, the count shown is the stored one.
#define EXPECT_SHOWN_IS_STORED() EXPECT_EQ(shown(), stored())

TEST_F(CompletedCount, TheRecordWritesKeepTheCountWithoutScanningTheTable) {
    const Inspection first = completed();
    const Inspection second = completed();
    const Inspection third = draft();
    EXPECT_EQ(shown(), 2u);  // counted once, here

    Inspection failing = second;
    failing.header.jobNumber.clear();  // fails its checks
    Inspection passingDraft = passingRecord(third);

    const struct {
        const char* change;
        std::function<void()> make;
        std::size_t expected;
    } steps[] = {
        {"a new Draft", [&] { draft(); }, 2},
        {"a Draft saved", [&] { db->savePole(passingDraft); }, 2},
        {"a Completed record saved", [&] { db->savePole(first); }, 2},
        {"a Completed record saved failing its checks goes back to Draft", [&] { db->savePole(failing); }, 1},
        {"the same record saved again", [&] { db->savePole(failing); }, 1},
        {"a Draft completed", [&] { db->completeInspection(passingDraft); }, 2},
        {"a Completed record completed again", [&] { db->completeInspection(first); }, 2},
        {"the header saved", [&] { db->saveHeader(first); }, 2},
        {"a fix stored", [&] { db->setLocation(first.id, GpsReading{.latitude = 44.5, .longitude = -116.2}); }, 2},
        {"a photograph stored on a record failing its checks",
         [&] {
             db->completeInspection(passingRecord(failing));
             db->setPhoto(failing, 1, ImageData{"image/jpeg", {0xFF, 0xD8, 0xFF, 0x00}});
         },
         2},
        {"a photograph removed", [&] { db->removePhoto(failing, 1); }, 2},
        {"a Completed record deleted", [&] { EXPECT_TRUE(db->deleteInspection(first.id, first.uuid)); }, 1},
        {"a deletion whose uuid does not match", [&] { EXPECT_FALSE(db->deleteInspection(third.id, first.uuid)); }, 1},
        {"a Draft deleted",
         [&] {
             const Inspection other = draft();
             EXPECT_TRUE(db->deleteInspection(other.id, other.uuid));
         },
         1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        const auto [count, scanned] = shownScanning();
        EXPECT_EQ(count, step.expected);
        EXPECT_EQ(count, stored());
        EXPECT_FALSE(scanned);
    }
}

TEST_F(CompletedCount, ChangesTheRecordsCodeWasNotToldOfAreCountedAgain) {
    const Inspection first = completed();
    completed();
    const Inspection third = draft();
    EXPECT_EQ(shown(), 2u);

    const struct {
        const char* change;
        std::function<void()> make;
        std::size_t expected;
    } steps[] = {
        {"another connection completes a record",
         [&] { run("UPDATE inspections SET status='Completed' WHERE id=" + std::to_string(third.id)); }, 3},
        {"a statement on the records' own connection",
         [&] { exec(db->connection(), "UPDATE inspections SET status='Draft' WHERE id=" + std::to_string(first.id)); },
         2},
        {"a record write inside a transaction that is rolled back",
         [&] {
             exec(db->connection(), "BEGIN");
             db->completeInspection(passingRecord(db->loadInspection(first.id)));
             EXPECT_EQ(shown(), 3u) << "the transaction sees its own change";
             exec(db->connection(), "ROLLBACK");
         },
         2},
        {"a record write inside a transaction that commits",
         [&] {
             exec(db->connection(), "BEGIN");
             db->completeInspection(passingRecord(db->loadInspection(first.id)));
             exec(db->connection(), "COMMIT");
         },
         3},
        {"a write that fails and rolls back",
         [&] {
             Inspection gone = first;
             gone.id = 999;
             EXPECT_THAT([&] { db->completeInspection(gone); }, ThrowsWithText("Record no longer exists"));
         },
         3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        EXPECT_EQ(shown(), step.expected);
        EXPECT_SHOWN_IS_STORED();
    }
    // Once counted again, the count is kept.
    EXPECT_FALSE(shownScanning().second);
}

TEST_F(CompletedCount, ClearingEmptiesTheCountAndSyncClearingToo) {
    completed();
    completed();
    draft();
    EXPECT_EQ(shown(), 2u);
    db->clearAll();
    const auto [cleared, scanned] = shownScanning();
    EXPECT_EQ(cleared, 0u);
    EXPECT_FALSE(scanned);
    completed();
    EXPECT_EQ(shownScanning(), std::make_pair(std::size_t{1}, false));

    // Clearing after a change the count was not told of still leaves none.
    run("INSERT INTO inspections(uuid,created_local,customer,status) VALUES('x','2024-01-01T00:00:00.000','C',"
        "'Completed')");
    db->clearAll();
    EXPECT_EQ(shown(), 0u);

    completed();
    draft();
    EXPECT_EQ(shown(), 1u);
    const std::string digest = db->stageSyncBackup(dataFolder.path() / "upload.veskbackup");
    db->clearSynced(digest);
    EXPECT_EQ(shownScanning(), std::make_pair(std::size_t{0}, false));
    EXPECT_SHOWN_IS_STORED();
}

TEST_F(CompletedCount, RestoreBringsTheBackupsCount) {
    // A backup with three Completed records and a Draft.
    const fs::path backup = dataFolder.path() / "records.veskbackup";
    for (int i = 0; i < 3; ++i) completed();
    draft();
    db->backup(backup, 17);

    // A data folder with one Completed record, its count known, restored from it.
    TempDir otherFolder;
    Database other(otherFolder.path() / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
    other.completeInspection(passingRecord(other.createInspection(std::nullopt)));
    EXPECT_EQ(other.recordPlace(0).completed, 1u);
    other.restore(backup, otherFolder.path());
    EXPECT_EQ(other.recordPlace(0).completed, 3u);

    // And back to an empty one.
    db->clearAll();
    db->backup(backup, 17);
    other.restore(backup, otherFolder.path());
    EXPECT_EQ(other.recordPlace(0).completed, 0u);
}

}  // namespace
