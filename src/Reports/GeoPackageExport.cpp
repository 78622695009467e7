#include "Reports/GeoPackageExport.h"

#include "Configuration/ExportDefinitions.h"
#include "Core/Files.h"
#include "Core/ProtectedFiles.h"
#include "Core/Text.h"
#include "Records/Database.h"
#include "Records/Sql.h"
#include "Records/WriterVfs.h"
#include "Reports/EdmInteger.h"
#include "Reports/ExportOutput.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageStyle.h"
#include "Reports/ImageExportSource.h"
#include "Reports/InspectionSource.h"
#include "Reports/TemporaryOutput.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pole {

namespace {

[[noreturn]] void fail(const char* sentence) { throw std::runtime_error(sentence); }

// What stands before SQLite's message when the GeoPackage file fails.
constexpr const char* kFailure = "GeoPackage: ";

// Writes one row and makes the statement ready for the next.
void writeRow(Statement& statement) {
    statement.stepDone();
    statement.reset();
}

constexpr const char* kWgs84Wkt =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]";

constexpr const char* kFeatureDescription =
    "ZUNO VESK inspection records, WGS84 point locations and embedded original drawing/photo bytes; field rules "
    "from AccessExportFields.xml. Missing coordinates have NULL geometry.";

// The tables every GeoPackage holds, in the order they are created; the
// spatial reference rows follow the third, the extension rows the sixth.
constexpr const char* kSpatialRefSys =
    "CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL,srs_id INTEGER NOT NULL PRIMARY KEY,organization "
    "TEXT NOT NULL,organization_coordsys_id INTEGER NOT NULL,definition TEXT NOT NULL,description TEXT)";
constexpr const char* kContents =
    "CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY,data_type TEXT NOT NULL,identifier TEXT "
    "UNIQUE,description TEXT DEFAULT '',last_change DATETIME NOT NULL DEFAULT "
    "(strftime('%Y-%m-%dT%H:%M:%fZ','now')),min_x DOUBLE,min_y DOUBLE,max_x DOUBLE,max_y DOUBLE,srs_id "
    "INTEGER,FOREIGN KEY(srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id))";
constexpr const char* kGeometryColumns =
    "CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL,column_name TEXT NOT NULL,geometry_type_name "
    "TEXT NOT NULL,srs_id INTEGER NOT NULL,z TINYINT NOT NULL,m TINYINT NOT NULL,PRIMARY "
    "KEY(table_name,column_name),UNIQUE(table_name),FOREIGN KEY(table_name) REFERENCES "
    "gpkg_contents(table_name),FOREIGN KEY(srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id))";
constexpr const char* kExtensions =
    "CREATE TABLE gpkg_extensions (table_name TEXT,column_name TEXT,extension_name TEXT NOT NULL,definition TEXT "
    "NOT NULL,scope TEXT NOT NULL,UNIQUE(table_name,column_name,extension_name))";
constexpr const char* kDataColumnConstraints =
    "CREATE TABLE gpkg_data_column_constraints (constraint_name TEXT NOT NULL,constraint_type TEXT NOT "
    "NULL,value TEXT,min NUMERIC,min_is_inclusive BOOLEAN,max NUMERIC,max_is_inclusive BOOLEAN,description "
    "TEXT,UNIQUE(constraint_name,constraint_type,value))";
constexpr const char* kDataColumns =
    "CREATE TABLE gpkg_data_columns (table_name TEXT NOT NULL,column_name TEXT NOT NULL,name TEXT,title "
    "TEXT,description TEXT,mime_type TEXT,constraint_name TEXT,PRIMARY KEY(table_name,column_name),FOREIGN "
    "KEY(table_name) REFERENCES gpkg_contents(table_name))";
constexpr const char* kLayerStyles =
    "CREATE TABLE layer_styles (id INTEGER PRIMARY KEY AUTOINCREMENT,f_table_catalog TEXT,f_table_schema "
    "TEXT,f_table_name TEXT,f_geometry_column TEXT,styleName TEXT,styleQML TEXT,styleSLD TEXT,useAsDefault "
    "BOOLEAN,description TEXT,owner TEXT,ui TEXT,update_time DATETIME DEFAULT "
    "(strftime('%Y-%m-%dT%H:%M:%fZ','now')))";

