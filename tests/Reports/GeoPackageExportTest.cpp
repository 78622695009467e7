/*
 * Runs the GeoPackage export on a small set of records and reads the result back, first over a raw
 * SQLite connection and then with outside programs. The fixture builds five records in memory and
 * hands them to exportGeoPackage together with the records database; the tests then query the
 * finished file in the folder "out". Refused, stopped and failed exports are checked for their
 * message and for what they leave in that folder. The last group exports once per test in SetUp
 * and skips a test when the tool it needs is not installed.
 */
#include "Reports/GeoPackageExport.h"

#include "Core/Files.h"
#include "Core/Guid.h"
#include "Records/Database.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageStyle.h"
#include "Reports/InspectionSource.h"

#include "ExportFixtures.h"
#include "Records/SqliteTestSupport.h"
#include "support/Command.h"
#include "support/Messages.h"
#include "support/ProgressReports.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::messageOf;

// Pairs of record source and column heading. The heading of "notes" holds an ampersand, angle
// brackets and both kinds of quote on purpose: it has to come back unchanged from
// gpkg_data_columns and escaped from the stored QML.
const std::vector<std::pair<std::string, std::string>> kFields{
    {"record_id", "Record"},
    {"pole_number", "Pole"},
    {"EDM", "EDM"},
    {"disposition", "Disposition"},
    {"notes", "Notes & <more> \"it's\""},
    {"image_1", "Photo 1"},
    {"decay_diagram", "Drawing"},
};

// A GeoPackage DATETIME: "YYYY-MM-DDTHH:MM:SS.SSSZ", in UTC.
constexpr const char* kGeoPackageDateTime =
    "20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9].[0-9][0-9][0-9]Z";

