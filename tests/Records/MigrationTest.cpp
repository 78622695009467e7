/*
 * Builds files in older schema versions from SQL fixtures, opens each with Database, whose
 * constructor migrates it, and reads the outcome back through a separate raw connection. A table
 * of queries states what the rows must hold, and a newly created file serves as the model for
 * tables and columns. Further tests cover when a snapshot is taken, what a failed or refused
 * migration leaves behind, and the order in which files reach the disk. Tests that go through
 * several fixtures empty the shared folder before each one, as the database has the same name
 * every time.
 */
#include "Records/Database.h"
#include "Records/Migrations.h"

#include "SqliteTestSupport.h"
#include "support/FailingWriter.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::RawConnection;

// The zone for turning stored UTC times into local ones. The created_local values expected in
// kRowCases hold for this zone, so changing it means working them out again.
constexpr const char* kEastern = "Eastern Standard Time";

// Column names of a table in column order, joined by ",".
std::string columnOrder(const RawConnection& db, const std::string& table) {
    // The inner query sorts by cid before group_concat joins the names, so the text shows the
    // order of the columns as well as their presence. The table name is pasted between quotes and
    // must not contain one itself.
    return db.query("SELECT group_concat(name) FROM (SELECT name FROM pragma_table_info('" + table +
                    "') ORDER BY cid)");
}

// Sorting by name makes the text independent of the order in which tables were created, so a
// migrated file and a new one can be compared as plain strings. Indexes are not listed, which is
// why the layout test looks for its index separately.
std::string tableNames(const RawConnection& db) {
    return db.query(
        "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
        "type='table' ORDER BY name)");
}

// Gives each test its own folder with the database under a fixed name. Snapshots are looked for in
// that same folder, so whatever an earlier fixture left there would be counted too.
class LegacyFile : public ::testing::Test {
protected:
    fs::path file() const { return dir_ / "inspections.sqlite3"; }

    // Builds the fixture and opens it as the application does.
    void migrate(std::string_view fixture, std::string_view extraSql = {}, bool snapshots = true) {
        test::buildFixture(file(), fixture, extraSql);
        // The Database is local to this method and is closed on return, so callers read the
        // finished file through a connection of their own.
        Database db(file(), "Ann Lee", kEastern, snapshots);
        EXPECT_EQ(db.integrityCheck(), "ok");
    }

    std::vector<fs::path> snapshots() const { return test::snapshotFiles(dir_.path()); }

    test::TempDir dir_;
};

// The layout of a new file, against which every migrated file is held.
struct NewFile {
    NewFile() {
        { Database db(dir / "inspections.sqlite3", "", kEastern, false); }
        // The block above has already closed the Database that created the file, so this
        // connection sees it complete.
        RawConnection db(dir / "inspections.sqlite3");
        tables = tableNames(db);
        inspectionColumns = columnOrder(db, "inspections");
    }
    test::TempDir dir;
    std::string tables;
    std::string inspectionColumns;
};

// The file is built on the first call and kept for later ones, so the loop over five fixtures
// creates it once. Callers get a reference to that shared object and can only read it.
const NewFile& newFile() {
    static const NewFile file;
    return file;
}

// One query on a migrated fixture with the text it must give. Columns are joined by "|" and rows
// by line breaks, and an SQL NULL reads "NULL" while empty text reads as nothing. Thus an empty
// image slot queried as mime and hex(data) gives "NULL|", because hex(NULL) is empty text.
struct RowCase {
    // Rows with the same fixture belong next to each other, because the test migrates again
    // whenever this value changes from one row to the next.
    const char* fixture;
    const char* what;
    // Must only read: the rows that follow with the same fixture query the same migrated file.
    const char* sql;
    const char* expected;
};