struct SpatialReference {
    const char* name;
    std::int64_t id;
    const char* organization;
    const char* definition;
    const char* description;
};

constexpr SpatialReference kSpatialReferences[] = {
    {"Undefined Cartesian SRS", -1, "NONE", "undefined", "Undefined coordinate system"},
    {"Undefined geographic SRS", 0, "NONE", "undefined", "Undefined coordinate system"},
    {"WGS 84", 4326, "EPSG", kWgs84Wkt, "WGS84 longitude/latitude in degrees"},
};

// The smallest and largest longitude and latitude of the points written.
struct Extent {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    bool any = false;

    void widen(double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        any = true;
    }
};

bool hasMappablePosition(const Inspection& record) {
    if (!record.gps) return false;
    const double latitude = record.gps->latitude;
    const double longitude = record.gps->longitude;
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0 &&
           std::abs(longitude) <= 180.0;
}

void putLittleEndian(std::uint8_t* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The feature table's columns besides the feature id and the geometry.
struct FeatureColumns {
    std::string featureId;
    std::string geometry;
    std::vector<std::size_t> fields;  // positions in the definition, the record_id field left out
};

// Hands each exported record with its row of texts, in feature order, to the
// visitor, and tells the progress after each how many of how many are done.
using FeatureVisitor = std::function<void(const Inspection&, const std::vector<std::string>&)>;
using FeatureRows = std::function<void(const FeatureVisitor&, const Progress&)>;

FeatureColumns chooseFeatureColumns(const ExportDefinition& definition) {
    const std::vector<ExportField>& fields = definition.fields;
    std::set<std::string> used;
    std::optional<std::size_t> recordIdField;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.empty() || !used.insert(asciiLower(fields[i].source)).second) {
            fail("Duplicate export column.");
        }
        if (fields[i].source == "record_id") recordIdField = i;
    }
    FeatureColumns columns;
    columns.featureId = recordIdField ? fields[*recordIdField].source : uniqueColumnName(used, "fid");
    columns.geometry = uniqueColumnName(used, "geom");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != recordIdField) columns.fields.push_back(i);
    }
    return columns;
}

const char* declaredType(std::string_view source) {
    if (isImageExportSource(source)) return " BLOB";
    return source == "EDM" ? " INTEGER" : " TEXT";
}

void createMetadataTables(sqlite3* connection) {
    execGeoPackageSql(connection, kSpatialRefSys);
    execGeoPackageSql(connection, kContents);
    execGeoPackageSql(connection, kGeometryColumns);
    Statement reference(connection, "INSERT INTO gpkg_spatial_ref_sys VALUES(?,?,?,?,?,?)", kFailure);
    for (const SpatialReference& row : kSpatialReferences) {
        reference.bindText(1, row.name);
        reference.bindInt64(2, row.id);
        reference.bindText(3, row.organization);
        reference.bindInt64(4, row.id);
        reference.bindText(5, row.definition);
        reference.bindText(6, row.description);
        writeRow(reference);
    }
    execGeoPackageSql(connection, kExtensions);
    execGeoPackageSql(connection, kDataColumnConstraints);
    execGeoPackageSql(connection, kDataColumns);
    Statement extension(connection,
                        "INSERT INTO gpkg_extensions VALUES(?,NULL,'gpkg_schema',"
                        "'http://www.geopackage.org/spec/#extension_schema','read-write')",
                        kFailure);
    for (const char* described : {"gpkg_data_columns", "gpkg_data_column_constraints"}) {
        extension.bindText(1, described);
        writeRow(extension);
    }
}

