#include "Core/Hash.h"
#include "Records/Database.h"

#include "SqliteTestSupport.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::RawConnection;

constexpr const char* kEastern = "Eastern Standard Time";

std::string tableRows(const RawConnection& db, const std::string& table) {
    return db.query("SELECT set_id||':'||code||'='||label FROM " + table + " ORDER BY rowid");
}

TEST(DatabaseOpen, NewFileHasExactlySchema17AndItsSeeds) {
    test::TempDir dir;
    const fs::path file = dir / "data" / "records" / "inspections.sqlite3";
    {
        Database db(file, "Ann Lee", kEastern, true);
        EXPECT_EQ(db.integrityCheck(), "ok");
        EXPECT_EQ(db.path(), fs::canonical(file));
        // Private to the user, side files included.
        EXPECT_EQ(test::permissionBits(dir / "data"), 0700u);
        EXPECT_EQ(test::permissionBits(dir / "data" / "records"), 0700u);
        EXPECT_EQ(test::permissionBits(file), 0600u);
        EXPECT_EQ(test::permissionBits(fs::path(file.string() + "-wal")), 0600u);
        EXPECT_EQ(test::permissionBits(fs::path(file.string() + "-shm")), 0600u);
    }
    EXPECT_EQ(test::sqliteShell(file, ".schema"), test::readFile(test::testDataPath("Records/fixtures/schema17.sql")));
    EXPECT_EQ(test::folderEntries(file.parent_path()), std::vector<std::string>{"inspections.sqlite3"})
        << "no snapshot of a new file";

    RawConnection db(file);
    EXPECT_EQ(db.query("PRAGMA user_version"), "17");
    EXPECT_EQ(db.query("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.query("PRAGMA foreign_key_check"), "");
    EXPECT_EQ(db.query("PRAGMA journal_mode"), "wal");
    const std::string initial =
        "Customer supplied initial choices; not a dimensional standards certification|Provisional";
    EXPECT_EQ(db.query("SELECT * FROM reference_sets ORDER BY rowid"),
              "1|species|initial-1|" + initial + "\n2|preservative|initial-1|" + initial + "\n3|class|initial-1|" +
                  initial + "\n4|height|initial-1|" + initial + "\n5|construction|initial-1|" + initial +
                  "\n6|construction|customer-2|Customer requested A1-A9, B1-B9, C1-C9; meanings not "
                  "standards verified|Provisional");
    EXPECT_EQ(tableRows(db, "pole_species"), "1:DF=DF\n1:LP=LP\n1:SP=SP\n1:WC=WC");
    EXPECT_EQ(tableRows(db, "preservative_codes"), "2:C=C\n2:CCA=CCA\n2:P=P\n2:X=Historical/Unknown");
    EXPECT_EQ(db.query("SELECT group_concat(code,' ') FROM (SELECT code FROM pole_classes WHERE "
                       "set_id=3 AND label=code ORDER BY rowid)"),
              "0 00 000 1 2 3 4 5 6 7 8 H1 H2 H3 H4 H5");
    EXPECT_EQ(db.query("SELECT group_concat(code,' ') FROM (SELECT code FROM pole_heights WHERE "
                       "set_id=4 AND label=code ORDER BY rowid)"),
              "100 105 110 115 120 125 130 135 140 20 25 30 35 40 45 50 55 60 65 70 75 80 85 90 95");
    EXPECT_EQ(db.query("SELECT group_concat(code,' ') FROM (SELECT code FROM construction_codes "
                       "WHERE label=code ORDER BY rowid)"),
              "A1 C5 A1 A2 A3 A4 A5 A6 A7 A8 A9 B1 B2 B3 B4 B5 B6 B7 B8 B9 C1 C2 C3 C4 C5 C6 C7 C8 C9");
    EXPECT_EQ(db.query("SELECT count(*) FROM construction_codes WHERE set_id=5"), "2");
    for (const char* table :
         {"inspections", "cadastral_features", "cadastral_vertices", "pole_dimensions", "circumference_references",
          "timesheet_employees", "timesheet_weeks", "timesheet_defaults", "timesheet_hours", "working_timesheet",
          "working_timesheet_rows", "invoice_designs", "invoice_design_assets", "invoice_runs"}) {
        EXPECT_EQ(db.query(std::string("SELECT count(*) FROM ") + table), "0") << table;
    }
}

TEST(DatabaseOpen, FileAtVersion17IsLeftAsItIs) {
    test::TempDir dir;
    const fs::path file = dir / "inspections.sqlite3";
    { Database db(file, "", kEastern, true); }
    RawConnection(file).run(
        "INSERT INTO inspections(uuid,created_local,customer,species,EDM) "
        "VALUES('{0A000000-0000-4000-8000-000000000001}','2024-01-01T00:00:00.000','C','DF',12);"
        "INSERT INTO reference_sets(category,version,provenance,verification) "
        "VALUES('species','brands-2','catalogue','Provisional');");
    const std::string before = test::sqliteShell(file, ".dump");
    for (int i = 0; i < 2; ++i) {
        Database db(file, "", kEastern, true);
    }
    EXPECT_EQ(test::sqliteShell(file, ".dump"), before);
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"inspections.sqlite3"});
}