// What each legacy layout must read as after the migration.
const RowCase kRowCases[] = {
    // Version 1: seeds merged into the first release's lists, then copied into the code tables.
    {"v01.sql", "species codes keep their labels; missing seeds join in code order",
     "SELECT code||'='||label FROM pole_species ORDER BY rowid",
     "DF=Douglas Fir\nLP=LP\nSP=Southern Pine\nWC=Western Cedar"},
    {"v01.sql", "Historical/Unknown becomes X at the end of the list",
     "SELECT code||'='||label FROM preservative_codes ORDER BY rowid",
     "C=Creosote\nCCA=CCA\nP=Penta\nX=Historical/Unknown"},
    {"v01.sql", "sets of the seeds and customer-2",
     "SELECT id||':'||category||'/'||version FROM reference_sets ORDER BY id",
     "1:species/initial-1\n2:preservative/initial-1\n3:class/initial-1\n4:height/initial-1\n"
     "5:construction/initial-1\n6:construction/customer-2"},
    {"v01.sql", "class and height lists",
     "SELECT count(*) FROM pole_classes WHERE set_id=3 UNION ALL "
     "SELECT count(*) FROM pole_heights WHERE set_id=4",
     "16\n25"},
    {"v01.sql", "UTC times become local with milliseconds", "SELECT id,created_local FROM inspections ORDER BY id",
     "1|2023-06-30T18:30:00.250\n2|2023-07-01T08:00:00.000"},
    {"v01.sql", "record 1 fields",
     "SELECT species,preservative,original,clearance,boron,boron_count,superfume,construction_mode,"
     "construction_manual,construction_order,header_township FROM inspections WHERE id=1",
     "DF|X|42.5|22|NULL|2|1|manual|three-phase crossarm|NULL|12"},
    {"v01.sql", "media paths become fields; an empty path is dropped",
     "SELECT id,drawing_path,photo1,photo2,photo3 FROM inspections ORDER BY id",
     "1|/data/media/1/drawing-a.bmp|NULL|/data/media/1/photo-2.jpg|NULL\n2|NULL|NULL|NULL|NULL"},
    {"v01.sql", "a completed record loses its header fields; an existing original wins",
     "SELECT status,original,effective,header_township,boron,township,section FROM inspections "
     "WHERE id=2",
     "Completed|40|38.75|NULL|NULL|12|7"},
    {"v01.sql", "lists and renamed methods",
     "SELECT id,construction_codes,inspection_methods FROM inspections ORDER BY id",
     "1|A1, C5|Sound & Bore, Visual\n2|NULL|Excavate"},
    {"v01.sql", "position kept, quality columns gone",
     "SELECT latitude,longitude,GPSDateTimeUTC,GPSHorizontalAccuracy FROM inspections WHERE id=1",
     "44.5|-93.25|NULL|NULL"},
    {"v01.sql", "header columns untouched",
     "SELECT uuid,customer,inspector,pole_number,notes,job_number FROM inspections WHERE id=1",
     "{0A000000-0000-4000-8000-000000000001}|Delvaro Valley Electric Cooperative|Ann Lee|P-100|"
     "leaning|"},

    // Version 5: code tables already there; only the customer-2 changes apply.
    {"v05.sql", "code tables are not copied again", "SELECT code FROM pole_species ORDER BY rowid", "SP\nDF"},
    {"v05.sql", "preservative X", "SELECT code||'='||label FROM preservative_codes ORDER BY rowid",
     "C=C\nP=P\nX=Historical/Unknown"},
    {"v05.sql", "customer-2 codes",
     "SELECT r.id,count(*),min(c.rowid)=(SELECT min(rowid) FROM construction_codes WHERE code='A1' "
     "AND set_id=r.id) FROM construction_codes c JOIN reference_sets r ON r.id=c.set_id WHERE "
     "r.version='customer-2'",
     "4|27|1"},
    {"v05.sql", "record",
     "SELECT created_local,preservative,construction_mode,construction_order,construction_manual,"
     "inspection_methods,latitude,longitude FROM inspections",
     "2024-03-09T22:59:59.999|X|order|C5 then A1|NULL|Excavate, Sound & Bore|36.1|-119.9"},

    // Version 10: the cleanup.
    {"v10.sql", "local times", "SELECT id,created_local FROM inspections ORDER BY id",
     "1|2024-01-01T22:04:05.000\n2|2024-02-29T13:59:59.500\n3|2024-04-30T19:00:00.000"},
    {"v10.sql", "construction extra text by mode",
     "SELECT id,construction_mode,construction_manual,construction_order FROM inspections ORDER BY id",
     "1|manual|hand drawn|NULL\n2|NULL|NULL|A1 first\n3|manual|keep me|NULL"},
    {"v10.sql", "measurements in inches; existing fields win",
     "SELECT id,original,effective,decay_this,decay_last,reading1 FROM inspections ORDER BY id",
     "1|42.5|NULL|1.25|0|10.1\n2|41|42|NULL|NULL|NULL\n3|NULL|NULL|NULL|NULL|NULL"},
    {"v10.sql", "treatment flags stay only as 1 without a count",
     "SELECT id,boron,boron_count,superfume,superfume_count FROM inspections ORDER BY id",
     "1|1||NULL|NULL\n2|NULL|3|NULL|NULL\n3|NULL|NULL|NULL|2"},
    {"v10.sql", "header fields only on drafts",
     "SELECT id,header_section,section,job_number FROM inspections ORDER BY id",
     "1|14|14|J-10\n2|NULL|NULL|\n3|NULL|NULL|"},
    {"v10.sql", "media and GPS", "SELECT id,drawing_path,photo1,photo3,latitude,longitude FROM inspections ORDER BY id",
     "1|/data/media/1/drawing-a.bmp|/data/media/1/p1.jpg|/data/media/1/p3.png|45.0|-122.5\n"
     "2|NULL|NULL|NULL|NULL|NULL\n3|NULL|NULL|NULL|-12.5|130.25"},
    {"v10.sql", "lists", "SELECT id,construction_codes,inspection_methods FROM inspections ORDER BY id",
     "1|NULL|Visual\n2|A1, B1|NULL\n3|NULL|Sound & Bore"},
    {"v10.sql", "no second customer-2 set, no new codes",
     "SELECT count(*) FROM reference_sets UNION ALL SELECT count(*) FROM construction_codes", "2\n2"},

    // Version 15: flattening only.
    {"v15.sql", "fields and EDM as a whole number",
     "SELECT id,species,class,height,original,EDM,typeof(EDM),drawing_strokes,photo2 FROM inspections "
     "ORDER BY id",
     "1|DF|3|40|41.25|250|integer|1,2;3|/data/media/1/p2.png\n"
     "2|NULL|NULL|NULL|NULL|0|integer|NULL|NULL"},
    {"v15.sql", "codes joined by a comma and a blank",
     "SELECT construction_codes,inspection_methods FROM inspections WHERE id=1", "A1, B2|Sound & Bore, Visual"},
    {"v15.sql", "all GPS members",
     "SELECT latitude,longitude,GPSDateTimeUTC,GPSHorizontalAccuracy,GPSFixQuality,GPSSatellitesUsed,"
     "GPSHDOP,GPSPositionSource,GPSAccuracyMethod FROM inspections WHERE id=1",
     "45.10001|-93.19999|2024-06-01T09:16:02Z|4.25|2|9|0.9|1|2"},
    {"v15.sql", "photos by slot, drawing data not filled",
     "SELECT image_1_mime,hex(image_1_data),image_2_mime,hex(image_2_data),image_3_mime,"
     "hex(image_3_data),drawing_data FROM inspections WHERE id=1",
     "NULL||image/png|89504E470D0A1A0A|image/jpeg|FFD8FFE0|NULL"},
    {"v15.sql", "header columns",
     "SELECT created_local,status,customer,inspector,job_number,township,township_direction,"
     "range_number,range_direction,section,side,pole_number FROM inspections WHERE id=1",
     "2024-06-01T09:15:00.000|Completed|North Coop|Ann Lee|J-15|12|N|7|W|14|N|P-15"},
    {"v15.sql", "reference and timesheet rows kept",
     "SELECT (SELECT count(*) FROM cadastral_vertices)||' '||(SELECT group_concat(code) FROM "
     "pole_species)||' '||(SELECT group_concat(ending||'/'||employee_id||'/'||day||'/'||quarters) "
     "FROM timesheet_hours)||' '||(SELECT name FROM timesheet_employees)",
     "2 DF,WC 2024-06-01/1/1/32 Ann Lee"},

    // Version 16: only EDM.
    {"v16.sql", "EDM is NULL for every record", "SELECT id,EDM FROM inspections ORDER BY id", "7|NULL\n9|NULL"},
    {"v16.sql", "the rest unchanged",
     "SELECT species,construction_codes,inspection_methods,latitude,longitude,GPSFixQuality,"
     "image_1_mime,hex(image_1_data),ext_int_1,ext_float_2,ext_text_3,ext_bool_4 FROM inspections "
     "WHERE id=7",
     "WC|A1,C5|Visual|40.5|-104.25|4|image/jpeg|FFD8FFE1|-12|2.5|left side|1"},
};

