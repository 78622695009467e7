#include "Reports/ExportTable.h"

#include "Calculators/ConstructionEntry.h"
#include "Configuration/CustomFieldLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>

namespace pole {

namespace {

using SourceText = std::function<std::string(const Inspection&)>;

// Sources that show the stored field of the same key.
constexpr std::array<const char*, 22> kFieldSources{"transformers",
                                                    "effective_basis",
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
                                                    "clearance",
                                                    "ground_wire",
                                                    "ground_rods",
                                                    "guy_markers",
                                                    "EDM"};

std::string decimal(std::int64_t value) { return std::to_string(value); }

// Text of a value the GPS reading may lack; empty without a reading.
SourceText gpsText(std::function<std::string(const GpsReading&)> text) {
    return
        [text = std::move(text)](const Inspection& record) { return record.gps ? text(*record.gps) : std::string(); };
}

std::map<std::string, SourceText, std::less<>> makeSourceTexts() {
    std::map<std::string, SourceText, std::less<>> texts{
        {"record_id", [](const Inspection& r) { return decimal(r.id); }},
        {"uuid", [](const Inspection& r) { return r.uuid; }},
        {"status",
         [](const Inspection& r) { return std::string(r.status == kStatusCompleted ? "Completed" : "Draft"); }},
        {"inspection_datetime", [](const Inspection& r) { return r.createdLocal; }},
        {"customer", [](const Inspection& r) { return r.header.customer; }},
        {"inspector", [](const Inspection& r) { return r.header.inspector; }},
        {"weather", [](const Inspection& r) { return r.header.weather; }},
        {"map_number", [](const Inspection& r) { return r.header.mapNumber; }},
        {"location", [](const Inspection& r) { return r.header.location; }},
        {"job_number", [](const Inspection& r) { return r.header.jobNumber; }},
        {"side", [](const Inspection& r) { return r.header.side; }},
        {"township",
         [](const Inspection& r) {
             return formatOptionalIntWithSuffix(r.header.township, r.header.townshipDirection);
         }},
        {"range",
         [](const Inspection& r) {
             return formatOptionalIntWithSuffix(r.header.rangeNumber, r.header.rangeDirection);
         }},
        {"section", [](const Inspection& r) { return formatOptionalInt(r.header.section); }},
        {"pole_number", [](const Inspection& r) { return r.poleNumber; }},
        {"notes", [](const Inspection& r) { return r.notes; }},
        {"construction", [](const Inspection& r) { return readConstructionSelection(r).displayText(); }},
        {"inspection_methods",
         [](const Inspection& r) {
             std::string joined;
             for (const std::string& method : r.inspectionMethods) {
                 if (!joined.empty()) joined += ", ";
                 joined += method;
             }
             return joined;
         }},
        {"resistance", [](const Inspection& r) { return inspectionFieldValue(r, "reading1"); }},
        {"latitude", gpsText([](const GpsReading& g) { return formatExportNumber(g.latitude); })},
        {"longitude", gpsText([](const GpsReading& g) { return formatExportNumber(g.longitude); })},
        {"gps_datetime_utc", gpsText([](const GpsReading& g) { return g.utcTime; })},
        {"gps_horizontal_accuracy",
         gpsText([](const GpsReading& g) { return formatExportNumber(g.horizontalAccuracy); })},
        {"gps_hdop", gpsText([](const GpsReading& g) { return formatExportNumber(g.hdop); })},
        {"gps_fix_quality", gpsText([](const GpsReading& g) { return formatOptionalInt(g.fixQuality); })},
        {"gps_satellites_used", gpsText([](const GpsReading& g) { return formatOptionalInt(g.satellitesUsed); })},
        {"gps_position_source", gpsText([](const GpsReading& g) {
             return g.positionSource != 0 ? decimal(g.positionSource) : std::string();
         })},
        {"gps_accuracy_method", gpsText([](const GpsReading& g) { return formatOptionalInt(g.accuracyMethod); })},
    };
    for (const char* key : kFieldSources) {
        texts.emplace(key, [key = std::string(key)](const Inspection& r) { return inspectionFieldValue(r, key); });
    }
    for (std::size_t slot = 0; slot < kCustomSlotsPerFamily; ++slot) {
        texts.emplace(extensionColumnName(0, slot), [slot](const Inspection& r) {
            return r.extInt[slot] ? decimal(*r.extInt[slot]) : std::string();
        });
        texts.emplace(extensionColumnName(1, slot),
                      [slot](const Inspection& r) { return formatExportNumber(r.extFloat[slot]); });
        texts.emplace(extensionColumnName(2, slot),
                      [slot](const Inspection& r) { return r.extText[slot].value_or(std::string()); });
        texts.emplace(extensionColumnName(3, slot), [slot](const Inspection& r) {
            return r.extBool[slot] ? std::string(*r.extBool[slot] ? "1" : "0") : std::string();
        });
    }
    return texts;
}

// The text of one source for every record; sources without one (the picture
// columns) stay empty.
SourceText sourceText(std::string_view source) {
    static const std::map<std::string, SourceText, std::less<>> texts = makeSourceTexts();
    const auto found = texts.find(source);
    if (found == texts.end()) return [](const Inspection&) { return std::string(); };
    return found->second;
}

// Values without digits keep the spelling exports have always had (the
// Windows C runtime's); glibc spells NaNs differently, so they are written
// by hand.
std::string nonFiniteText(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const std::uint64_t mantissa = bits & 0x000F'FFFF'FFFF'FFFFULL;
    constexpr std::uint64_t quietBit = 0x0008'0000'0000'0000ULL;
    std::string text = negative ? "-" : "";
    if (std::isinf(value)) return text + "inf";
    if (negative && mantissa == quietBit) return text + "nan(ind)";
    return text + ((mantissa & quietBit) != 0 ? "nan" : "nan(snan)");
}

}  // namespace

std::size_t keepCompletedInspections(std::vector<Inspection>& records) {
    const auto kept = std::stable_partition(records.begin(), records.end(),
                                            [](const Inspection& record) { return record.status == kStatusCompleted; });
    const auto removed = static_cast<std::size_t>(records.end() - kept);
    records.erase(kept, records.end());
    return removed;
}

std::string formatExportNumber(const std::optional<double>& value) {
    if (!value) return {};
    if (!std::isfinite(*value)) return nonFiniteText(*value);
    // to_chars in general form with a precision is the "C" locale's "%.17g",
    // whatever locale the process runs in.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::general, 17);
    if (result.ec != std::errc()) throw std::runtime_error("Cannot format export number.");
    return std::string(buffer, result.ptr);
}

bool exportsInspection(const ExportDefinition& definition, const Inspection& record) {
    return definition.records != "saved" || record.status == kStatusCompleted;
}

ExportRowTexts::ExportRowTexts(const ExportDefinition& definition) {
    for (const ExportField& field : definition.fields) texts_.push_back(sourceText(field.source));
}

std::vector<std::string> ExportRowTexts::row(const Inspection& record) const {
    std::vector<std::string> row;
    row.reserve(texts_.size());
    for (const SourceText& text : texts_) row.push_back(text(record));
    return row;
}

ExportTable buildExportTable(std::vector<Inspection> records, const ExportDefinition& definition) {
    if (definition.records == "saved") keepCompletedInspections(records);
    std::stable_sort(records.begin(), records.end(),
                     [](const Inspection& a, const Inspection& b) { return a.id < b.id; });

    ExportTable table;
    table.definition = definition;
    table.records = std::move(records);
    for (const ExportField& field : definition.fields) table.columnNames.push_back(field.name);
    const ExportRowTexts texts(definition);
    table.rows.reserve(table.records.size());
    for (const Inspection& record : table.records) table.rows.push_back(texts.row(record));
    return table;
}

}  // namespace pole
