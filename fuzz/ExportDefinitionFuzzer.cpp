// Export definitions: the same bytes read as the Excel and the Access
// definition; a definition that keeps its rules, or a std::runtime_error.
#include "Configuration/ExportDefinitions.h"
#include "Core/Text.h"
#include "FuzzSupport.h"

#include <set>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::pair<const char*, std::int32_t> definitions[] = {{"ExcelExportFields.xml", kExcelExport},
                                                                {"AccessExportFields.xml", kAccessExport}};
    for (const auto& [file, mode] : definitions) {
        const auto path = fuzz::writeInput(data, size, file);
        try {
            const ExportDefinition definition = loadExportDefinition(path, mode);
            FUZZ_CHECK(!definition.fields.empty());
            std::set<std::string> sources;
            std::set<std::string> headings;
            for (const ExportField& field : definition.fields) {
                FUZZ_CHECK(isKnownExportSource(field.source));
                FUZZ_CHECK(mode != kExcelExport || !isImageExportSource(field.source));
                FUZZ_CHECK(sources.insert(field.source).second);
                FUZZ_CHECK(headings.insert(asciiLower(field.name)).second);
                FUZZ_CHECK(field.width >= 5.0 && field.width <= 80.0);
            }
        } catch (const std::runtime_error& e) {
            FUZZ_CHECK(*e.what() != '\0');
        }
    }
    return 0;
}
