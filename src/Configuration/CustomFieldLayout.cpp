#include "Configuration/CustomFieldLayout.h"

#include "Configuration/ActiveConfiguration.h"
#include "Core/Files.h"
#include "Core/Text.h"
#include "Platform/AppFolders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

namespace pole {

namespace {

constexpr std::size_t kLayoutLimit = 32768;
constexpr std::string_view kLayoutHeader = "VESK-EXT-1";
constexpr std::size_t kMaxFieldText = 256;
constexpr const char* kInvalidNumber = "Enter a valid number.";

template <typename Number>
Number parseWholeText(std::string_view text) {
    Number value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value, 10);
    if (text.empty() || error != std::errc() || stop != end) throw std::runtime_error(kInvalidNumber);
    return value;
}

bool holdsLineBreakOrTab(std::string_view text) { return text.find_first_of("\r\n\t") != std::string_view::npos; }

// Every message about a field begins with its label, and a message is C text:
// a NUL byte in the label would cut it short, down to nothing when it comes
// first.
bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool isValidOption(std::string_view option) {
    return !option.empty() && option.size() <= kMaxFieldText && !holdsLineBreakOrTab(option);
}

bool optionsValid(const std::vector<std::string>& options, std::size_t fewest, std::size_t most) {
    if (options.size() < fewest || options.size() > most) return false;
    std::set<std::string_view> seen;
    for (const std::string& option : options) {
        if (!isValidOption(option) || !seen.insert(option).second) return false;
    }
    return true;
}

// Characters of UTF-8 text: every byte that is not a continuation byte.
std::size_t countCharacters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 || byte > 0xBF;
    }));
}

template <typename Number, typename Parser>
void checkRange(const CustomFieldDefinition& definition, std::string_view value, Parser parse) {
    const Number number = parse(value);
    const bool belowMinimum = !definition.minimum.empty() && number < parse(definition.minimum);
    const bool aboveMaximum = !definition.maximum.empty() && number > parse(definition.maximum);
    if (belowMinimum || aboveMaximum) {
        throw std::runtime_error(definition.label + " is outside its configured range.");
    }
}

void checkDefinition(const CustomFieldDefinition& definition, const std::string& requiredField,
                     std::set<std::uint64_t>& numbers, std::set<std::string>& columns) {
    if (definition.number >= 10 || definition.kind >= kCustomFieldFamilies.size() ||
        definition.slot >= kCustomSlotsPerFamily || (requiredField != "0" && requiredField != "1")) {
        throw std::runtime_error("Invalid or duplicate custom field assignment.");
    }
    const std::uint64_t family = kCustomFieldFamilies[definition.kind];
    if (!numbers.insert(definition.number).second ||
        !columns.insert(extensionColumnName(family, definition.slot)).second) {
        throw std::runtime_error("Invalid or duplicate custom field assignment.");
    }

    const std::string& label = definition.label;
    if (label.empty() || label.size() > kMaxFieldText || holdsLineBreakOrTab(label) || holdsNul(label) ||
        trimWhitespace(label).empty()) {
        throw std::runtime_error("Enter a field label.");
    }

    if (definition.kind == 1) {
        if (!optionsValid(definition.options, 2, 3)) {
            throw std::runtime_error("Enter two or three distinct radio options.");
        }
    } else if (definition.kind == 2) {
        if (!optionsValid(definition.options, 2, 50)) {
            throw std::runtime_error("Enter two to 50 distinct dropdown options.");
        }
    } else if (!definition.options.empty()) {
        throw std::runtime_error("Unexpected custom field options.");
    }

    if (!definition.maxLength.empty()) {
        if (definition.kind != 3) throw std::runtime_error("Text length must be 1 to 32767.");
        const std::int32_t limit = parseWholeNumber(definition.maxLength);
        if (limit < 1 || limit > 32767) throw std::runtime_error("Text length must be 1 to 32767.");
    }

    if ((family == kCustomFamilyText || family == kCustomFamilyBool) &&
        (!definition.minimum.empty() || !definition.maximum.empty())) {
        throw std::runtime_error("Only numeric fields support ranges.");
    }

    if (!definition.minimum.empty()) validateCustomFieldValue(definition, definition.minimum, false);
    if (!definition.maximum.empty()) validateCustomFieldValue(definition, definition.maximum, false);
}