TEST_F(LegacyFile, EveryLayoutReadsAsExpectedAfterMigration) {
    std::string migrated;
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.what);
        // The fixture is rebuilt only when its name differs from that of the previous row, so the
        // eleven v01.sql rows share one migration. The first row always migrates, as the name
        // starts out empty.
        if (migrated != c.fixture) {
            // Emptying the folder removes the previous database and any snapshot or side file next
            // to it, so the next fixture starts from nothing.
            fs::remove_all(dir_.path());
            fs::create_directory(dir_.path());
            migrate(c.fixture);
            migrated = c.fixture;
        }
        EXPECT_EQ(RawConnection(file()).query(c.sql), c.expected);
    }
}

TEST_F(LegacyFile, EveryLayoutEndsWithTheTablesAndColumnsOfANewFile) {
    for (const char* fixture : {"v01.sql", "v05.sql", "v10.sql", "v15.sql", "v16.sql"}) {
        SCOPED_TRACE(fixture);
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
        migrate(fixture);
        RawConnection db(file());
        EXPECT_EQ(db.query("PRAGMA user_version"), "17");
        EXPECT_EQ(db.query("PRAGMA foreign_key_check"), "");
        EXPECT_EQ(tableNames(db), newFile().tables);
        // The comparison covers column order too: a migration that adds the right columns in
        // another order than a new file has them fails here.
        EXPECT_EQ(columnOrder(db, "inspections"), newFile().inspectionColumns);
        EXPECT_EQ(db.query("SELECT count(*) FROM sqlite_master WHERE name='ix_inspections_pole'"), "1");
    }
}

