#pragma once

#include "Core/ExportDefinition.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace pole {

// The record values an export column may take, besides uuid, status, EDM and
// the twenty custom-field columns.
inline constexpr std::array<std::string_view, 51> kExportSourceColumns = {
    "effective_basis",
    "transformers",
    "record_id",
    "job_number",
    "customer",
    "inspector",
    "weather",
    "inspection_datetime",
    "map_number",
    "township",
    "range",
    "section",
    "side",
    "pole_number",
    "location",
    "vintage",
    "estimated",
    "species",
    "preservative",
    "class",
    "height",
    "construction",
    "original",
    "effective",
    "decay_this",
    "decay_last",
    "previous_treatment",
    "inspection_methods",
    "disposition",
    "internal_treat",
    "boron_count",
    "superfume_count",
    "notes",
    "longitude",
    "latitude",
    "gps_datetime_utc",
    "gps_horizontal_accuracy",
    "gps_fix_quality",
    "gps_satellites_used",
    "gps_hdop",
    "gps_position_source",
    "gps_accuracy_method",
    "resistance",
    "clearance",
    "ground_wire",
    "ground_rods",
    "guy_markers",
    "decay_diagram",
    "image_1",
    "image_2",
    "image_3",
};

// True for a source name an export definition may use (exact, case-sensitive).
bool isKnownExportSource(std::string_view source) noexcept;

// True for the four sources that carry pictures.
bool isImageExportSource(std::string_view source) noexcept;

// Export modes: the Excel workbook, and the Access and GeoPackage exports.
inline constexpr std::int32_t kExcelExport = 0;
inline constexpr std::int32_t kAccessExport = 1;

// Reads an export definition file (passed through the active configuration
// set first). Throws std::runtime_error with the sentence to show.
ExportDefinition loadExportDefinition(const std::filesystem::path& path, std::int32_t mode);

}  // namespace pole
