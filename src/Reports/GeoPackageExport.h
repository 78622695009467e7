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

namespace pole {

class Database;
class InspectionSource;

// Writes the records the definition exports as one point layer of a
// GeoPackage 1.3 file: one feature per record with the record id as feature
// id, its GPS position as a WGS 84 point, one column per field of the
// definition (pictures as BLOBs) and a default map style. The records are
// read from the source a batch at a time and written as their rows are built:
// what the export holds does not grow with the number of records. The file
// is built in a temporary sibling, checked with SQLite's integrity and
// foreign-key checks, flushed and only then moved over the target; on any
// failure the target is as it was and no temporary file remains. Throws
// std::runtime_error with the sentence to show. Reports its progress as the
// records are read and the file is checked (an exception from the callback
// stops the export).
void exportGeoPackage(const std::filesystem::path& target, const ExportDefinition& definition,
                      const InspectionSource& records, const Database& database, const Progress& progress = {});

// Prepares, steps once and finalizes one statement; a failure throws
// "GeoPackage: " and SQLite's message. The other statements of the file are
// Records' Statement with that failure prefix.
void execGeoPackageSql(sqlite3* connection, const std::string& sql);

// Returns for SQLITE_OK, SQLITE_ROW and SQLITE_DONE; any other code throws
// "GeoPackage: " and SQLite's message of the connection.
void checkGeoPackageSqlite(sqlite3* connection, int result);

// The identifier in double quotes, each double quote doubled.
std::string quoteSqlIdentifier(std::string_view identifier);

// The 29-byte GeoPackage geometry of the position: the standard header (no
// envelope, EPSG 4326) and a little-endian WKB point, longitude as X.
std::array<std::uint8_t, 29> makeGeoPackagePoint(const GpsReading& reading);

// The candidate with underscores put in front until its lower-case form
// (A to Z only) is not among the used names; records that form as used.
std::string uniqueColumnName(std::set<std::string>& used, std::string_view candidate);

}  // namespace pole