TEST_F(LegacyFile, CleanupSnapshotHoldsTheUnmigratedFile) {
    struct Case {
        const char* fixture;
        // Runs on top of the fixture. The v05.sql case uses it to delete the rows of the dependent
        // tables first and the inspections last.
        const char* extraSql;
        bool snapshotsWanted;
        bool expectSnapshot;
    };
    const std::vector<Case> cases{
        {"v01.sql", "", true, true},
        {"v05.sql", "", true, true},
        {"v10.sql", "", true, true},
        {"v10.sql", "", false, false},
        {"v05.sql",
         "DELETE FROM gps_readings;DELETE FROM inspection_fields;DELETE FROM inspection_methods;"
         "DELETE FROM inspections;",
         true, false},
        {"v15.sql", "", true, false},
        {"v16.sql", "", true, false},
    };
    // The whole file name has to match, so a name with an ending such as "-journal" fails, as does
    // a GUID in lower case.
    const std::regex name(
        R"(inspections\.pre-cleanup-\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}\.sqlite3)");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.snapshotsWanted ? "" : " without snapshots") +
                     (*c.extraSql ? " without records" : ""));
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
        test::buildFixture(file(), c.fixture, c.extraSql);
        // The dump is taken before the Database opens the file, since opening migrates it.
        // Comparing SQL text means the snapshot must have the same schema and rows but may lay out
        // its pages differently.
        const std::string before = test::sqliteShell(file(), ".dump");
        { Database db(file(), "", kEastern, c.snapshotsWanted); }

        const std::vector<fs::path> found = snapshots();
        if (!c.expectSnapshot) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        // The test stops here on any other count, because the lines below use found[0].
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(std::regex_match(found[0].filename().string(), name)) << found[0];
        // Only the owner may read or write the copy, which holds the same records as the database
        // itself.
        EXPECT_EQ(test::permissionBits(found[0]), 0600u);
        EXPECT_EQ(test::sqliteShell(found[0], ".dump"), before);
        EXPECT_EQ(RawConnection(file()).query("PRAGMA user_version"), "17");
    }
}

TEST_F(LegacyFile, FailedMigrationLeavesTheFileAsItWasAndIsTriedAgain) {
    // An EDM text that is no whole number fails the column's check.
    test::buildFixture(file(), "v15.sql",
                       "UPDATE inspection_fields SET value='2.5 ft' WHERE name='EDM' AND inspection_id=2;");
    // The bytes are kept for comparison after the failure, which is stricter than comparing rows:
    // even a changed header or page would show.
    const std::string bytes = test::readFile(file());
    // The exception leaves the constructor, so no Database object exists afterwards.
    EXPECT_THAT([&] { Database db(file(), "", kEastern, true); },
                test::ThrowsWithText(testing::HasSubstr("CHECK constraint failed")));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files.
    EXPECT_TRUE(test::readFile(file()) == bytes) << "the file changed";
    // Changes could also sit in a write-ahead log while the main file stays the same, so the log
    // must be gone too.
    EXPECT_FALSE(fs::exists(file().string() + "-wal"));
    EXPECT_TRUE(snapshots().empty());

    // With a whole number in place of '2.5 ft' the same file must now migrate, which shows that
    // the failed attempt left nothing in the way. Record 1 keeps its 250 and record 2 reads 3.
    RawConnection(file()).run("UPDATE inspection_fields SET value='3' WHERE name='EDM' AND inspection_id=2");
    { Database db(file(), "", kEastern, true); }
    EXPECT_EQ(RawConnection(file()).query("SELECT EDM FROM inspections ORDER BY id"), "250\n3");
}

