/*
 * Converts custom field values between text and the record's typed slots, which are grouped by
 * storage family, and applies the inputs of the custom fields screen as a whole. Both directions
 * go through familyOf, which checks the kind and slot before any slot is indexed.
 * applyCustomFieldValues changes the record it received by value and returns it only after every
 * text has passed.
 */
#include "Inspection/CustomFieldValues.h"

#include "Core/Text.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace pole {

namespace {

// The kind is an index into the family table and the slot an index into the record's arrays, so
// both are checked here before either is used. Callers may copy the slot earlier but must not
// index with it until this returns.
std::uint64_t familyOf(const CustomFieldDefinition& definition) {
    if (definition.kind >= kCustomFieldFamilies.size() || definition.slot >= kCustomSlotsPerFamily) {
        throw std::runtime_error("Invalid or duplicate custom field assignment.");
    }
    return kCustomFieldFamilies[definition.kind];
}

std::string shortestText(double value) {
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double, independent of the locale. It adds no terminating null, so the string must end at
    // result.ptr. The buffer is longer than any such text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The standard text fields' rules: "EDM" a whole number up to 20000,
// "clearance" up to 99.00 and "reading1" up to 159.99 with two decimals at most.
void checkStandardValue(const std::string& key, const std::string& text) {
    if (key == "EDM") {
        const auto value = parseDigits(text);
        if (!value || *value > 20000) throw std::runtime_error("EDM must be a whole number from 0 to 20000.");
        return;
    }
    // Limits are in hundredths, so 99.00 is 9900 and 159.99 is 15999. Every key other than "EDM"
    // and "clearance" gets the larger limit.
    const std::int32_t limit = key == "clearance" ? 9900 : 15999;
    const auto hundredths = parseDecimal(text);
    if (!hundredths || *hundredths > limit) throw std::runtime_error("Enter a measurement in the allowed range.");
}

// Empty text clears the slot instead of storing zero or false, which keeps "no answer" apart from
// a real 0 or "no".
void storeCustomValue(Inspection& record, const CustomFieldDefinition& definition, const std::string& text) {
    const std::size_t slot = definition.slot;
    switch (familyOf(definition)) {
        case kCustomFamilyInt:
            record.extInt[slot] = text.empty() ? std::nullopt : std::optional(parseWholeNumber64(text));
            break;
        case kCustomFamilyFloat:
            record.extFloat[slot] = text.empty() ? std::nullopt : std::optional(parseRealNumber(text));
            break;
        case kCustomFamilyText:
            record.extText[slot] = text.empty() ? std::nullopt : std::optional(text);
            break;
        default:
            // Only "1" stores true; any other text that is not empty stores false.
            record.extBool[slot] = text.empty() ? std::nullopt : std::optional(text == "1");
            break;
    }
}

}  // namespace

std::string customFieldValueText(const CustomFieldDefinition& definition, const Inspection& record) {
    const std::size_t slot = definition.slot;
    switch (familyOf(definition)) {
        case kCustomFamilyInt:
            return record.extInt[slot] ? std::to_string(*record.extInt[slot]) : "";
        case kCustomFamilyFloat:
            return record.extFloat[slot] ? shortestText(*record.extFloat[slot]) : "";
        case kCustomFamilyText:
            return record.extText[slot].value_or("");
        default:
            return record.extBool[slot] ? (*record.extBool[slot] ? "1" : "0") : "";
    }
}

Inspection applyCustomFieldValues(Inspection record, const std::map<std::string, std::string>& standardTexts,
                                  const std::vector<CustomFieldDefinition>& definitions,
                                  const std::function<std::string(std::uint64_t number)>& customValue) {
    for (const auto& [key, typed] : standardTexts) {
        const std::string text = trimWhitespace(typed);
        if (text.empty()) {
            record.fields.erase(key);
            continue;
        }
        checkStandardValue(key, text);
        record.fields[key] = text;
    }
    for (const CustomFieldDefinition& definition : definitions) {
        const std::string text = customValue(definition.number);
        // Validation comes before storing so that storeCustomValue only gets text the field
        // accepts. Passing false lets a required field stay empty here; continueErrorText passes
        // true and catches it later.
        validateCustomFieldValue(definition, text, false);
        storeCustomValue(record, definition, text);
    }
    return record;
}

}  // namespace pole