void describeFeatureTable(sqlite3* connection, const ExportDefinition& definition, const FeatureColumns& columns) {
    const std::string& name = definition.name;
    Statement contents(connection,
                       "INSERT INTO gpkg_contents(table_name,data_type,identifier,description,srs_id) "
                       "VALUES(?,'features',?,?,4326)",
                       kFailure);
    contents.bindText(1, name);
    contents.bindText(2, name);
    contents.bindText(3, kFeatureDescription);
    writeRow(contents);

    Statement geometry(connection, "INSERT INTO gpkg_geometry_columns VALUES(?,?,'POINT',4326,0,0)", kFailure);
    geometry.bindText(1, name);
    geometry.bindText(2, columns.geometry);
    writeRow(geometry);

    Statement described(connection, "INSERT INTO gpkg_data_columns(table_name,column_name,title) VALUES(?,?,?)",
                        kFailure);
    for (const ExportField& field : definition.fields) {
        described.bindText(1, name);
        described.bindText(2, field.source);
        described.bindText(3, field.name);
        writeRow(described);
    }
}

// What writing the features leaves for the rest of the file.
struct WrittenFeatures {
    Extent extent;
    std::vector<std::int64_t> flagged;  // REJECT and DANGER records, in feature order
};

// Writes one feature per record as the rows come.
WrittenFeatures insertFeatures(sqlite3* connection, const ExportDefinition& definition, const FeatureRows& rows,
                               const FeatureColumns& columns, const Database& database, const Progress& progress) {
    const std::vector<ExportField>& fields = definition.fields;
    std::string sql = "INSERT INTO " + quoteSqlIdentifier(definition.name) + " (" +
                      quoteSqlIdentifier(columns.featureId) + "," + quoteSqlIdentifier(columns.geometry);
    std::string values = ") VALUES(?1,?2";
    for (std::size_t n = 0; n < columns.fields.size(); ++n) {
        sql += "," + quoteSqlIdentifier(fields[columns.fields[n]].source);
        values += ",?" + std::to_string(n + 3);
    }
    Statement insert(connection, sql + values + ")", kFailure);

    WrittenFeatures written;
    Extent& extent = written.extent;
    rows(
        [&](const Inspection& record, const std::vector<std::string>& row) {
            if (row.size() != fields.size()) fail("Invalid export row.");
            insert.bindInt64(1, record.id);
            if (hasMappablePosition(record)) {
                const auto point = makeGeoPackagePoint(*record.gps);
                insert.bindBlob(2, point.data(), point.size());
                extent.widen(record.gps->longitude, record.gps->latitude);
            }
            for (std::size_t n = 0; n < columns.fields.size(); ++n) {
                const std::size_t i = columns.fields[n];
                const int parameter = static_cast<int>(n + 3);
                const std::string& source = fields[i].source;
                if (isImageExportSource(source)) {
                    // One picture at a time: it is copied into the statement and let go.
                    if (const auto image = loadImageExportSource(database, record, source)) {
                        insert.bindBlob(parameter, image->bytes.data(), image->bytes.size());
                    }
                } else if (row[i].empty()) {
                    // NULL, as unbound.
                } else if (source == "EDM") {
                    insert.bindInt64(parameter,
                                     edmInteger(row[i], std::numeric_limits<std::int64_t>::min(),
                                                std::numeric_limits<std::int64_t>::max(), record.id, fields[i].name));
                } else {
                    insert.bindText(parameter, row[i]);
                }
            }
            writeRow(insert);
            if (isFlaggedInspection(record)) written.flagged.push_back(record.id);
        },
        progress);
    return written;
}

void storeExtent(sqlite3* connection, const std::string& tableName, const Extent& extent) {
    Statement update(connection, "UPDATE gpkg_contents SET min_x=?,min_y=?,max_x=?,max_y=? WHERE table_name=?",
                     kFailure);
    update.bindDouble(1, extent.minX);
    update.bindDouble(2, extent.minY);
    update.bindDouble(3, extent.maxX);
    update.bindDouble(4, extent.maxY);
    update.bindText(5, tableName);
    writeRow(update);
}