// Uppercase, two digits a byte, high half first, which is the form SQLite's hex() gives, so both
// sides of a comparison match as text. The 29 bytes are the 8-byte GeoPackage header and the 21
// bytes of a WKB point.
std::string hex(const std::array<std::uint8_t, 29>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Five records: two with positions, one at latitude 91, one with a NaN
// longitude and one without a fix; pictures on the first.
class GeoPackageExport : public test::ExportFixture {
protected:
    GeoPackageExport() {
        Inspection first = db.createInspection(std::nullopt);
        db.setPhoto(first, 1, test::pngImage());
        // The two pictures reach the export by different routes: the photo is handed to the
        // database, while the drawing is a file on disk that the record names by its path.
        test::writeFile(dir / "media" / "r1" / "drawing-a.bmp", test::bitmapBytes());
        first.fields["drawing_path"] = (dir / "media" / "r1" / "drawing-a.bmp").string();
        first.poleNumber = "P1";
        // The export keeps the leading whole number of an EDM text, so 12.75 is expected in the
        // file as the integer 12.
        first.fields["EDM"] = "12.75";
        first.fields["disposition"] = "REJECT";
        first.gps = test::fixAt(40, -100);
        Inspection second = db.createInspection(std::nullopt);
        second.poleNumber = "P2";
        second.notes = "It's \"fine\"";
        second.gps = test::fixAt(42, -98);
        Inspection third = db.createInspection(std::nullopt);
        third.poleNumber = "P3";
        // Latitude ends at 90, so this record must be exported without a geometry. Were it counted
        // in the extent, max_y would read 91 instead of 42.
        third.gps = test::fixAt(91, -99);
        Inspection fourth = db.createInspection(std::nullopt);
        // A comparison with NaN is false, so a range check written as "below the minimum or above
        // the maximum" would let this longitude through.
        fourth.gps = test::fixAt(41, std::numeric_limits<double>::quiet_NaN());
        Inspection fifth = db.createInspection(std::nullopt);
        // Tests pick records by this order, so index 0 is the one with the pictures and REJECT.
        // The poles, fields and positions set above live only in these copies, as savePole is not
        // called here; a test that exports from the database itself has to save them first.
        records = {first, second, third, fourth, fifth};
    }

    // The same records as one table in memory. The export does not use it; it serves to compute
    // the style that the file is expected to hold.
    ExportTable table(const std::vector<std::pair<std::string, std::string>>& fields = kFields,
                      const std::string& name = "Inspections") const {
        return buildExportTable(records, test::accessDefinition(fields, name));
    }

    // The export of the records as the program runs it: read from them a
    // batch at a time, each row built as its feature is written.
    void exportRecords(const fs::path& to, const ExportDefinition& definition, const Progress& progress = {}) const {
        exportGeoPackage(to, definition, ListedInspections(records), db, progress);
    }
    // Shorthand for tests that vary only the columns or the table name, with no progress reports.
    void exportRecords(const fs::path& to, const std::vector<std::pair<std::string, std::string>>& fields = kFields,
                       const std::string& name = "Inspections") const {
        exportRecords(to, test::accessDefinition(fields, name));
    }

    std::vector<Inspection> records;
    fs::path target = out / "poles.gpkg";
};

TEST_F(GeoPackageExport, TablesAreCreatedInOrder) {
    exportRecords(target);
    // The AUTOINCREMENT of layer_styles makes SQLite add a table of its own, sqlite_sequence,
    // which the query below leaves out. The underscore is escaped because LIKE otherwise takes it
    // for any single character.
    test::RawConnection file(target);
    // SQLite keeps each table's CREATE statement as it was run, in the order of creation.
    const std::string tables = file.query(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
        "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    EXPECT_EQ(tables,
              "gpkg_spatial_ref_sys\ngpkg_contents\ngpkg_geometry_columns\ngpkg_extensions\n"
              "gpkg_data_column_constraints\ngpkg_data_columns\nInspections\nlayer_styles");
    const char* created[] = {"gpkg_spatial_ref_sys",         "gpkg_contents",
                             "gpkg_geometry_columns",        "gpkg_extensions",
                             "gpkg_data_column_constraints", "gpkg_data_columns"};
    // The statement must begin with the bare name, one space and the parenthesis, so a quoted name
    // or an IF NOT EXISTS would fail here.
    for (const char* name : created) {
        EXPECT_TRUE(file.query("SELECT sql FROM sqlite_master WHERE name='" + std::string(name) + "'")
                        .starts_with("CREATE TABLE " + std::string(name) + " ("))
            << name;
    }
    // The identifier column comes first and the geometry second, wherever record_id stands among
    // the fields. The other columns follow in field order, with INTEGER for EDM, BLOB for the
    // pictures and TEXT for the rest.
    EXPECT_EQ(file.query("SELECT sql FROM sqlite_master WHERE name='Inspections'"),
              "CREATE TABLE \"Inspections\" (\"record_id\" INTEGER PRIMARY KEY NOT NULL,\"geom\" POINT,"
              "\"pole_number\" TEXT,\"EDM\" INTEGER,\"disposition\" TEXT,\"notes\" TEXT,\"image_1\" BLOB,"
              "\"decay_diagram\" BLOB)");
    EXPECT_TRUE(file.query("SELECT sql FROM sqlite_master WHERE name='layer_styles'")
                    .starts_with("CREATE TABLE layer_styles (id INTEGER PRIMARY KEY AUTOINCREMENT,"));
}

TEST_F(GeoPackageExport, TheFinishedFile) {
    const ExportTable exported = table();
    exportRecords(target);
    EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.gpkg"});

    test::RawConnection file(target);
    EXPECT_EQ(file.query("PRAGMA application_id"), "1196444487");
    EXPECT_EQ(file.query("PRAGMA user_version"), "10300");
    // In the "delete" mode the finished database needs no -wal or -shm file beside it, so it can
    // be copied as a single file.
    EXPECT_EQ(file.query("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(file.query("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(file.query("PRAGMA foreign_key_check"), "");
    EXPECT_EQ(file.query("SELECT srs_id,srs_name,organization,organization_coordsys_id,description FROM "
                         "gpkg_spatial_ref_sys ORDER BY rowid"),
              "-1|Undefined Cartesian SRS|NONE|-1|Undefined coordinate system\n"
              "0|Undefined geographic SRS|NONE|0|Undefined coordinate system\n"
              "4326|WGS 84|EPSG|4326|WGS84 longitude/latitude in degrees");
    EXPECT_EQ(file.query("SELECT definition FROM gpkg_spatial_ref_sys WHERE srs_id=4326"),
              "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
              "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]");
    EXPECT_EQ(file.query("SELECT * FROM gpkg_extensions ORDER BY rowid"),
              "gpkg_data_columns|NULL|gpkg_schema|http://www.geopackage.org/spec/#extension_schema|read-write\n"
              "gpkg_data_column_constraints|NULL|gpkg_schema|http://www.geopackage.org/spec/#extension_schema|"
              "read-write");
    // The time of the export cannot be known beforehand, so GLOB checks its shape only and gives 1
    // for a match. The extent comes from the two usable positions, (-100, 40) and (-98, 42);
    // layer_styles has no geometry and so no extent.
    EXPECT_EQ(file.query("SELECT table_name,data_type,identifier,description,min_x,min_y,max_x,max_y,srs_id,"
                         "last_change GLOB '" +
                         std::string(kGeoPackageDateTime) + "' FROM gpkg_contents ORDER BY rowid"),
              "Inspections|features|Inspections|ZUNO VESK inspection records, WGS84 point locations and embedded "
              "original drawing/photo bytes; field rules from AccessExportFields.xml. Missing coordinates have NULL "
              "geometry.|-100.0|40.0|-98.0|42.0|4326|1\n"
              "layer_styles|attributes|layer_styles|Embedded QGIS default point styling and self-contained image "
              "preview forms|NULL|NULL|NULL|NULL|NULL|1");
    EXPECT_EQ(file.query("SELECT * FROM gpkg_geometry_columns"), "Inspections|geom|POINT|4326|0|0");
    // The geometry column has no row here, as it comes from no field of the definition. Headings
    // are stored as plain text, so the quotes and brackets in that of "notes" stay as they are.
    EXPECT_EQ(file.query("SELECT table_name,column_name,name,title,description,mime_type,constraint_name FROM "
                         "gpkg_data_columns ORDER BY rowid"),
              "Inspections|record_id|NULL|Record|NULL|NULL|NULL\n"
              "Inspections|pole_number|NULL|Pole|NULL|NULL|NULL\n"
              "Inspections|EDM|NULL|EDM|NULL|NULL|NULL\n"
              "Inspections|disposition|NULL|Disposition|NULL|NULL|NULL\n"
              "Inspections|notes|NULL|Notes & <more> \"it's\"|NULL|NULL|NULL\n"
              "Inspections|image_1|NULL|Photo 1|NULL|NULL|NULL\n"
              "Inspections|decay_diagram|NULL|Drawing|NULL|NULL|NULL");
    EXPECT_EQ(file.query("SELECT count(*) FROM gpkg_data_column_constraints"), "0");

    // typeof shows how the value is really stored: SQLite would keep 12.75 as a real even in an
    // INTEGER column. A missing geometry or photo reads as nothing between the bars because
    // hex(NULL) is an empty text, whereas the other missing values read NULL.
    EXPECT_EQ(file.query("SELECT record_id,hex(geom),pole_number,EDM,typeof(EDM),disposition,notes,"
                         "hex(image_1),CAST(decay_diagram AS TEXT) FROM Inspections ORDER BY record_id"),
              id(records[0]) + "|" + hex(makeGeoPackagePoint(test::fixAt(40, -100))) + "|P1|12|integer|REJECT|NULL|" +
                  "89504E470D0A1A0A706E67|" + test::bitmapBytes() + "\n" + id(records[1]) + "|" +
                  hex(makeGeoPackagePoint(test::fixAt(42, -98))) + "|P2|NULL|null|NULL|It's \"fine\"|" + "|NULL\n" +
                  id(records[2]) + "||P3|NULL|null|NULL|NULL||NULL\n" + id(records[3]) +
                  "||NULL|NULL|null|NULL|NULL||NULL\n" + id(records[4]) + "||NULL|NULL|null|NULL|NULL||NULL");

    EXPECT_EQ(file.query("SELECT id,f_table_catalog,f_table_schema,f_table_name,f_geometry_column,styleName,"
                         "useAsDefault,description,owner,ui,update_time GLOB '" +
                         std::string(kGeoPackageDateTime) + "' FROM layer_styles"),
              "1|||Inspections|geom|ZUNO VESK|1|Black dots; REJECT and DANGER red; embedded image preview tabs|"
              "ZUNO VESK||1");
    // The style is built here from the whole table, while the export went through the records
    // itself; both must give the same text to the last character.
    const QgisStyle style = writeQgisStyle(exported, "record_id");
    EXPECT_EQ(file.query("SELECT styleQML FROM layer_styles"), style.qml);
    EXPECT_EQ(file.query("SELECT styleSLD FROM layer_styles"), style.sld);
}

TEST_F(GeoPackageExport, WhatAnExportCutOffLeftBesideTheTargetGoesWithTheNext) {
    // Takes the name from the function that makes temporary names, so the leftover follows the
    // real pattern even if that pattern changes.
    const std::string stale = makeTempSibling(target).filename().string();
    // Holds a GUID like a temporary file but ends in ".bak". It and "poles-copy.gpkg", which has
    // no GUID, must survive: the cleanup may go by the whole name and not just by its beginning.
    const std::string foreign = "poles-" + newGuidText() + ".gpkg.bak";
    // The journal that SQLite keeps beside an unfinished database is a leftover too and has to go
    // along with it.
    for (const std::string& name : {stale, stale + "-journal", foreign, std::string("poles-copy.gpkg")}) {
        test::writeFile(out / name, "1 GB of a killed export");
    }
    exportRecords(target);
    EXPECT_EQ(filesInOut(), (std::set<std::string>{"poles.gpkg", foreign, "poles-copy.gpkg"}));
}

TEST_F(GeoPackageExport, PointBytes) {
    // fixAt takes the latitude first, but the point stores X, the longitude, before Y. The numbers
    // are little-endian doubles, so -100, which is C059000000000000 in hex, reads
    // 00000000000059C0.
    EXPECT_EQ(hex(makeGeoPackagePoint(test::fixAt(40, -100))),
              "4750"                // GP
              "00"                  // version
              "01"                  // flags: little-endian, no envelope
              "E6100000"            // 4326
              "01"                  // WKB little-endian
              "01000000"            // point
              "00000000000059C0"    // X -100
              "0000000000004440");  // Y 40
    // Skips 26 digits, which are 13 bytes: the 8 of the header and the 5 of the WKB byte order and
    // type. What is left is X = 180 followed by Y = -0.5, covering the edge of the longitude range
    // and a negative fraction.
    EXPECT_EQ(hex(makeGeoPackagePoint(test::fixAt(-0.5, 180))).substr(26), "0000000000806640000000000000E0BF");
}

// With a record_id field that column becomes the feature id and moves to the front; without one a
// column "fid" is added. Either way "geom" comes second.
TEST_F(GeoPackageExport, ColumnNamesAndFeatureIdColumn) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> fields;
        std::string columns;
    } cases[] = {
        {"no record_id field", {{"pole_number", "Pole"}, {"EDM", "EDM"}}, "fid|geom|pole_number|EDM"},
        {"record_id last", {{"pole_number", "Pole"}, {"record_id", "Id"}}, "record_id|geom|pole_number"},
        {"images only", {{"image_2", "Two"}, {"image_3", "Three"}}, "fid|geom|image_2|image_3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target);
        exportRecords(target, c.fields);
        test::RawConnection file(target);
        const std::string columns = file.query(
            "SELECT group_concat(name,'|') FROM (SELECT name FROM pragma_table_info('Inspections') ORDER BY cid)");
        EXPECT_EQ(columns, c.columns);
        // The titles follow the fields as given, so "record_id last" yields Pole and then Id
        // although the table has the id in front. An added "fid" gets no title row, and neither
        // does "geom".
        EXPECT_EQ(file.query("SELECT group_concat(title,'|') FROM gpkg_data_columns"), [&] {
            std::string titles;
            for (const auto& [source, heading] : c.fields) titles += (titles.empty() ? "" : "|") + heading;
            return titles;
        }());
        EXPECT_EQ(file.query("SELECT column_name FROM gpkg_geometry_columns"), "geom");
    }

    // Names are compared without regard to case, and underscores go in front until the name is
    // free. The set is shared by the calls below and each adds its result in lower case, so their
    // order matters: "fid" becomes "__fid", since "_fid" is taken as well, and "FID" then needs a
    // third underscore.
    std::set<std::string> used{"fid", "_fid", "geom"};
    const struct {
        const char* candidate;
        const char* name;
    } unique[] = {{"fid", "__fid"}, {"FID", "___FID"}, {"geom", "_geom"}, {"Geom", "__Geom"}, {"other", "other"}};
    for (const auto& c : unique) EXPECT_EQ(uniqueColumnName(used, c.candidate), c.name);
    EXPECT_EQ(used, (std::set<std::string>{"fid", "_fid", "__fid", "___fid", "geom", "_geom", "__geom", "other"}));

    EXPECT_EQ(quoteSqlIdentifier("plain"), "\"plain\"");
    // A quote inside the name is doubled and the whole is wrapped in quotes, so the two quotes
    // that end this name become four, and five with the closing one.
    EXPECT_EQ(quoteSqlIdentifier("a\"b\"\""), "\"a\"\"b\"\"\"\"\"");
    EXPECT_EQ(quoteSqlIdentifier(""), "\"\"");
}

// The export that reads the records a batch at a time writes what the one
// given every record writes: the same features, in the same order, across
// batch boundaries, with the same extent and style (the red dots' ids).
TEST_F(GeoPackageExport, RecordsReadInBatchesGiveTheSameFile) {
    records[0].fields["EDM"] = "12";  // the database keeps whole numbers only
    // Both exports below take their records from the database, so the values the fixture set in
    // memory have to be saved first.
    for (Inspection& record : records) db.savePole(record);
    // With the five of the fixture this makes 45 records more than one batch, so the reading has
    // to cross a batch boundary.
    for (std::size_t n = 0; n < kInspectionBatch + 40; ++n) {
        Inspection more = db.createInspection(std::nullopt);
        more.poleNumber = "M" + std::to_string(n);
        // Flags records 0, 97, 194 and so on, so that flagged ids are spread over the run and not
        // confined to its beginning.
        more.fields["disposition"] = n % 97 == 0 ? "DANGER" : "";
        more.gps = test::fixAt(30 + static_cast<double>(n % 7), -90 - static_cast<double>(n % 5));
        db.savePole(more);
    }
    // Without the disposition column the style names the flagged records.
    const std::vector<std::pair<std::string, std::string>> fields{
        {"pole_number", "Pole"}, {"EDM", "EDM"}, {"notes", "Notes"}, {"image_1", "Photo 1"}};
    const ExportDefinition definition = test::accessDefinition(fields);
    const fs::path whole = out / "whole.gpkg";
    // The reference file: the records are loaded by one search and handed over as a list, while
    // the export after it reads them from the database itself.
    exportGeoPackage(whole, definition, ListedInspections(db.searchInspections("")), db);
    std::vector<std::size_t> totals;
    exportGeoPackage(target, definition, DatabaseInspections(db), db,
                     [&](std::size_t, std::size_t total) { totals.push_back(total); });
    EXPECT_FALSE(totals.empty());

    // The time columns last_change and update_time are left out, because the two exports run one
    // after the other and their times may differ.
    const char* queries[] = {
        "SELECT fid,hex(geom),pole_number,EDM,notes,hex(image_1) FROM Inspections ORDER BY rowid",
        "SELECT table_name,data_type,identifier,description,min_x,min_y,max_x,max_y,srs_id FROM gpkg_contents",
        "SELECT * FROM gpkg_data_columns",
        "SELECT styleQML,styleSLD FROM layer_styles",
    };
    test::RawConnection expected(whole);
    test::RawConnection streamed(target);
    EXPECT_EQ(streamed.query("SELECT count(*) FROM Inspections"), std::to_string(5 + kInspectionBatch + 40));
    // The first record is a REJECT, so its id must appear in the style. Without this check the
    // comparison below would also pass if both styles named no record at all.
    EXPECT_NE(streamed.query("SELECT styleSLD FROM layer_styles").find("<ogc:Literal>" + id(records[0])),
              std::string::npos);
    for (const char* query : queries) EXPECT_EQ(streamed.query(query), expected.query(query)) << query;
    EXPECT_EQ(filesInOut(), (std::set<std::string>{"poles.gpkg", "whole.gpkg"}));
}

TEST_F(GeoPackageExport, AnEmptyTableGivesTheWholeSchema) {
    // With no position to measure, the extent must be NULL and not zeros, which would claim a
    // point at 0, 0. The layer still gets its style, so the empty file opens like a full one.
    exportGeoPackage(target, test::accessDefinition(kFields), ListedInspections({}), db);
    test::RawConnection file(target);
    EXPECT_EQ(file.query("SELECT count(*) FROM Inspections"), "0");
    EXPECT_EQ(file.query("SELECT min_x,min_y,max_x,max_y FROM gpkg_contents WHERE table_name='Inspections'"),
              "NULL|NULL|NULL|NULL");
    EXPECT_EQ(file.query("SELECT count(*) FROM layer_styles"), "1");
    EXPECT_EQ(file.query("PRAGMA integrity_check"), "ok");
}

TEST_F(GeoPackageExport, RefusalsLeaveTheTargetAndNoTemporaryFile) {
    const std::string reserved = "Export table name is reserved by GeoPackage/SQLite.";
    const ExportDefinition access = test::accessDefinition(kFields);
    const auto definitionWith = [&](auto change) { return test::changed(access, change); };
    // Both helpers leave the shared value as it is and give back a changed one, so a case differs
    // from a working export in one respect. Reserved names are refused in any case, as "GPKG_X"
    // and "Layer_Styles" show. 9223372036854775808 is one more than the largest signed 64-bit
    // integer.
    const auto recordsWith = [&](auto change) { return test::changed(records, change); };
    const struct {
        const char* what;
        ExportDefinition definition;
        std::vector<Inspection> records;
        std::string message;
    } cases[] = {
        {"an Excel definition", definitionWith([](ExportDefinition& d) { d.format = 0; }), records,
         "GeoPackage uses AccessExportFields.xml."},
        {"no columns", definitionWith([](ExportDefinition& d) { d.fields.clear(); }), records, "Invalid export table."},
        {"empty name", test::accessDefinition(kFields, ""), records, reserved},
        {"GPKG_X", test::accessDefinition(kFields, "GPKG_X"), records, reserved},
        {"sqlite_stat", test::accessDefinition(kFields, "sqlite_stat"), records, reserved},
        {"Layer_Styles", test::accessDefinition(kFields, "Layer_Styles"), records, reserved},
        {"sources equal but for case", test::accessDefinition({{"notes", "Notes"}, {"Notes", "Other"}}), records,
         "Duplicate export column."},
        {"an empty heading", test::accessDefinition({{"notes", ""}}), records, "Duplicate export column."},
        {"an EDM text without a number", access,
         recordsWith([](std::vector<Inspection>& r) { r[1].fields["EDM"] = "approx. 5"; }),
         "Record " + id(records[1]) +
             " cannot be exported: its EDM value in the column \"EDM\" does not begin with a whole number."},
        {"an EDM number beyond 64 bits", access,
         recordsWith([](std::vector<Inspection>& r) { r[1].fields["EDM"] = "9223372036854775808"; }),
         "Record " + id(records[1]) +
             " cannot be exported: its EDM value in the column \"EDM\" is outside the range the export can store."},
        {"a drawing file gone", access,
         recordsWith([](std::vector<Inspection>& r) { r[0].fields["drawing_path"] = "gone.bmp"; }),
         "A referenced image/drawing file is missing or unreadable. Record " + id(records[0]) + ", drawing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that a case which damaged the file cannot affect the
        // next. The previous export must still be there after the refusal, byte for byte.
        test::writeFile(target, "old export");
        EXPECT_EQ(messageOf([&] { exportGeoPackage(target, c.definition, ListedInspections(c.records), db); }),
                  c.message);
        // Some refusals, such as the bad EDM value, concern the second record, when the output may
        // already have been started; a temporary file would show up in this list.
        EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.gpkg"});
        EXPECT_EQ(test::readFile(target), "old export");
    }
}

TEST_F(GeoPackageExport, ReportsItsProgressAndAStoppedExportLeavesTheTarget) {
    test::ProgressReports reports;
    exportRecords(target, test::accessDefinition(kFields),
                  [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); });
    // Five records and two further steps make a total of 7.
    test::expectWholeProgress(reports, records.size() + 2);
    // A fatal assertion inside a helper ends only the helper. Without this return the loop below
    // could index a list of reports that is too short.
    if (HasFatalFailure()) return;

    // Among the features, and after the file is checked but before it replaces the target.
    for (const std::size_t stopAt : {reports[1].first, reports[reports.size() - 2].first}) {
        SCOPED_TRACE(stopAt);
        test::writeFile(target, "old export");
        EXPECT_EQ(messageOf([&] {
                      exportRecords(target, test::accessDefinition(kFields), [&](std::size_t done, std::size_t) {
                          // The exception leaves through the export's own call of the progress
                          // function, which is how a stop by the user reaches it. At or beyond the
                          // mark is enough, so the stop does not depend on that exact number being
                          // reported again.
                          if (done >= stopAt) throw std::runtime_error("Stopped by the user.");
                      });
                  }),
                  "Stopped by the user.");
        EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.gpkg"});
        EXPECT_EQ(test::readFile(target), "old export");
    }
}

TEST_F(GeoPackageExport, OutputsThatCannotBeUsed) {
    // The live database, also by another spelling of its path, and its log
    // and index.
    for (const fs::path& live : {db.path(), dir / "." / "inspections.sqlite3", fs::path(db.path().string() + "-wal"),
                                 fs::path(db.path().string() + "-shm")}) {
        // The path with "." in it names the same file with a different text, so comparing the
        // spellings would not do. The log and index count as well, because SQLite in WAL mode
        // relies on them as part of the live database.
        EXPECT_EQ(messageOf([&] { exportRecords(live); }), "Choose an output other than the live inspection database.");
    }
    EXPECT_EQ(test::RawConnection(db.path()).query("PRAGMA integrity_check"), "ok");

    // A folder that is not empty stands under the target's name, so the finished file cannot take
    // its place. The export gets as far as that last step and then has to remove its temporary
    // file and leave the folder's contents alone.
    fs::create_directories(target / "inside");
    EXPECT_EQ(messageOf([&] { exportRecords(target); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.gpkg"});
    EXPECT_TRUE(fs::is_directory(target / "inside"));

    // Here the folder itself is missing, so the failure comes at the start, when the temporary
    // file is created, and carries the system's reason.
    EXPECT_EQ(messageOf([&] { exportRecords(dir / "no such folder" / "x.gpkg"); }),
              "Cannot create GeoPackage temporary file. Reason: No such file or directory.");
}

TEST_F(GeoPackageExport, SqliteFailuresCarryTheirMessage) {
    // Without a connection there is no SQLite message to pass on, so a fixed text takes its place.
    EXPECT_EQ(messageOf([] { checkGeoPackageSqlite(nullptr, SQLITE_ERROR); }), "GeoPackage: SQLite operation failed");
    // SQLITE_ROW and SQLITE_DONE are not zero, but they are the normal answers of a statement
    // being stepped; testing for SQLITE_OK alone would turn each query into an error.
    for (const int ok : {SQLITE_OK, SQLITE_ROW, SQLITE_DONE}) EXPECT_NO_THROW(checkGeoPackageSqlite(nullptr, ok));

    test::RawConnection connection(dir / "direct.gpkg");
    // The text after the prefix is SQLite's own, here from a statement that cannot be parsed and
    // below from one that fails while it runs.
    EXPECT_EQ(messageOf([&] { execGeoPackageSql(connection.get(), "CREATE TABLE"); }), "GeoPackage: incomplete input");
    connection.run("CREATE TABLE t (a INTEGER NOT NULL)");
    EXPECT_EQ(messageOf([&] { execGeoPackageSql(connection.get(), "INSERT INTO t VALUES(NULL)"); }),
              "GeoPackage: NOT NULL constraint failed: t.a");
}

// The file as other programs read it: a GIS library, the SQLite shell and an
// XML checker.
class GeoPackageInTools : public GeoPackageExport {
protected:
    // Runs after the fixture's constructor has built the records, and anew for each test, so each
    // tool gets a freshly exported file.
    void SetUp() override { exportRecords(target); }

    // Looks in /usr/bin only, since the tests start the programs by that absolute path and not
    // through PATH.
    static bool installed(const char* program) { return fs::exists(fs::path("/usr/bin") / program); }
};

TEST_F(GeoPackageInTools, GisLibrarySeesOnePointLayer) {
    if (!installed("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const test::CommandResult summary =
        test::runProgram({"/usr/bin/ogrinfo", "-ro", "-so", target.string(), "Inspections"});
    ASSERT_EQ(summary.exitCode, 0) << summary.output;
    // All five records count as features, with or without a point, while the extent covers the two
    // that have one.
    for (const char* expected :
         {"Geometry: Point\n", "Feature Count: 5\n", "Extent: (-100.000000, 40.000000) - (-98.000000, 42.000000)\n",
          "ID[\"EPSG\",4326]]\n", "FID Column = record_id\n", "Geometry Column = geom\n", "pole_number: String (0.0)\n",
          "EDM: Integer64 (0.0)\n", "image_1: Binary (0.0)\n", "decay_diagram: Binary (0.0)\n"}) {
        EXPECT_NE(summary.output.find(expected), std::string::npos) << expected << "\n" << summary.output;
    }
    // The tool may print a warning about the file and still exit with 0, so its output is searched
    // too.
    EXPECT_EQ(summary.output.find("Warning"), std::string::npos) << summary.output;
    EXPECT_EQ(summary.output.find("ERROR"), std::string::npos) << summary.output;

    // Only the two records with usable positions have points.
    const test::CommandResult features = test::runProgram({"/usr/bin/ogrinfo", "-ro", "-q", "-al", target.string()});
    ASSERT_EQ(features.exitCode, 0) << features.output;
    std::size_t points = 0;
    // Counts the places where the word occurs: each search starts one character after the last
    // hit, and without that step it would find the same one forever.
    for (std::size_t at = 0; (at = features.output.find("POINT", at)) != std::string::npos; ++at) ++points;
    EXPECT_EQ(points, 2u) << features.output;
    EXPECT_NE(features.output.find("POINT (-100 40)"), std::string::npos) << features.output;
    EXPECT_NE(features.output.find("POINT (-98 42)"), std::string::npos) << features.output;
}

TEST_F(GeoPackageInTools, GisLibrarysValidatorFindsNothingEvenInItsExtraChecks) {
    const fs::path validator = "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py";
    if (!fs::exists(validator)) GTEST_SKIP() << "validate_gpkg.py (python3-gdal) is not installed";
    const test::CommandResult checked =
        test::runProgram({"/usr/bin/python3", validator.string(), "--extra", "--warning-as-error", target.string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    // Warnings already count as errors through the option above; asking for empty output as well
    // leaves no room for a remark that does not change the exit code.
    EXPECT_EQ(checked.output, "") << checked.output;
}

TEST_F(GeoPackageInTools, SqliteShellFindsASoundGeoPackage) {
    if (!installed("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
    const struct {
        const char* pragma;
        const char* answer;
    } cases[] = {
        {"PRAGMA integrity_check", "ok\n"},
        {"PRAGMA foreign_key_check", ""},
        {"PRAGMA application_id", "1196444487\n"},
        {"PRAGMA user_version", "10300\n"},
    };
    // The shell ends each row with a line break, hence "ok\n", and prints nothing at all when
    // foreign_key_check finds no violation.
    for (const auto& c : cases) {
        const test::CommandResult result = test::runProgram({"/usr/bin/sqlite3", target.string(), c.pragma});
        EXPECT_EQ(result.exitCode, 0) << c.pragma << ": " << result.output;
        EXPECT_EQ(result.output, c.answer) << c.pragma;
    }
}

TEST_F(GeoPackageInTools, XmlCheckerReadsTheStoredStyles) {
    if (!installed("sqlite3") || !installed("xmllint")) {
        GTEST_SKIP() << "sqlite3 or xmllint (libxml2-utils) is not installed";
    }
    const fs::path qml = dir / "style.qml";
    const fs::path sld = dir / "style.sld";
    // Test paths come from mkdtemp and hold no quote.
    const test::CommandResult written =
        test::runProgram({"/usr/bin/sqlite3", target.string(),
                          "SELECT writefile('" + qml.string() + "',styleQML),writefile('" + sld.string() +
                              "',styleSLD) FROM layer_styles"});
    // The checks below read the two files, so there is no point in going on when the shell could
    // not write them. writefile belongs to the sqlite3 shell and not to the SQLite library, which
    // is why the styles are not fetched over a RawConnection.
    ASSERT_EQ(written.exitCode, 0) << written.output;
    for (const fs::path& style : {qml, sld}) {
        const test::CommandResult result = test::runProgram({"/usr/bin/xmllint", "--noout", style.string()});
        EXPECT_EQ(result.exitCode, 0) << style << ": " << result.output;
        EXPECT_EQ(result.output, "") << style;
    }
    // Well-formed XML alone would not show that the heading survived. This looks for Notes &
    // <more> "it's" as an attribute value with its ampersand, brackets and both kinds of quote
    // escaped.
    EXPECT_NE(test::readFile(qml).find("name=\"Notes &amp; &lt;more&gt; &quot;it&apos;s&quot;\""), std::string::npos);
}

}  // namespace
}  // namespace pole