// Reads one definition line and checks it against the lines before it.
CustomFieldDefinition readDefinition(std::string_view line, std::set<std::uint64_t>& numbers,
                                     std::set<std::string>& columns) {
    const std::vector<std::string> fields = splitFields(line, '\t');
    if (fields.size() < 8) throw std::runtime_error("Incomplete custom field definition.");

    CustomFieldDefinition definition;
    definition.number = parseUnsignedNumber64(fields[0]);
    definition.kind = parseUnsignedNumber64(fields[1]);
    definition.slot = parseUnsignedNumber64(fields[2]);
    definition.required = fields[3] == "1";
    definition.label = fields[4];
    definition.minimum = fields[5];
    definition.maximum = fields[6];
    definition.maxLength = fields[7];
    definition.options.assign(fields.begin() + 8, fields.end());
    checkDefinition(definition, fields[3], numbers, columns);
    return definition;
}

}  // namespace

std::vector<CustomFieldDefinition> loadCustomFieldLayout() {
    const std::filesystem::path path = resolveConfigurationFile(assetsDirectory() / "extension-fields.tsv");
    if (!std::filesystem::exists(path)) return {};
    return parseCustomFieldLayout(readFileBounded(path));
}

std::vector<CustomFieldDefinition> parseCustomFieldLayout(std::string_view text) {
    if (text.size() > kLayoutLimit) throw std::runtime_error("Custom field layout is too large.");

    std::vector<std::string> lines = splitFields(text, '\n');
    // A final line feed ends the last line; it does not begin another.
    if (!text.empty() && text.back() == '\n') lines.pop_back();
    if (lines.empty() || lines.front() != kLayoutHeader) {
        throw std::runtime_error("Invalid custom field layout version.");
    }

    std::vector<CustomFieldDefinition> definitions;
    std::set<std::uint64_t> numbers;
    std::set<std::string> columns;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        definitions.push_back(readDefinition(lines[i], numbers, columns));
    }
    std::sort(definitions.begin(), definitions.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return definitions;
}

std::string extensionColumnName(std::uint64_t family, std::uint64_t slot) {
    if (family >= kCustomFamilyNames.size() || slot >= kCustomSlotsPerFamily) {
        throw std::out_of_range("custom field column out of range");
    }
    return std::string("ext_") + kCustomFamilyNames[family] + "_" + std::to_string(slot + 1);
}

void validateCustomFieldValue(const CustomFieldDefinition& definition, std::string_view value, bool enforceRequired) {
    if (value.empty()) {
        if (enforceRequired && definition.required) {
            throw std::runtime_error(definition.label + " is required.");
        }
        return;
    }
    if (definition.kind >= kCustomFieldFamilies.size()) {
        throw std::runtime_error("Invalid or duplicate custom field assignment.");
    }
    switch (kCustomFieldFamilies[definition.kind]) {
        case kCustomFamilyInt:
            checkRange<std::int64_t>(definition, value, parseWholeNumber64);
            break;
        case kCustomFamilyFloat:
            checkRange<double>(definition, value, parseRealNumber);
            break;
        case kCustomFamilyText:
            if (!definition.maxLength.empty() &&
                countCharacters(value) >
                    static_cast<std::size_t>(std::max<std::int32_t>(0, parseWholeNumber(definition.maxLength)))) {
                throw std::runtime_error(definition.label + " exceeds its character limit.");
            }
            if (!definition.options.empty() &&
                std::find(definition.options.begin(), definition.options.end(), value) == definition.options.end()) {
                throw std::runtime_error(definition.label + " needs a configured option.");
            }
            break;
        default:
            if (value != "0" && value != "1") {
                throw std::runtime_error(definition.label + " needs Yes or No.");
            }
            break;
    }
}

std::int32_t parseWholeNumber(std::string_view text) { return parseWholeText<std::int32_t>(text); }

std::int64_t parseWholeNumber64(std::string_view text) { return parseWholeText<std::int64_t>(text); }

std::uint64_t parseUnsignedNumber64(std::string_view text) { return parseWholeText<std::uint64_t>(text); }

double parseRealNumber(std::string_view text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        throw std::runtime_error(kInvalidNumber);
    }
    return value;
}

}  // namespace pole