// Making the invoice designs' labels unique is the timesheet code's step (its
// own tests open version-13 files with it); without it such a file is refused
// before anything is written.
TEST_F(LegacyFile, Version13WithoutTheInvoiceDesignUpgradeIsRefusedUntouched) {
    test::buildFixture(file(), "v13.sql");
    const std::string bytes = test::readFile(file());
    // The refusal must come before the first write, so the bytes, the absence of a snapshot and
    // the version number are all checked after it.
    EXPECT_THAT([&] { Database db(file(), "", kEastern, true); },
                test::ThrowsWithText("Cannot upgrade the invoice designs of this database."));
    EXPECT_TRUE(test::readFile(file()) == bytes) << "the file changed";
    EXPECT_TRUE(snapshots().empty());
    EXPECT_EQ(RawConnection(file()).query("PRAGMA user_version"), "13");
}

// The cleanup snapshot of a version-10 file with records; the invoice
// snapshot of a version-13 file is taken by the same code.
TEST_F(LegacyFile, TheSnapshotIsOnDiskByNameBeforeTheMigrationCommits) {
    test::buildFixture(file(), "v10.sql");
    // Used here just for its record of flushes. It is created after the fixture is built and
    // before the Database opens, so that it is in place for the whole migration.
    test::FailingWriter disk;
    { Database db(file(), "", kEastern, true); }
    const std::vector<fs::path> found = snapshots();
    ASSERT_EQ(found.size(), 1u);
    const auto flushes = disk.flushes();
    // Gives the position of the first such flush, or the size of the list when there is none. A
    // missing flush therefore counts as later than every recorded one and fails the comparisons
    // below.
    const auto at = [&](FlushTarget kind, const fs::path& target) {
        return std::find(flushes.begin(), flushes.end(), test::FailingWriter::Flush{kind, target}) - flushes.begin();
    };
    // The migration may reach the disk through the main file or through its write-ahead log, so
    // the first flush of either counts as the live one.
    const auto live =
        std::find_if(flushes.begin(), flushes.end(),
                     [&](const test::FailingWriter::Flush& flush) {
                         return flush.target == file() || flush.target == fs::path(file().string() + "-wal");
                     }) -
        flushes.begin();
    // Without this check a migration that was never flushed would get the end position, and the
    // last comparison would pass without proving anything.
    ASSERT_LT(live, static_cast<std::ptrdiff_t>(flushes.size())) << "the migration is flushed";
    // The content must be on disk before the folder entry that names it, and both before the live
    // file changes. Positions 0, 1 and 2 for snapshot, folder and live file would pass; a folder
    // flush at 3 would not.
    EXPECT_LT(at(FlushTarget::File, found[0]), at(FlushTarget::Folder, dir_.path()));
    EXPECT_LT(at(FlushTarget::Folder, dir_.path()), live);
}

TEST(MigrationSteps, HasColumnComparesNamesExactly) {
    test::TempDir dir;
    RawConnection db(dir / "t.sqlite3");
    db.run("CREATE TABLE t(job_number TEXT, EDM INTEGER)");
    EXPECT_TRUE(hasColumn(db.get(), "t", "job_number"));
    EXPECT_TRUE(hasColumn(db.get(), "t", "EDM"));
    // SQLite itself ignores case in column names, so "edm" would work in a query; hasColumn must
    // still tell the two apart.
    EXPECT_FALSE(hasColumn(db.get(), "t", "edm"));
    EXPECT_FALSE(hasColumn(db.get(), "t", "job"));
    // A table that does not exist gives a plain false, not an exception.
    EXPECT_FALSE(hasColumn(db.get(), "missing", "job_number"));
}

TEST(MigrationSteps, DroppingTheFlatColumnsLeavesTheLegacyLayout) {
    test::TempDir dir;
    const fs::path file = dir / "inspections.sqlite3";
    { Database db(file, "", kEastern, false); }
    RawConnection db(file);
    dropInspectionColumns(db.get());
    // What remains must match in order as well as in name. EDM is among the columns already
    // dropped.
    EXPECT_EQ(columnOrder(db, "inspections"),
              "id,uuid,created_local,status,customer,inspector,weather,map_number,location,township,"
              "township_direction,range_number,range_direction,section,side,pole_number,notes,"
              "job_number");
    // Dropping a column that is no longer there throws, so a step run twice is noticed.
    EXPECT_THROW(dropInspectionColumn(db.get(), "EDM"), std::runtime_error);
}

}  // namespace
}  // namespace pole
