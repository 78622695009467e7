// Opening a version-13 file with the invoice design upgrade: every design
// keeps its newest revision under a unique label, and the rest of the file
// migrates as any other.

#include "Timesheets/InvoiceConsolidation.h"

#include "Records/Database.h"
#include "Records/SqliteTestSupport.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::RawConnection;

constexpr const char* kEastern = "Eastern Standard Time";

// Joins the table names into one string. The inner query sorts them, so two files with the same
// tables compare equal whatever order the tables were created in.
std::string tableNames(const RawConnection& db) {
    return db.query(
        "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
        "type='table' ORDER BY name)");
}

// The tables of a new file, which a migrated file must have.
const std::string& newFileTables() {
    // Built on the first call and kept, so the new file is created once per test run. The Database
    // sits in its own block and is closed before the raw connection reads the file.
    static const std::string tables = [] {
        test::TempDir dir;
        { Database db(dir / "inspections.sqlite3", "", kEastern, false); }
        return tableNames(RawConnection(dir / "inspections.sqlite3"));
    }();
    return tables;
}

// Gives each test its own directory, as the framework makes a new fixture object per test. The
// file and its snapshots sit side by side there, so counting snapshots sees only those of the
// current test.
class LegacyFile : public ::testing::Test {
protected:
    fs::path file() const { return dir_ / "inspections.sqlite3"; }

    std::vector<fs::path> snapshots() const { return test::snapshotFiles(dir_.path()); }

    test::TempDir dir_;
};

// The identifier in braces must be upper-case hexadecimal. The tests use regex_match, so the whole
// file name has to fit, not just a part of it.
const std::regex kInvoiceSnapshotName(
    R"(inspections\.pre-invoice-consolidation-\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}\.sqlite3)");

TEST_F(LegacyFile, InvoiceDesignsAreConsolidatedUnderUniqueNameKeys) {
    test::buildFixture(file(), "v13.sql");
    // Taken before the open, because the migration rewrites the file. The last check compares the
    // snapshot with this text.
    const std::string before = test::sqliteShell(file(), ".dump");
    { Database db(file(), "", kEastern, true, consolidateInvoiceDesigns); }

    RawConnection db(file());
    // One byte and 39 two-byte letters make 79 bytes. Two designs share this label: delta keeps it
    // whole, while epsilon needs a suffix and is cut first. Byte 60 would split a letter, so the
    // cut falls at 59 and the result with " (2)" has 63 bytes.
    const std::string longLabel = "a" + [] {
        std::string text;
        for (int i = 0; i < 39; ++i) text += "\xC3\xA9";
        return text;
    }();
    // Cut to 60 bytes by whole characters: "a" and 29 two-byte letters.
    const std::string cutLabel = longLabel.substr(0, 59) + " (2)";
    // Keys are compared in lower case, so alpha, beta and gamma clash although their labels differ
    // in case. The first by design id keeps the bare name and the next ones get (2) and (3). The
    // visible label keeps its own capitals.
    EXPECT_EQ(db.query("SELECT design_id,name_key,label,published,background_hash FROM invoice_designs "
                       "ORDER BY design_id"),
              "alpha|pole survey|Pole Survey|1|H1\n"
              "beta|pole survey (2)|POLE SURVEY (2)|0|H2\n"
              "delta|" +
                  longLabel + "|" + longLabel +
                  "|0|H2\n"
                  "epsilon|" +
                  cutLabel + "|" + cutLabel +
                  "|0|H2\n"
                  "gamma|pole survey (3)|pole survey (3)|1|H1");
    // The stored design carries its new label.
    const std::string payload = db.query("SELECT payload FROM invoice_designs WHERE design_id='beta'");
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // payload begins with the XML declaration.
    EXPECT_EQ(payload.rfind("<?xml", 0), 0u);
    EXPECT_NE(payload.find(" id=\"beta\" label=\"POLE SURVEY (2)\""), std::string::npos) << payload;
    // The assets left are exactly those that the kept designs name as their background.
    EXPECT_EQ(db.query("SELECT group_concat(hash) FROM (SELECT hash FROM invoice_design_assets ORDER BY hash)"),
              "H1,H2");
    EXPECT_EQ(db.query("SELECT count(*) FROM sqlite_master WHERE name='invoice_design_versions'"), "0");
    EXPECT_EQ(tableNames(db), newFileTables());
    EXPECT_EQ(db.query("SELECT pole_number,species,latitude,longitude,GPSDateTimeUTC,GPSHDOP,"
                       "GPSFixQuality FROM inspections"),
              "P-13|WC|40.0|-105.0|2024-04-01T14:00:00Z|1.1|NULL");

    const std::vector<fs::path> found = snapshots();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(std::regex_match(found[0].filename().string(), kInvoiceSnapshotName)) << found[0];
    // The snapshot must hold the data as it was before the migration, so its dump is compared in
    // full.
    EXPECT_EQ(test::sqliteShell(found[0], ".dump"), before);
}

// With its inspections, fields and readings deleted, the file holds no survey data, yet opening it
// must still leave one snapshot.
TEST_F(LegacyFile, Version13IsAlwaysSnapshotted) {
    test::buildFixture(file(), "v13.sql",
                       "DELETE FROM gps_readings;DELETE FROM inspection_fields;DELETE FROM inspections;");
    { Database db(file(), "", kEastern, true, consolidateInvoiceDesigns); }
    const std::vector<fs::path> found = snapshots();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(std::regex_match(found[0].filename().string(), kInvoiceSnapshotName)) << found[0];
}

TEST_F(LegacyFile, UnreadableInvoiceDesignFailsTheOpenAndChangesNothing) {
    struct Case {
        const char* what;
        const char* sql;
        const char* message;
    };
    // Each statement spoils the fixture before the open. The second spoils a design that gets no
    // row in the converted table checked above, and its fault still stops the open.
    const std::vector<Case> cases{
        {"empty design", "UPDATE invoice_design_versions SET payload='' WHERE design_id='gamma' AND revision=4",
         "Invoice XML is empty or exceeds 2 MB."},
        {"unknown attribute",
         "UPDATE invoice_design_versions SET payload=replace(payload,' job=\"\"',' colour=\"red\" job=\"\"') "
         "WHERE design_id='zuno-standard-v1'",
         "Unsupported invoice attribute: colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share the fixture's directory. Without emptying it, the second would find the
        // first one's database and count its snapshot too.
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
        test::buildFixture(file(), "v13.sql", c.sql);
        const std::string bytes = test::readFile(file());
        EXPECT_THAT([&] { Database db(file(), "", kEastern, true, consolidateInvoiceDesigns); },
                    test::ThrowsWithText<std::exception>(c.message));
        // Compared as a plain truth value so that a failure does not print two whole database
        // files. The bytes are compared before the raw connection below opens the file.
        EXPECT_TRUE(test::readFile(file()) == bytes) << "the file changed";
        RawConnection db(file());
        EXPECT_EQ(db.query("PRAGMA user_version"), "13");
        EXPECT_EQ(db.query("SELECT count(*) FROM invoice_design_versions"), "8");
        // The snapshot is made before the designs are converted, so it exists even though the open
        // failed.
        EXPECT_EQ(snapshots().size(), 1u) << "the snapshot stays";
    }
}

}  // namespace
}  // namespace pole
