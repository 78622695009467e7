#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pole::schema {

// The schema version this program writes and reads.
inline constexpr std::int32_t kCurrentVersion = 17;

// Tables of earlier versions; the migration creates the ones a file lacks so
// that every later step finds them, and none of them remains in version 17.
extern const char* const kLegacyInspections;
extern const char* const kGpsReadings;
extern const char* const kMedia;
extern const char* const kReferenceValues;
extern const char* const kInspectionFields;
extern const char* const kInspectionConstruction;
extern const char* const kInspectionMethods;
extern const char* const kUtilitySettings;
extern const char* const kPoleMeasurements;
extern const char* const kInspectionPhotos;

// Tables of version 17 besides inspections.
extern const char* const kInspectionsPoleIndex;
extern const char* const kReferenceSets;
extern const char* const kCadastralFeatures;
extern const char* const kCadastralVertices;
extern const char* const kPoleDimensions;
extern const char* const kCircumferenceReferences;
extern const char* const kTimesheetEmployees;
extern const char* const kTimesheetWeeks;
extern const char* const kTimesheetDefaults;
extern const char* const kTimesheetHours;
extern const char* const kWorkingTimesheet;
extern const char* const kWorkingTimesheetRows;
extern const char* const kInvoiceDesigns;
extern const char* const kInvoiceDesignAssets;
extern const char* const kInvoiceRuns;

// A reference category and the code table that holds its current codes.
struct CodeTable {
    const char* category;
    const char* table;
};
inline constexpr std::array<CodeTable, 5> kCodeTables{{{"species", "pole_species"},
                                                       {"preservative", "preservative_codes"},
                                                       {"class", "pole_classes"},
                                                       {"height", "pole_heights"},
                                                       {"construction", "construction_codes"}}};

// "CREATE TABLE IF NOT EXISTS <table>(set_id ..., code ..., label ..., key)".
std::string codeTableDefinition(const char* table);

// The declared types of the flat columns that follow job_number in
// inspections, in column order (name, type).
struct ColumnDefinition {
    std::string name;
    std::string type;
};
const std::array<ColumnDefinition, 79>& flatInspectionColumns();

// The first columns of inspections, up to job_number: identity, status and
// header, in column order. The flat columns follow them.
inline constexpr std::array<const char*, 18> kIdentityColumns{"id",
                                                              "uuid",
                                                              "created_local",
                                                              "status",
                                                              "customer",
                                                              "inspector",
                                                              "weather",
                                                              "map_number",
                                                              "location",
                                                              "township",
                                                              "township_direction",
                                                              "range_number",
                                                              "range_direction",
                                                              "section",
                                                              "side",
                                                              "pole_number",
                                                              "notes",
                                                              "job_number"};

// kIdentityColumns joined with ",".
std::string identityColumnList();

// The nine GPS columns of a record, in column order.
inline constexpr std::array<const char*, 9> kGpsColumns{
    "latitude",          "longitude", "GPSDateTimeUTC",    "GPSHorizontalAccuracy", "GPSFixQuality",
    "GPSSatellitesUsed", "GPSHDOP",   "GPSPositionSource", "GPSAccuracyMethod"};

// Declared type of the EDM column.
inline constexpr const char* kEdmType =
    "INTEGER CHECK(EDM IS NULL OR (typeof(EDM)='integer' AND EDM BETWEEN 0 AND 20000))";

}  // namespace pole::schema
