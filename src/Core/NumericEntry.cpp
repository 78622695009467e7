#include "Core/NumericEntry.h"

#include "Core/FieldRules.h"
#include "Core/Text.h"

#include <algorithm>

namespace pole {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), isDigit); }

// Reads a non-empty run of digits, saturating above the cap so that long texts
// still compare as "too large".
std::int64_t readDigitsSaturated(std::string_view digits, std::int64_t cap) {
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > cap) return cap + 1;
    }
    return value;
}

}  // namespace

std::int32_t numericEntryLimit(const NumericEntry& entry) {
    const std::string& key = entry.key;
    if (key == "invoice_price") return 100000000;
    if (key == "timesheet_hours") return 2400;
    if (key == "clearance") return 9900;
    if (key.size() >= 7 && key.compare(0, 7, "reading") == 0) return 15999;
    if (key == "effective") {
        if (entry.originalCircumference && *entry.originalCircumference < 120) {
            return *entry.originalCircumference;
        }
        return 120;
    }
    return 120;
}

bool numericEntryExceedsLimit(const NumericEntry& entry) {
    if (entry.key == "vintage") {
        return entry.value.size() == 4 && !isValidNumericEntry(entry);
    }
    if (entry.key == "invoice_price") {
        const std::string_view text = entry.value;
        const std::string_view whole = text.substr(0, text.find('.'));
        if (whole.empty() || !allDigits(whole)) return false;
        return readDigitsSaturated(whole, 999999) > 999999 && !parseHundredths(text);
    }
    const auto value = allowsDecimal(entry) ? parseDecimal(entry.value) : parseDigits(entry.value);
    return value && *value > numericEntryLimit(entry);
}

std::optional<std::int32_t> parseHundredths(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; })) {
        return std::nullopt;
    }
    if (std::none_of(text.begin(), text.end(), isDigit)) return std::nullopt;

    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::int64_t value = whole.empty() ? 0 : readDigitsSaturated(whole, 1000000);
    if (value > 1000000) return std::nullopt;
    value *= 100;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (fraction.size() > 2 || !allDigits(fraction)) return std::nullopt;
        if (fraction.size() >= 1) value += 10 * (fraction[0] - '0');
        if (fraction.size() == 2) value += fraction[1] - '0';
    }
    if (value > 100000000) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace pole
