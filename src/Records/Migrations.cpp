/*
 * Brings a database from the version passed in to the flat layout, in which one inspections row
 * holds its fields, GPS values and images. Versions below 16 first get the older tables; their
 * contents are converted, copied into new inspections columns, and the tables dropped. Steps read
 * what earlier steps created or converted, so their order matters. The version stays fixed
 * throughout and is not written back here.
 */
#include "Records/Migrations.h"

#include "Core/Inspection.h"
#include "Records/Schema.h"
#include "Records/Sql.h"

#include <array>
#include <utility>

namespace pole {

namespace {

void createLegacyReferenceSeeds(sqlite3* connection) {
    const std::array<const char*, 5> categories{"species", "preservative", "class", "height", "construction"};
    // The set rows must come first: seedReferenceValues looks up each set by category and
    // 'initial-1', and inserts nothing when it finds none.
    for (const char* category : categories) {
        execWithText(connection,
                     "INSERT OR IGNORE INTO reference_sets(category,version,provenance,verification) "
                     "VALUES(?,'initial-1','Customer supplied initial choices; not a dimensional "
                     "standards certification','Provisional')",
                     {category});
    }
    std::vector<std::string> heights;
    for (int feet = 20; feet <= 140; feet += 5) heights.push_back(std::to_string(feet));
    seedReferenceValues(connection, "species", {"SP", "WC", "DF", "LP"});
    seedReferenceValues(connection, "preservative", {"C", "P", "CCA", "Historical/Unknown"});
    seedReferenceValues(connection, "class",
                        {"8", "7", "6", "5", "4", "3", "2", "1", "0", "00", "000", "H1", "H2", "H3", "H4", "H5"});
    seedReferenceValues(connection, "height", heights);
    seedReferenceValues(connection, "construction", {"A1", "C5"});
}

void createCodeTables(sqlite3* connection, std::int32_t version) {
    for (const schema::CodeTable& entry : schema::kCodeTables) {
        exec(connection, schema::codeTableDefinition(entry.table));
        if (version < 5) {
            // Ordered by the values table's key, so that the code lists keep
            // ascending byte order whatever plan the query takes.
            execWithText(connection,
                         std::string("INSERT OR IGNORE INTO ") + entry.table +
                             "(set_id,code,label) SELECT v.set_id,v.code,v.label FROM reference_values v "
                             "JOIN reference_sets r ON r.id=v.set_id WHERE r.category=? "
                             "ORDER BY v.set_id,v.code",
                         {entry.category});
        }
    }
}

void applyCustomerTwoChanges(sqlite3* connection) {
    exec(connection,
         "INSERT OR IGNORE INTO reference_sets(category,version,provenance,verification) "
         "VALUES('construction','customer-2','Customer requested A1-A9, B1-B9, C1-C9; meanings not "
         "standards verified','Provisional')");
    // Gives 27 codes, A1 to C9, each serving as its own label. The set id comes from a lookup, so
    // the customer-2 row above has to exist.
    for (const char letter : {'A', 'B', 'C'}) {
        for (char digit = '1'; digit <= '9'; ++digit) {
            const std::string code{letter, digit};
            execWithText(connection,
                         "INSERT OR IGNORE INTO construction_codes(set_id,code,label) SELECT id,?,? "
                         "FROM reference_sets WHERE category='construction' AND version='customer-2'",
                         {code, code});
        }
    }
    exec(connection,
         "INSERT OR IGNORE INTO preservative_codes(set_id,code,label) "
         "SELECT set_id,'X','Historical/Unknown' FROM preservative_codes WHERE code='Historical/Unknown'");
    exec(connection, "DELETE FROM preservative_codes WHERE code='Historical/Unknown'");
    exec(connection,
         "INSERT OR IGNORE INTO reference_values(set_id,code,label) "
         "SELECT v.set_id,'X','Historical/Unknown' FROM reference_values v JOIN reference_sets r "
         "ON r.id=v.set_id WHERE r.category='preservative' AND v.code='Historical/Unknown'");
    // reference_values holds the codes of several categories, so this delete is confined to the
    // preservative sets; preservative_codes above needs no such filter.
    exec(connection,
         "DELETE FROM reference_values WHERE code='Historical/Unknown' AND set_id IN"
         "(SELECT id FROM reference_sets WHERE category='preservative')");
    exec(connection, "UPDATE inspection_fields SET value='X' WHERE name='preservative' AND value='Historical/Unknown'");
    // The new name is inserted beside the old one and the old rows go last. An inspection that
    // already lists both names would make a plain UPDATE collide.
    exec(connection,
         "INSERT OR IGNORE INTO inspection_methods SELECT inspection_id,'Sound & Bore' "
         "FROM inspection_methods WHERE method='Sound and Bore'");
    exec(connection,
         "INSERT OR IGNORE INTO inspection_methods SELECT inspection_id,'Excavate' "
         "FROM inspection_methods WHERE method='Full Excavate'");
    exec(connection, "DELETE FROM inspection_methods WHERE method IN('Sound and Bore','Full Excavate')");
}

// The cleanup of version 10: local creation times, GPS and media columns
// turned into fields, measurements into inch texts, obsolete fields and
// tables gone.
void cleanUpVersion10(sqlite3* connection) {
    // Not used by the cleanup itself: flattenInspections later reads and drops this table.
    exec(connection, schema::kInspectionPhotos);
    // The column's name records whether the shift was done, so times are not shifted twice. The
    // offset is signed minutes: 14:30 with -300 becomes 09:30. This has to precede the loop below,
    // which drops utc_offset_minutes.
    if (!hasColumn(connection, "inspections", "created_local")) {
        exec(connection, "ALTER TABLE inspections RENAME COLUMN created_utc TO created_local");
        exec(connection,
             "UPDATE inspections SET created_local=strftime('%Y-%m-%dT%H:%M:%f',created_local,"
             "printf('%+d minutes',utc_offset_minutes))");
    }
    for (const char* column : {"timezone_id", "utc_offset_minutes"}) {
        if (hasColumn(connection, "inspections", column)) {
            exec(connection, std::string("ALTER TABLE inspections DROP COLUMN ") + column);
        }
    }
    for (const char* column : {"accuracy_meters", "captured_utc", "validation", "gdop"}) {
        if (hasColumn(connection, "gps_readings", column)) {
            exec(connection, std::string("ALTER TABLE gps_readings DROP COLUMN ") + column);
        }
    }
    // Slot 2 becomes the field photo2. A field already stored under that name wins over the media
    // row.
    exec(connection,
         "INSERT OR IGNORE INTO inspection_fields(inspection_id,name,value) SELECT inspection_id,"
         "CASE WHEN kind='Drawing' THEN 'drawing_path' ELSE 'photo'||slot END,relative_path "
         "FROM media WHERE relative_path<>''");
    // The left join keeps inspections without a construction_mode row; their m.value is NULL, so
    // CASE falls to construction_order. This has to run before construction_extra is deleted
    // below.
    exec(connection,
         "INSERT INTO inspection_fields(inspection_id,name,value) SELECT x.inspection_id,"
         "CASE WHEN m.value='manual' THEN 'construction_manual' ELSE 'construction_order' END,x.value "
         "FROM inspection_fields x LEFT JOIN inspection_fields m ON m.inspection_id=x.inspection_id "
         "AND m.name='construction_mode' WHERE x.name='construction_extra' AND x.value<>'' "
         "ON CONFLICT(inspection_id,name) DO NOTHING");
    const std::array<std::pair<const char*, const char*>, 6> measurements{{
        {"original", "original_hundredths"},
        {"effective", "effective_hundredths"},
        {"decay_this", "decay_this_hundredths"},
        {"decay_last", "decay_last_hundredths"},
        {"reading1", "reading1_hundredths"},
        {"clearance", "clearance_hundredths"},
    }};
    for (const auto& [field, column] : measurements) {
        // A column name cannot be bound as a parameter, so it is spliced in from the fixed list.
        // Dividing by 100.0 forces real arithmetic, and %g drops trailing zeros: 3150 becomes
        // '31.5' and 3200 becomes '32'.
        execWithText(connection,
                     std::string("INSERT OR IGNORE INTO inspection_fields(inspection_id,name,value) "
                                 "SELECT inspection_id,?,printf('%g',") +
                         column + "/100.0) FROM pole_measurements WHERE " + column + " IS NOT NULL",
                     {field});
    }
    exec(connection,
         "DELETE FROM inspection_fields WHERE name IN ('reading2','reading3','construction_extra',"
         "'warning_ack','gps_warning_ack','internal') OR (name IN ('header_township','header_range',"
         "'header_section') AND inspection_id IN(SELECT id FROM inspections WHERE status='Completed'))");
    // A boron or superfume row survives only with value '1' and no filled count. Boron '1' with
    // boron_count '3' is deleted; with an empty or absent count it stays.
    exec(connection,
         "DELETE FROM inspection_fields WHERE name IN ('boron','superfume') AND (value<>'1' OR EXISTS("
         "SELECT 1 FROM inspection_fields c WHERE c.inspection_id=inspection_fields.inspection_id AND "
         "c.name=CASE inspection_fields.name WHEN 'boron' THEN 'boron_count' ELSE 'superfume_count' END "
         "AND c.value<>''))");
    // Comes after the conversions above, because they may read names that knownFieldNames rejects,
    // such as an old mode or flag.
    std::vector<std::string> unknown;
    for (std::string& name : queryTextRows(connection, "SELECT DISTINCT name FROM inspection_fields", {}, 1)) {
        if (!knownFieldNames(name)) unknown.push_back(std::move(name));
    }
    for (const std::string& name : unknown) {
        execWithText(connection, "DELETE FROM inspection_fields WHERE name=?", {name});
    }
    for (const char* table : {"reference_values", "utility_settings", "pole_measurements", "media"}) {
        exec(connection, std::string("DROP TABLE IF EXISTS ") + table);
    }
}

}  // namespace

// From version 16 on the first block is skipped, because the tables it creates are ones that
// flattenInspections drops. Version 14 runs everything but addEdmColumn; version 15 also skips
// addGpsColumns, which must come before flattening because the GPS values are copied out of
// gps_readings there.
void migrateDatabase(sqlite3* connection, std::int32_t version, InvoiceDesignUpgrade invoiceDesignUpgrade) {
    if (version < 16) {
        createBaseSchema(connection, version);
        migrateLegacyColumns(connection, version);
    }
    migrateTimesheetsAndInvoices(connection, version, invoiceDesignUpgrade);
    if (version <= 14) addGpsColumns(connection);
    if (version <= 15) flattenInspections(connection);
    // addEdmColumn does not look for an existing column, so it is held to exactly version 16.
    if (version == 16) addEdmColumn(connection);
}

// The order carries data: the seeds need the reference tables, createCodeTables copies those
// seeds, and applyCustomerTwoChanges edits the code tables. Below version 11, media and
// pole_measurements must exist even if empty, because cleanUpVersion10 queries them without a test
// before it drops them.
void createBaseSchema(sqlite3* connection, std::int32_t version) {
    exec(connection, schema::kLegacyInspections);
    exec(connection, schema::kGpsReadings);
    if (version < 11) exec(connection, schema::kMedia);
    exec(connection, schema::kReferenceSets);
    if (version < 11) exec(connection, schema::kReferenceValues);
    exec(connection, schema::kInspectionsPoleIndex);
    exec(connection, schema::kInspectionFields);
    exec(connection, schema::kInspectionConstruction);
    exec(connection, schema::kInspectionMethods);
    if (version < 2) createLegacyReferenceSeeds(connection);
    if (version < 11) exec(connection, schema::kUtilitySettings);
    exec(connection, schema::kCadastralFeatures);
    exec(connection, schema::kCadastralVertices);
    exec(connection, schema::kPoleDimensions);
    if (version < 11) exec(connection, schema::kPoleMeasurements);
    createCodeTables(connection, version);
    if (version < 6) applyCustomerTwoChanges(connection);
    exec(connection, schema::kCircumferenceReferences);
}

// The code doubles as its label. When the category has no 'initial-1' set, the SELECT gives no row
// and nothing is inserted.
void seedReferenceValues(sqlite3* connection, const std::string& category, const std::vector<std::string>& codes) {
    for (const std::string& code : codes) {
        execWithText(connection,
                     "INSERT OR IGNORE INTO reference_values(set_id,code,label) SELECT id,?,? "
                     "FROM reference_sets WHERE category=? AND version='initial-1'",
                     {code, code, category});
    }
}

// Versions below 8 first make sure of job_number and then join versions 8 to 10 in the cleanup;
// versions 11 and up only get the photo table.
void migrateLegacyColumns(sqlite3* connection, std::int32_t version) {
    if (version < 8) {
        if (!hasColumn(connection, "inspections", "job_number")) {
            exec(connection,
                 "ALTER TABLE inspections ADD COLUMN job_number TEXT NOT NULL DEFAULT '' "
                 "CHECK(length(job_number)<=16 AND job_number NOT GLOB '*[^A-Za-z0-9-]*')");
        }
    } else if (version >= 11) {
        exec(connection, schema::kInspectionPhotos);
        return;
    }
    cleanUpVersion10(connection);
}

// Runs for every version given to migrateDatabase. The callback is called for version 13 alone,
// after the loop, so the invoice design tables exist when it starts.
void migrateTimesheetsAndInvoices(sqlite3* connection, std::int32_t version,
                                  InvoiceDesignUpgrade invoiceDesignUpgrade) {
    for (const char* table : {schema::kTimesheetEmployees, schema::kTimesheetWeeks, schema::kTimesheetDefaults,
                              schema::kTimesheetHours, schema::kWorkingTimesheet, schema::kWorkingTimesheetRows,
                              schema::kInvoiceDesigns, schema::kInvoiceDesignAssets, schema::kInvoiceRuns}) {
        exec(connection, table);
    }
    if (version == 13) invoiceDesignUpgrade(connection);
}

// A column already there is skipped, since SQLite refuses to add a duplicate.
void addGpsColumns(sqlite3* connection) {
    const std::set<std::string> present = columnNames(connection, "gps_readings");
    const std::array<std::pair<const char*, const char*>, 7> columns{{
        {"GPSDateTimeUTC", "TEXT"},
        {"GPSHorizontalAccuracy", "REAL"},
        {"GPSFixQuality", "INTEGER"},
        {"GPSSatellitesUsed", "INTEGER"},
        {"GPSHDOP", "REAL"},
        {"GPSPositionSource", "INTEGER"},
        {"GPSAccuracyMethod", "INTEGER"},
    }};
    for (const auto& [name, type] : columns) {
        if (present.count(name) == 0) {
            exec(connection, std::string("ALTER TABLE gps_readings ADD COLUMN ") + name + " " + type);
        }
    }
}

// The columns must be added first, as the updates write to them, and the tables dropped last. It
// cannot run twice on a database: afterwards the tables it reads are gone.
void flattenInspections(sqlite3* connection) {
    addInspectionColumns(columnNames(connection, "inspections"), connection);
    // The key is both the target column and the field name to look up. An inspection without that
    // field gets NULL, even when the column held something before.
    for (const char* key : kInspectionFieldNames) {
        execWithText(connection,
                     std::string("UPDATE inspections SET ") + key +
                         "=(SELECT value FROM inspection_fields WHERE inspection_id=inspections.id "
                         "AND name=?)",
                     {key});
    }
    // group_concat gives 'A1, B2' for two codes and NULL for none; SQLite does not promise the
    // order of the joined items.
    exec(connection,
         "UPDATE inspections SET construction_codes=(SELECT group_concat(code, ', ') FROM "
         "inspection_construction WHERE inspection_id=inspections.id),inspection_methods=(SELECT "
         "group_concat(method, ', ') FROM inspection_methods WHERE inspection_id=inspections.id)");
    for (const char* column : schema::kGpsColumns) {
        exec(connection, std::string("UPDATE inspections SET ") + column + "=(SELECT " + column +
                             " FROM gps_readings WHERE inspection_id=inspections.id)");
    }
    for (int slot = 1; slot <= 3; ++slot) {
        const std::string prefix = "image_" + std::to_string(slot);
        const std::string from =
            " FROM inspection_photos WHERE inspection_id=inspections.id AND slot=" + std::to_string(slot);
        exec(connection, "UPDATE inspections SET " + prefix + "_mime=(SELECT mime" + from + ")," + prefix +
                             "_data=(SELECT data" + from + ")");
    }
    // No IF EXISTS here, so each table has to be there. createBaseSchema makes four of them, and
    // migrateLegacyColumns sees to inspection_photos on both of its paths.
    for (const char* table :
         {"inspection_fields", "inspection_methods", "inspection_construction", "gps_readings", "inspection_photos"}) {
        exec(connection, std::string("DROP TABLE ") + table);
    }
}

void addEdmColumn(sqlite3* connection) {
    exec(connection, std::string("ALTER TABLE inspections ADD COLUMN EDM ") + schema::kEdmType);
}

void addInspectionColumns(const std::set<std::string>& columns, sqlite3* connection) {
    for (const schema::ColumnDefinition& column : schema::flatInspectionColumns()) {
        addInspectionColumn(columns, connection, column.name, column.type);
    }
}

// name and type go into the SQL unquoted, so they must be plain schema text and not user input.
void addInspectionColumn(const std::set<std::string>& columns, sqlite3* connection, const std::string& name,
                         const std::string& type) {
    if (columns.count(name) != 0) return;
    exec(connection, "ALTER TABLE inspections ADD COLUMN " + name + " " + type);
}

// Unlike addInspectionColumn it does not look first; SQLite reports an error for an absent column.
void dropInspectionColumn(sqlite3* connection, const std::string& name) {
    exec(connection, "ALTER TABLE inspections DROP COLUMN " + name);
}

void dropInspectionColumns(sqlite3* connection) {
    for (const schema::ColumnDefinition& column : schema::flatInspectionColumns()) {
        dropInspectionColumn(connection, column.name);
    }
}

// Column 1 of table_info is the name. An unknown table gives no rows, so the set is empty and
// hasColumn answers false.
std::set<std::string> columnNames(sqlite3* connection, const std::string& table) {
    std::set<std::string> names;
    Statement statement(connection, "PRAGMA table_info(" + table + ")");
    while (statement.step()) names.insert(statement.columnText(1));
    return names;
}

bool hasColumn(sqlite3* connection, const std::string& table, const std::string& column) {
    return columnNames(connection, table).count(column) != 0;
}

bool knownFieldNames(const std::string& name) { return isInspectionFieldName(name); }

}  // namespace pole
