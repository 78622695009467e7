#pragma once

#include "Records/Database.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace pole {

// Steps that bring a records file of any earlier version (0 for a new file)
// to version 17. The database's constructor runs them, in the order of
// migrateDatabase, inside one savepoint; none catches anything.

// Runs the whole chain for a file at version v (below 18); at version 13 the
// invoice design upgrade must be given. Does not write user_version.
void migrateDatabase(sqlite3* connection, std::int32_t version, InvoiceDesignUpgrade invoiceDesignUpgrade);

// Legacy and reference tables, seeds and code tables (v < 16).
void createBaseSchema(sqlite3* connection, std::int32_t version);
// job_number, the cleanup of version 10 and inspection_photos (v < 16).
void migrateLegacyColumns(sqlite3* connection, std::int32_t version);
// Timesheet and invoice tables (every v); the invoice design upgrade (v = 13).
void migrateTimesheetsAndInvoices(sqlite3* connection, std::int32_t version, InvoiceDesignUpgrade invoiceDesignUpgrade);
// The seven GPS columns of gps_readings (v <= 14).
void addGpsColumns(sqlite3* connection);
// Flat columns on inspections filled from the legacy tables, which go (v <= 15).
void flattenInspections(sqlite3* connection);
// The EDM column (v = 16).
void addEdmColumn(sqlite3* connection);

// Adds every flat column of inspections that `columns` does not list.
void addInspectionColumns(const std::set<std::string>& columns, sqlite3* connection);
void addInspectionColumn(const std::set<std::string>& columns, sqlite3* connection, const std::string& name,
                         const std::string& type);
void dropInspectionColumn(sqlite3* connection, const std::string& name);
// Drops every flat column again, without testing for presence (the backup's
// down-conversion).
void dropInspectionColumns(sqlite3* connection);

// Whether "PRAGMA table_info(table)" lists a column of exactly that name.
bool hasColumn(sqlite3* connection, const std::string& table, const std::string& column);
// The names of a table's columns.
std::set<std::string> columnNames(sqlite3* connection, const std::string& table);

// Adds codes (label = code) to the category's 'initial-1' set of the legacy values table.
void seedReferenceValues(sqlite3* connection, const std::string& category, const std::vector<std::string>& codes);

// Whether the name is one of the 41 field keys of a record.
bool knownFieldNames(const std::string& name);

}  // namespace pole
