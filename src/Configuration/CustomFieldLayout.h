#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// One line of extension-fields.tsv: a deployment's own field of the record.
// Texts are kept exactly as written in the file (UTF-8, untrimmed).
struct CustomFieldDefinition {
    std::uint64_t number = 0;  // 0 to 9, unique in a layout
    std::uint64_t kind = 0;    // 0 to 6, see kCustomFieldFamilies
    std::uint64_t slot = 0;    // 0 to 4 within the kind's storage family
    bool required = false;
    std::string label;
    std::string minimum;    // empty for none
    std::string maximum;    // empty for none
    std::string maxLength;  // empty for none
    std::vector<std::string> options;
};

// Storage families of the twenty custom columns, five slots each.
inline constexpr std::uint64_t kCustomFamilyInt = 0;
inline constexpr std::uint64_t kCustomFamilyFloat = 1;
inline constexpr std::uint64_t kCustomFamilyText = 2;
inline constexpr std::uint64_t kCustomFamilyBool = 3;
inline constexpr std::array<const char*, 4> kCustomFamilyNames{"int", "float", "text", "bool"};
inline constexpr std::size_t kCustomSlotsPerFamily = 5;

// Family of each kind: 0 yes/no, 1 radio, 2 dropdown, 3 free text, 4 whole
// number, 5 yes/no, 6 decimal number.
inline constexpr std::array<std::uint64_t, 7> kCustomFieldFamilies{3, 2, 2, 2, 0, 3, 1};

// The custom field layout in force: the assets folder's extension-fields.tsv,
// or the active configuration set's copy. No file gives an empty list.
std::vector<CustomFieldDefinition> loadCustomFieldLayout();

// Parses the text of a layout file; the definitions come back ordered by
// number. The first fault throws its sentence and nothing is returned.
std::vector<CustomFieldDefinition> parseCustomFieldLayout(std::string_view text);

// "ext_" + family name + "_" + (slot + 1): ext_int_1 ... ext_bool_5.
std::string extensionColumnName(std::uint64_t family, std::uint64_t slot);

// Checks one value of a field; throws the sentence of the first rule broken.
// An empty value passes unless enforceRequired is set and the field is required.
void validateCustomFieldValue(const CustomFieldDefinition& definition, std::string_view value, bool enforceRequired);

// Whole-text number readers; anything else throws "Enter a valid number.".
// None trims, none takes a plus sign.
std::int32_t parseWholeNumber(std::string_view text);
double parseRealNumber(std::string_view text);  // plain or exponent form, finite
std::int64_t parseWholeNumber64(std::string_view text);
std::uint64_t parseUnsignedNumber64(std::string_view text);

}  // namespace pole