void storeStyle(sqlite3* connection, const ExportDefinition& definition, const std::vector<std::int64_t>& flagged,
                const FeatureColumns& columns) {
    execGeoPackageSql(connection, kLayerStyles);
    execGeoPackageSql(
        connection,
        "INSERT INTO gpkg_contents(table_name,data_type,identifier,description) VALUES('layer_styles','attributes',"
        "'layer_styles','Embedded QGIS default point styling and self-contained image preview forms')");
    const QgisStyle style = writeQgisStyle(definition, flagged, columns.featureId);
    Statement insert(
        connection,
        "INSERT INTO layer_styles(f_table_catalog,f_table_schema,f_table_name,f_geometry_column,styleName,styleQML,"
        "styleSLD,useAsDefault,description,owner,ui) VALUES('','',?,?,?,?,?,1,'Black dots; REJECT and DANGER red; "
        "embedded image preview tabs','ZUNO VESK','')",
        kFailure);
    insert.bindText(1, definition.name);
    insert.bindText(2, columns.geometry);
    insert.bindText(3, "ZUNO VESK");
    insert.bindText(4, style.qml);
    insert.bindText(5, style.sld);
    writeRow(insert);
}

// Closes the GeoPackage connection when the export leaves; closing abandons
// a transaction still open.
class GeoPackageConnection {
public:
    GeoPackageConnection() = default;
    ~GeoPackageConnection() { sqlite3_close_v2(connection_); }
    GeoPackageConnection(const GeoPackageConnection&) = delete;
    GeoPackageConnection& operator=(const GeoPackageConnection&) = delete;

    sqlite3** out() noexcept { return &connection_; }
    sqlite3* get() const noexcept { return connection_; }
    void close() {
        checkGeoPackageSqlite(connection_, sqlite3_close(connection_));
        connection_ = nullptr;
    }

private:
    sqlite3* connection_ = nullptr;
};

void checkFinishedFile(sqlite3* connection) {
    Statement integrity(connection, "PRAGMA integrity_check", kFailure);
    if (!integrity.step() || integrity.columnText(0) != "ok") fail("GeoPackage integrity check failed.");
    Statement references(connection, "PRAGMA foreign_key_check", kFailure);
    if (references.step()) fail("GeoPackage reference integrity failed.");
}

}  // namespace

void checkGeoPackageSqlite(sqlite3* connection, int result) {
    if (result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE) return;
    throw std::runtime_error(std::string(kFailure) +
                             (connection != nullptr ? sqlite3_errmsg(connection) : "SQLite operation failed"));
}

void execGeoPackageSql(sqlite3* connection, const std::string& sql) {
    Statement statement(connection, sql, kFailure);
    statement.step();
}

