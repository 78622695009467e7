#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pole {

// One exported column.
struct ExportField {
    std::string source;   // which value of a record fills the column
    std::string name;     // the column heading
    double width = 22.0;  // Excel column width in character units
};

// An export layout read from an export definition file.
struct ExportDefinition {
    std::int32_t format = 0;  // 0 Excel, 1 Access and GeoPackage
    std::string name = "Inspections";
    std::string records = "all";  // "all" or "saved"
    bool freezeHeader = true;
    bool autoFilter = true;
    std::vector<ExportField> fields;
};

}  // namespace pole