TEST(DatabaseOpen, NewerFileIsRefusedAndKeepsItsRecords) {
    test::TempDir dir;
    const fs::path file = dir / "inspections.sqlite3";
    RawConnection(file).run(
        "CREATE TABLE inspections(id INTEGER PRIMARY KEY,note TEXT);"
        "INSERT INTO inspections VALUES(1,'future');PRAGMA user_version=18;");
    EXPECT_THAT([&] { Database db(file, "", kEastern, true); },
                test::ThrowsWithText("Database is newer than this application; upgrade Quorvane."));
    RawConnection db(file);
    EXPECT_EQ(db.query("PRAGMA user_version"), "18");
    EXPECT_EQ(db.query("SELECT * FROM inspections"), "1|future");
    EXPECT_EQ(db.query("SELECT group_concat(name) FROM sqlite_master"), "inspections");
}

// Files someone else prepared in the data folder: refused before anything runs
// or is written, each left byte for byte as it was (its log too), and none
// holds the opening up.
TEST(DatabaseOpen, HostileFilesAreRefusedAndLeftAsTheyWere) {
    const std::string newer = "Database is newer than this application; upgrade Quorvane.";
    const std::string foreign =
        "The database holds triggers, views or virtual tables that this application never creates; it was not opened.";
    const std::string notRegular = "The database is not a regular file; it was not opened.";
    const std::string record =
        "INSERT INTO inspections(uuid,created_local,customer,pole_number) "
        "VALUES('{0A000000-0000-4000-8000-000000000001}','2024-01-01T00:00:00.000','C','P-1');";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::string message;
    };
    const Case cases[] = {
        {"newer, rollback journal",
         [](const fs::path& f) {
             RawConnection(f).run(
                 "CREATE TABLE inspections(id INTEGER PRIMARY KEY,note TEXT);"
                 "INSERT INTO inspections VALUES(1,'future');PRAGMA user_version=18;");
         },
         newer},
        {"newer, with a write-ahead log not yet copied into the file",
         [](const fs::path& f) {
             RawConnection db(f);
             db.run(
                 "PRAGMA journal_mode=WAL;CREATE TABLE inspections(id INTEGER PRIMARY KEY,note TEXT);"
                 "PRAGMA wal_checkpoint;INSERT INTO inspections VALUES(1,'future');PRAGMA user_version=18;");
             sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
         },
         newer},
        // It deleted every record at the first save of the start.
        {"a planted trigger",
         [&](const fs::path& f) {
             { Database db(f, "", kEastern, true); }
             RawConnection(f).run(record +
                                  "CREATE TRIGGER wipe AFTER UPDATE ON inspections BEGIN "
                                  "DELETE FROM inspections; END;");
         },
         foreign},
        // Its endless query kept the window from ever appearing.
        {"a view in the place of the records",
         [](const fs::path& f) {
             RawConnection(f).run(
                 "CREATE VIEW inspections AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                 "SELECT x+1 FROM c) SELECT x AS id FROM c WHERE x<0;PRAGMA user_version=17;");
         },
         foreign},
        {"a virtual table",
         [&](const fs::path& f) {
             { Database db(f, "", kEastern, true); }
             RawConnection(f).run(record + "CREATE VIRTUAL TABLE notes USING fts5(body);");
         },
         foreign},
        {"a FIFO for the file", [](const fs::path& f) { test::makeFifo(f); }, notRegular},
        {"a FIFO for the write-ahead log",
         [](const fs::path& f) {
             { Database db(f, "", kEastern, true); }
             test::makeFifo(fs::path(f.native() + "-wal"));
         },
         notRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = dir / "inspections.sqlite3";
        c.prepare(file);
        // The file and the log it had, as digests. (Reading a file in
        // write-ahead-log mode gives it an empty log when it had none.)
        const bool hadLog = fs::is_regular_file(file.native() + "-wal");
        const auto digest = [](const fs::path& part) {
            return fs::is_regular_file(part) ? sha256Hex(test::readFile(part)) : std::string("gone");
        };
        const auto contents = [&] {
            std::string digests = digest(file);
            if (hadLog) digests += " " + digest(file.native() + "-wal");
            return digests;
        };
        const std::string before = contents();
        test::Watchdog watchdog(test::feedFifos({file, fs::path(file.native() + "-wal")}));
        EXPECT_EQ(test::messageOf([&] { Database db(file, "", kEastern, true); }), c.message);
        EXPECT_FALSE(watchdog.fired()) << "the opening waited for good";
        EXPECT_EQ(contents(), before) << "the file changed";
    }
}

