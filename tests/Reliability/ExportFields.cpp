#include "ExportFields.h"

#include <string>

namespace pole::test {

ExportDefinition reliabilityExportDefinition(std::int32_t format) {
    ExportDefinition made;
    made.format = format;
    for (const char* source : {"record_id", "pole_number", "EDM", "notes", "latitude", "longitude"}) {
        made.fields.push_back({source, std::string("Column ") + source, 22.0});
    }
    if (format == kAccessExport) made.fields.push_back({"image_1", "Photo", 22.0});
    return made;
}

}  // namespace pole::test
