#pragma once

#include "Core/ExportDefinition.h"
#include "Core/GpsReading.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

inline constexpr const char* kDefaultCustomer = "Delvaro Valley Electric Cooperative";

// The job and location data shared by the inspections of one job.
struct Header {
    std::string customer = kDefaultCustomer;
    std::string inspector;
    std::string weather;
    std::string mapNumber;
    std::string location;
    std::string jobNumber;
    std::optional<std::int32_t> township;
    std::optional<std::int32_t> rangeNumber;
    std::optional<std::int32_t> section;
    std::string townshipDirection = "N";
    std::string rangeDirection = "W";
    std::string side;

    // Township and range 1 to 999, section 1 to 36, township direction N or S
    // and range direction E or W.
    bool completeLocation() const;
};

// One pole inspection; a plain value that screens, the database, reports and
// sync copy freely.
struct Inspection {
    std::int64_t id = 0;
    std::string uuid;
    std::string createdLocal;
    std::int32_t status = 0;  // 0 Draft, 1 Completed
    Header header;
    std::string poleNumber;
    std::string notes;
    std::optional<GpsReading> gps;
    std::map<std::string, std::string> fields;
    std::set<std::string> constructionCodes;
    std::set<std::string> inspectionMethods;
    std::array<std::optional<std::int64_t>, 5> extInt{};
    std::array<std::optional<double>, 5> extFloat{};
    std::array<std::optional<std::string>, 5> extText{};
    std::array<std::optional<bool>, 5> extBool{};
};

inline constexpr std::int32_t kStatusDraft = 0;
inline constexpr std::int32_t kStatusCompleted = 1;

// The 41 stored field keys, in the order every statement lists their columns.
inline constexpr std::array<const char*, 41> kInspectionFieldNames{"tablet_method_marks",
                                                                   "calculator_reference",
                                                                   "effective_basis",
                                                                   "calculator_signature",
                                                                   "calculator_input",
                                                                   "calculator_layer",
                                                                   "transformers",
                                                                   "vintage",
                                                                   "estimated",
                                                                   "species",
                                                                   "preservative",
                                                                   "class",
                                                                   "height",
                                                                   "original",
                                                                   "effective",
                                                                   "decay_this",
                                                                   "decay_last",
                                                                   "previous_treatment",
                                                                   "disposition",
                                                                   "internal_treat",
                                                                   "boron_count",
                                                                   "superfume_count",
                                                                   "reading1",
                                                                   "clearance",
                                                                   "ground_wire",
                                                                   "ground_rods",
                                                                   "guy_markers",
                                                                   "construction_mode",
                                                                   "construction_manual",
                                                                   "construction_order",
                                                                   "drawing_strokes",
                                                                   "drawing_path",
                                                                   "photo1",
                                                                   "photo2",
                                                                   "photo3",
                                                                   "header_township",
                                                                   "header_range",
                                                                   "header_section",
                                                                   "boron",
                                                                   "superfume",
                                                                   "EDM"};

// True for one of the 41 stored keys.
bool isInspectionFieldName(std::string_view key) noexcept;

// Outcome of checking a position against the verified cadastral features.
struct CadastralCheckResult {
    std::int32_t status = 0;  // 0 no verified geometry, 1 within tolerance, 2 outside
    std::string message = "No verified local cadastral boundaries installed.";
    std::optional<Header> nearest;
};

// The rows of one export: one text per column for each record, beside the
// records themselves (the image columns read their pictures from them).
struct ExportTable {
    ExportDefinition definition;
    std::vector<std::string> columnNames;
    std::vector<std::vector<std::string>> rows;
    std::vector<Inspection> records;
};

// The value stored under a key, or "" when absent; never inserts the key.
const std::string& inspectionFieldValue(const Inspection& record, const std::string& key);
const std::string& inspectionFieldValue(const Inspection& record, const char* key);

// Decimal text of the value, or "" when absent.
std::string formatOptionalInt(const std::optional<std::int32_t>& value);

// Decimal text followed by the suffix, or "" (suffix dropped too) when absent.
std::string formatOptionalIntWithSuffix(const std::optional<std::int32_t>& value, std::string_view suffix);

// Skips the first character and reads the digits after it ("B12x" gives 12);
// -1 when no digit follows or the number exceeds 4294967295.
std::int32_t parseIndexAfterPrefix(std::string_view text);

// Moves the records that belong in the inspection report (Completed, and with
// rejectsOnly a disposition of exactly "REJECT" or "DANGER") to the front,
// keeping their order; returns the end of the kept part.
std::vector<Inspection>::iterator filterReportInspections(std::vector<Inspection>::iterator begin,
                                                          std::vector<Inspection>::iterator end, bool rejectsOnly);

}  // namespace pole
