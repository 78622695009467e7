// extension-fields.tsv: a layout whose every field accepts its own range ends
// and options, or a std::runtime_error.
#include "Configuration/CustomFieldLayout.h"
#include "FuzzSupport.h"

#include <set>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string text = fuzz::inputText(data, size);
    std::vector<CustomFieldDefinition> layout;
    try {
        layout = parseCustomFieldLayout(text);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return 0;
    }
    std::set<std::string> columns;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const CustomFieldDefinition& field = layout[i];
        FUZZ_CHECK(field.number < 10 && field.kind < kCustomFieldFamilies.size() && field.slot < kCustomSlotsPerFamily);
        FUZZ_CHECK(i == 0 || layout[i - 1].number < field.number);
        FUZZ_CHECK(columns.insert(extensionColumnName(kCustomFieldFamilies[field.kind], field.slot)).second);
        // What the layout itself holds is a value its field accepts.
        validateCustomFieldValue(field, field.minimum, false);
        validateCustomFieldValue(field, field.maximum, false);
        for (const std::string& option : field.options) validateCustomFieldValue(field, option, true);
        // Any other value: accepted or refused with a sentence.
        try {
            validateCustomFieldValue(field, text.substr(0, 64), true);
        } catch (const std::runtime_error& e) {
            FUZZ_CHECK(*e.what() != '\0');
        }
    }
    return 0;
}
