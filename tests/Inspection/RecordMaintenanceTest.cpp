/*
 * Tests for copying and recognizing a pole's identification values, naming a record for its
 * deletion, deleting one record, and clearing the whole store with its media folder. The first
 * tests work on Inspection values in memory. Those of the RecordMaintenance fixture put rows in a
 * database with stored(), run a deletion, then compare the returned outcome with the rows and
 * files that remain. Deleting one record touches its row alone, while clearing takes the rows and
 * the media folder. Clearing checks the folder before the rows go and removes it only after they
 * have gone.
 */
#include "Inspection/RecordMaintenance.h"

#include "Records/RecordsFixture.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

using namespace pole;
namespace fs = std::filesystem;

namespace {

// Fills the eight identification values: the pole number, the location and six entries of fields.
// Tests take a value away or add others to see where the set ends.
Inspection identified() {
    Inspection record;
    record.poleNumber = "P-17";
    record.header.location = "Cedar Rd";
    record.fields = {{"vintage", "1978"}, {"preservative", "PENTA"}, {"original", "40"}, {"species", "SP"},
                     {"class", "4"},      {"height", "40"}};
    return record;
}

TEST(CopyIdentificationFields, CopiesTheEightValuesAndNothingElse) {
    Inspection source = identified();
    // The target below holds class 2. If the copy skipped keys the source lacks, that old class
    // would stay beside the new pole's values.
    source.fields.erase("class");
    // Disposition, map number and notes are filled differently on both sides, so a copy that
    // reached beyond the eight values would show in the target.
    source.fields["disposition"] = "REJECT";
    source.header.mapNumber = "M-9";
    source.notes = "from the source";

    Inspection target;
    target.id = 12;
    target.header.mapNumber = "M-1";
    target.header.jobNumber = "J-4";
    target.notes = "kept";
    target.fields = {{"class", "2"}, {"disposition", "OK"}, {"drawing_strokes", "35|512,512 ;"}};
    copyIdentificationFields(target, source);

    EXPECT_EQ(target.poleNumber, "P-17");
    EXPECT_EQ(target.header.location, "Cedar Rd");
    for (const char* key : {"vintage", "preservative", "original", "species", "height"}) {
        EXPECT_EQ(target.fields[key], source.fields[key]) << key;
    }
    ASSERT_EQ(target.fields.count("class"), 1u);  // absent in the source: present and empty
    EXPECT_EQ(target.fields["class"], "");
    EXPECT_EQ(target.id, 12);
    EXPECT_EQ(target.header.mapNumber, "M-1");
    EXPECT_EQ(target.header.jobNumber, "J-4");
    EXPECT_EQ(target.notes, "kept");
    EXPECT_EQ(target.fields["disposition"], "OK");
    EXPECT_EQ(target.fields["drawing_strokes"], "35|512,512 ;");
}

TEST(HasIdentificationFields, AnyOneOfTheEightValuesAsksFirst) {
    EXPECT_FALSE(hasIdentificationFields(Inspection{}));
    Inspection blanks;
    // A key that is present with an empty value counts as no value. The filled entries here,
    // disposition, effective and the map number, are not among the eight.
    blanks.fields = {{"vintage", ""}, {"class", ""}, {"disposition", "REJECT"}, {"effective", "30"}};
    blanks.header.mapNumber = "M-1";
    EXPECT_FALSE(hasIdentificationFields(blanks));

    const Inspection full = identified();
    EXPECT_TRUE(hasIdentificationFields(full));
    Inspection locationOnly;
    locationOnly.header.location = "Cedar Rd";
    EXPECT_TRUE(hasIdentificationFields(locationOnly));
    Inspection poleOnly;
    poleOnly.poleNumber = "7";
    EXPECT_TRUE(hasIdentificationFields(poleOnly));
    // A fresh record holds one field at a time, so no other value can give the answer for it.
    for (const auto& [key, value] : full.fields) {
        Inspection one;
        one.fields[key] = value;
        EXPECT_TRUE(hasIdentificationFields(one)) << key;
    }
}

// The record number stands in only when the pole number is empty.
TEST(DeleteRecordName, PoleNumberOrRecordNumber) {
    EXPECT_EQ(deleteRecordName("P-17", 4), "P-17");
    EXPECT_EQ(deleteRecordName("", 4), "record #4");
}

class RecordMaintenance : public test::RecordsFixture {
protected:
    // The status is changed by SQL, which the record in memory does not see. Loading the row again
    // returns what the table now holds.
    Inspection stored(bool completed) {
        Inspection record = db->createInspection(std::nullopt);
        if (completed) run(fmt::format("UPDATE inspections SET status='Completed' WHERE id={}", record.id));
        return db->loadInspection(record.id);
    }
    // A query that yields no value gives "?", which matches no expected count, so the comparison
    // fails instead of an empty optional being read.
    std::string count() { return value("SELECT count(*) FROM inspections").value_or("?"); }
};

// The replacement is sought in a fixed order: the newest Draft, then the record named by the last
// argument, then a new record that has no row yet.
TEST_F(RecordMaintenance, DeletingTheCurrentRecordPicksTheNextCurrentRecord) {
    // The newest Draft comes first.
    {
        // If the four rows got ids 1 to 4, deleting 3 must return 2: not 1, the older Draft, and
        // not 4, although 4 is passed as the list's next record.
        const Inspection olderDraft = stored(false);
        const Inspection newerDraft = stored(false);
        const Inspection current = stored(true);
        const Inspection shown = stored(true);
        const RecordDeletion result = deleteInspectionRecord(*db, current.id, current.uuid, current.id, shown.id);
        EXPECT_TRUE(result.deleted);
        ASSERT_TRUE(result.replacement);
        EXPECT_EQ(result.replacement->id, newerDraft.id);
        (void)olderDraft;
        // Without this the Drafts of this block would still be there and win in the next one.
        run("DELETE FROM inspections");
    }
    // No Draft: the record the list shows next.
    {
        // The deleted record is itself the only Draft here, so none is left once its row has gone
        // and the choice falls to the shown record.
        const Inspection current = stored(false);
        const Inspection shown = stored(true);
        const RecordDeletion result = deleteInspectionRecord(*db, current.id, current.uuid, current.id, shown.id);
        ASSERT_TRUE(result.replacement);
        EXPECT_EQ(result.replacement->id, shown.id);
        EXPECT_EQ(result.replacement->uuid, shown.uuid);
        run("DELETE FROM inspections");
    }
    // The only record: a fresh unsaved Draft.
    {
        const Inspection current = stored(false);
        const RecordDeletion result = deleteInspectionRecord(*db, current.id, current.uuid, current.id, std::nullopt);
        EXPECT_TRUE(result.deleted);
        ASSERT_TRUE(result.replacement);
        // Id 0 together with an empty table shows that the new Draft was not stored.
        EXPECT_EQ(result.replacement->id, 0);
        EXPECT_EQ(result.replacement->status, kStatusDraft);
        EXPECT_EQ(count(), "0");
    }
}

TEST_F(RecordMaintenance, DeletingAnotherRecordLeavesTheCurrentOneAndAStaleUuidDeletesNothing) {
    const Inspection current = stored(false);
    const Inspection other = stored(true);
    // The id names an existing row but the uuid does not match it. Both must match, so a reference
    // to a row that has since been replaced cannot delete its successor.
    RecordDeletion result =
        deleteInspectionRecord(*db, other.id, "{00000000-0000-0000-0000-000000000000}", current.id, {});
    EXPECT_FALSE(result.deleted);
    EXPECT_FALSE(result.replacement);
    EXPECT_EQ(count(), "2");

    fs::create_directories(media() / std::to_string(other.id));
    // The current record stays, so the caller needs no replacement and gets none, even though a
    // next record is passed.
    result = deleteInspectionRecord(*db, other.id, other.uuid, current.id, current.id);
    EXPECT_TRUE(result.deleted);
    EXPECT_FALSE(result.replacement);
    EXPECT_EQ(count(), "1");
    EXPECT_TRUE(fs::exists(media() / std::to_string(other.id)));  // only the row goes
}

TEST_F(RecordMaintenance, ClearAllDeletesRecordsAndTheMediaFolder) {
    stored(false);
    stored(true);
    test::writeFile(media() / "1" / "drawing-a.bmp", "BM");
    // The nested folder shows that the removal goes deeper than one level.
    test::writeFile(media() / "2" / "nested" / "photo.jpg", "x");
    const ClearAllOutcome outcome = clearAllInspections(*db, dataFolder.path());
    EXPECT_TRUE(outcome.cleared);
    EXPECT_EQ(outcome.status, "All inspection records, drawings, and photographs cleared.");
    EXPECT_EQ(outcome.reportTitle, "");
    EXPECT_EQ(count(), "0");
    EXPECT_FALSE(fs::exists(media()));
    // The database file lies next to the media folder and must outlast the clearing, which empties
    // the table and leaves the file in place.
    EXPECT_TRUE(fs::exists(dataFolder / "inspections.sqlite3"));

    // Again, with no media folder at all.
    const ClearAllOutcome again = clearAllInspections(*db, dataFolder.path());
    // A missing media folder is no error: clearing a store that is already empty reports the same
    // success.
    EXPECT_TRUE(again.cleared);
    EXPECT_EQ(again.status, "All inspection records, drawings, and photographs cleared.");
}

TEST_F(RecordMaintenance, ARedirectedMediaFolderIsRefusedBeforeAnythingIsDeleted) {
    stored(false);
    test::TempDir elsewhere;
    test::writeFile(elsewhere / "precious.jpg", "keep me");
    // This target lies inside the data folder, so testing only whether the resolved path stays
    // within that folder would let it through. The link itself is the ground for refusal.
    fs::create_directory(dataFolder / "media-real");
    const struct {
        const char* name;
        fs::path target;
    } links[] = {{"outside the data folder", elsewhere.path()}, {"inside the data folder", dataFolder / "media-real"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        // In the second round this removes the first round's link and not the folder it points to.
        // The name must be free before a new link can be made.
        fs::remove(media());
        fs::create_directory_symlink(link.target, media());
        bool deleted = false;
        // The deletion of the rows is passed in as a callable. The flag staying false proves that
        // the folder is checked before the callable runs.
        EXPECT_THAT([&] { clearMediaDirectory([&] { deleted = true; }, dataFolder.path()); },
                    test::ThrowsWithText("Clear refused: media directory is redirected outside its managed location."));
        EXPECT_FALSE(deleted);

        // The same refusal comes back here as an outcome, not an exception. The report has the
        // bare text and the status puts "Clear failed: " before it.
        const ClearAllOutcome outcome = clearAllInspections(*db, dataFolder.path());
        EXPECT_FALSE(outcome.cleared);
        EXPECT_EQ(outcome.status,
                  "Clear failed: Clear refused: media directory is redirected outside its managed location.");
        EXPECT_EQ(outcome.reportTitle, "Clear failed");
        EXPECT_EQ(outcome.reportText, "Clear refused: media directory is redirected outside its managed location.");
        EXPECT_EQ(count(), "1");
        EXPECT_TRUE(fs::is_symlink(media()));
        EXPECT_EQ(test::readFile(elsewhere / "precious.jpg"), "keep me");
    }
}

TEST_F(RecordMaintenance, ADatabaseFailureIsAClearFailureAndKeepsTheMedia) {
    test::writeFile(media() / "1" / "drawing-a.bmp", "BM");
    // This overload takes the row deletion as a callable, so a lambda that throws plays the locked
    // database. The media folder is removed only after the callable returns, so records that could
    // not be deleted keep their files.
    const ClearAllOutcome outcome =
        clearAllInspections([] { throw std::runtime_error("database is locked"); }, dataFolder.path());
    EXPECT_FALSE(outcome.cleared);
    EXPECT_EQ(outcome.status, "Clear failed: database is locked");
    EXPECT_EQ(outcome.reportTitle, "Clear failed");
    EXPECT_TRUE(fs::exists(media() / "1" / "drawing-a.bmp"));
}

}  // namespace
