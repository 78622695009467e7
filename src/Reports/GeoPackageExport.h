#pragma once

#include "Core/GpsReading.h"
#include "Core/Inspection.h"
#include "Core/Progress.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pole {

class Database;
class InspectionSource;

// Writes the table as one point layer of a GeoPackage 1.3 file: one feature
// per record with the record id as feature id, its GPS position as a WGS 84
// point, one column per field of the definition (pictures as BLOBs) and a
// default map style. The file is built in a temporary sibling, checked with
// SQLite's integrity and foreign-key checks, flushed and only then moved over
// the target; on any failure the target is as it was and no temporary file
// remains. Throws std::runtime_error with the sentence to show. Reports its
// progress as the features are written and the file is checked (an exception
// from the callback stops the export).
void exportGeoPackage(const std::filesystem::path& target, const ExportTable& table, const Database& database,
                      const Progress& progress = {});
// The same file for the records the definition exports, read from the source
// a batch at a time and written as their rows are built: what the export
// holds does not grow with the number of records. The progress counts the
// records read.
void exportGeoPackage(const std::filesystem::path& target, const ExportDefinition& definition,
                      const InspectionSource& records, const Database& database, const Progress& progress = {});

// Runs one statement of generated SQL on the GeoPackage connection.
using GeoPackageSqlRunner = std::function<void(sqlite3*, const std::string&)>;

// Creates and fills every table inside the caller's transaction; the runner
// takes the table statements, the database only gives the pictures. The
// progress hears after each feature how many of them are written.
void writeGeoPackage(sqlite3* connection, const ExportTable& table, const GeoPackageSqlRunner& run,
                     const Database& database, const Progress& featuresWritten = {});

// Prepares, steps once and finalizes one statement.
void execGeoPackageSql(sqlite3* connection, const std::string& sql);

// Returns for SQLITE_OK, SQLITE_ROW and SQLITE_DONE; any other code throws
// "GeoPackage: " and SQLite's message of the connection.
void checkGeoPackageSqlite(sqlite3* connection, int result);

// One prepared statement of the GeoPackage connection, finalized when the
// guard ends. Texts and bytes are bound as copies.
class GeoPackageStatement {
public:
    GeoPackageStatement(sqlite3* connection, const std::string& sql);
    ~GeoPackageStatement();
    GeoPackageStatement(const GeoPackageStatement&) = delete;
    GeoPackageStatement& operator=(const GeoPackageStatement&) = delete;

    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindText(int index, std::string_view text);
    void bindBlob(int index, const void* data, std::size_t size);
    // One step; true when it yields a row.
    bool step();
    // The text of a column of the row at hand ("" for NULL).
    std::string columnText(int column) const;
    // Steps a statement that writes, then resets it and clears its bindings
    // for the next row.
    void run();

private:
    sqlite3* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

// The identifier in double quotes, each double quote doubled.
std::string quoteSqlIdentifier(std::string_view identifier);

// The 29-byte GeoPackage geometry of the position: the standard header (no
// envelope, EPSG 4326) and a little-endian WKB point, longitude as X.
std::array<std::uint8_t, 29> makeGeoPackagePoint(const GpsReading& reading);

// The candidate with underscores put in front until its lower-case form
// (A to Z only) is not among the used names; records that form as used.
std::string uniqueColumnName(std::set<std::string>& used, std::string_view candidate);

}  // namespace pole