std::string quoteSqlIdentifier(std::string_view identifier) {
    std::string quoted = "\"";
    for (const char c : identifier) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::array<std::uint8_t, 29> makeGeoPackagePoint(const GpsReading& reading) {
    std::array<std::uint8_t, 29> point{};
    point[0] = 'G';
    point[1] = 'P';
    point[2] = 0;     // version 1 of the binary format
    point[3] = 0x01;  // standard geometry, not empty, no envelope, little-endian
    putLittleEndian(&point[4], 4326, 4);
    point[8] = 1;                      // WKB little-endian
    putLittleEndian(&point[9], 1, 4);  // WKB Point
    putLittleEndian(&point[13], std::bit_cast<std::uint64_t>(reading.longitude), 8);
    putLittleEndian(&point[21], std::bit_cast<std::uint64_t>(reading.latitude), 8);
    return point;
}

std::string uniqueColumnName(std::set<std::string>& used, std::string_view candidate) {
    std::string name(candidate);
    while (used.count(asciiLower(name)) != 0) name.insert(name.begin(), '_');
    used.insert(asciiLower(name));
    return name;
}

namespace {

void checkDefinition(const ExportDefinition& definition) {
    if (definition.format != kAccessExport) fail("GeoPackage uses AccessExportFields.xml.");
    if (definition.fields.empty()) fail("Invalid export table.");
}

void writeFeatureFile(sqlite3* connection, const ExportDefinition& definition, const FeatureRows& rows,
                      const Database& database, const Progress& featuresWritten) {
    const std::string lowerName = asciiLower(definition.name);
    if (definition.name.empty() || lowerName.starts_with("gpkg_") || lowerName.starts_with("sqlite_") ||
        lowerName == "layer_styles") {
        fail("Export table name is reserved by GeoPackage/SQLite.");
    }
    const FeatureColumns columns = chooseFeatureColumns(definition);

    createMetadataTables(connection);
    std::string create = "CREATE TABLE " + quoteSqlIdentifier(definition.name) + " (" +
                         quoteSqlIdentifier(columns.featureId) + " INTEGER PRIMARY KEY NOT NULL," +
                         quoteSqlIdentifier(columns.geometry) + " POINT";
    for (const std::size_t i : columns.fields) {
        create += "," + quoteSqlIdentifier(definition.fields[i].source) + declaredType(definition.fields[i].source);
    }
    execGeoPackageSql(connection, create + ")");
    describeFeatureTable(connection, definition, columns);

    const WrittenFeatures written = insertFeatures(connection, definition, rows, columns, database, featuresWritten);
    if (written.extent.any) storeExtent(connection, definition.name, written.extent);
    storeStyle(connection, definition, written.flagged, columns);
}

// The rows of the records the definition exports, read a batch at a time and
// each built as its feature is written, so that only one batch is held.
FeatureRows rowsOfSource(const ExportDefinition& definition, const InspectionSource& records) {
    return [&definition, &records](const FeatureVisitor& visit, const Progress& progress) {
        const std::vector<std::int64_t> ids = records.ids();
        const ExportRowTexts texts(definition);
        std::size_t done = 0;
        forEachInspection(records, ids, [&](const Inspection& record) {
            if (exportsInspection(definition, record)) visit(record, texts.row(record));
            if (progress) progress(++done, ids.size());
        });
    };
}

// Builds the file in a temporary sibling and moves it over the target once
// it is complete, checked and flushed.
void exportThroughTemporary(const std::filesystem::path& target, const Database& database, const Progress& progress,
                            const std::function<void(sqlite3*, const Progress&)>& write) {
    if (isProtectedFile(target, database.path(), {})) fail("Choose an output other than the live inspection database.");

    // The features with their pictures take most of the time, the checks of
    // the finished file most of the rest.
    ProgressSteps steps(progress, {80, 15, 5});
    steps.next();
    removeStaleTemporaries(target);
    const TemporaryOutputFile temporary(makeTempSibling(target));
    {
        GeoPackageConnection connection;
        // Created first by the program itself, with the mode SQLite would give
        // it, so that a failure keeps the creation's own reason: SQLite's
        // retry read-only would leave "No such file or directory" instead.
        const int created = createNewFile(temporary.path(), 0644);
        // Through the program's file layer, as every file it writes: a full
        // or failing disk reaches the export as SQLite's error.
        if (sqlite3_open_v2(temporary.path().c_str(), connection.out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            recordsVfsName()) != SQLITE_OK) {
            constexpr const char* kCannotCreate = "Cannot create GeoPackage temporary file.";
            throw std::runtime_error(created != 0 && created != EEXIST
                                         ? withReason(kCannotCreate, created)
                                         : withSystemReason(kCannotCreate, connection.get()));
        }
        for (const char* pragma :
             {"PRAGMA foreign_keys=ON", "PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL",
              "PRAGMA application_id=1196444487", "PRAGMA user_version=10300", "BEGIN IMMEDIATE"}) {
            execGeoPackageSql(connection.get(), pragma);
        }
        write(connection.get(), [&steps](std::size_t done, std::size_t total) { steps.advance(done, total); });
        execGeoPackageSql(connection.get(), "COMMIT");
        steps.next();
        checkFinishedFile(connection.get());
        connection.close();
    }
    steps.next();
    replaceOutputFile(temporary.path(), target);
    steps.finish();
}

}  // namespace

void exportGeoPackage(const std::filesystem::path& target, const ExportDefinition& definition,
                      const InspectionSource& records, const Database& database, const Progress& progress) {
    checkDefinition(definition);
    exportThroughTemporary(target, database, progress, [&](sqlite3* connection, const Progress& featuresWritten) {
        writeFeatureFile(connection, definition, rowsOfSource(definition, records), database, featuresWritten);
    });
}

}  // namespace pole