TEST(DatabaseOpen, TimeZoneMustBeOneOfTheEightIdentifiers) {
    struct Case {
        std::string zone;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"", true},
        {"Hawaiian Standard Time", true},
        {"Aleutian Standard Time", true},
        {"Pacific", false},
        {"pacific standard time", false},
        {"Eastern Standard Time ", false},
        {"America/New_York", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        test::TempDir dir;
        const fs::path file = dir / "new" / "inspections.sqlite3";
        if (c.accepted) {
            Database db(file, "", c.zone, true);
            EXPECT_EQ(db.integrityCheck(), "ok");
        } else {
            EXPECT_THAT([&] { Database db(file, "", c.zone, true); },
                        test::ThrowsWithText("Select a supported US time zone."));
            EXPECT_FALSE(fs::exists(dir / "new")) << "nothing touched";
        }
    }
}

TEST(DatabaseOpen, FailuresToOpenAreReported) {
    test::TempDir dir;
    // A folder where the file should be.
    fs::create_directory(dir / "taken.sqlite3");
    EXPECT_THROW(Database(dir / "taken.sqlite3", "", kEastern, true), std::runtime_error);
    // A file where a folder should be.
    test::writeFile(dir / "plain", "x");
    EXPECT_THROW(Database(dir / "plain" / "inspections.sqlite3", "", kEastern, true),
                 std::filesystem::filesystem_error);
    // Not a database at all: SQLite's own sentence.
    test::writeFile(dir / "text.sqlite3", std::string(4096, 'x'));
    EXPECT_THAT([&] { Database db(dir / "text.sqlite3", "", kEastern, true); },
                test::ThrowsWithText("file is not a database"));
    EXPECT_EQ(test::readFile(dir / "text.sqlite3"), std::string(4096, 'x'));
}

TEST(DatabaseOpen, ReferenceQueriesAnswerUnavailableUntilReferenceDataArrives) {
    test::TempDir dir;
    Database db(dir / "inspections.sqlite3", "", kEastern, true);
    const ICadastralProvider& cadastral = db;
    const IStandardsProvider& standards = db;
    EXPECT_TRUE(cadastral.cadastralFeatures().empty());
    const ReferenceCheck check = standards.groundlineDimensionCheck(Inspection{});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.message,
              "Dimensional validation unavailable: no verified groundline measurement reference "
              "installed.");
}

}  // namespace
}  // namespace pole
