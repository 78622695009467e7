/*
 * Checks an inspection record and single keypad entries against the rules for pole data. The
 * record checks gather messages instead of stopping at the first problem, one function for errors
 * and one for warnings, while the keypad check answers yes or no. Field texts are parsed afresh at
 * each check, and the vintage rule is shared by record and keypad, so both depend on the current
 * clock.
 */
#include "Core/FieldRules.h"

#include "Core/CalculatorSignature.h"
#include "Core/Clock.h"
#include "Core/Text.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace pole {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII ranges are compared directly, so the process locale cannot widen the set.
bool isIdentifierChar(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

int currentUtcYear() {
    const auto today = std::chrono::floor<std::chrono::days>(currentTime());
    return static_cast<int>(std::chrono::year_month_day(today).year());
}

bool isPoleNumber(std::string_view text) {
    return !text.empty() && text.size() <= 16 && std::all_of(text.begin(), text.end(), isIdentifierChar);
}

bool hasAdjacentDigits(std::string_view text) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (isDigit(text[i - 1]) && isDigit(text[i])) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> validateInspection(const Inspection& record) {
    std::vector<std::string> messages;
    const auto field = [&](const char* key) -> const std::string& { return inspectionFieldValue(record, key); };

    if (!isPoleNumber(record.poleNumber)) {
        messages.emplace_back(
            "Pole number must contain 1\xE2\x80\x93"
            "16 letters, digits, or hyphens.");
    }
    if (!isValidVintage(field("vintage"))) {
        messages.emplace_back("Vintage must be a four-digit year from 1880 through the current year.");
    }
    for (const char* key : {"species", "preservative", "class", "height"}) {
        if (field(key).empty()) messages.push_back(std::string(key) + " is required.");
    }
    if (record.inspectionMethods.empty()) messages.emplace_back("Inspection method is required.");

    // An empty or unreadable text gives no value and is reported like a number out of range, so
    // this field is required.
    const auto original = parseDigits(field("original"));
    if (!original || *original < 14 || *original > 120) {
        messages.emplace_back("Circumference must be a whole number from 14 to 120 inches.");
    }
    for (const char* key : {"effective", "decay_this", "decay_last"}) {
        const std::string& text = field(key);
        if (text.empty()) continue;
        const auto value = parseDigits(text);
        if (!value || *value > 120) messages.push_back(std::string(key) + " must be a whole number from 0 to 120.");
    }
    // The limits are in hundredths, the unit of parseDecimal: 15999 is 159.99 and 9900 is 99.00.
    for (const auto& [key, maximum] : {std::pair{"reading1", 15999}, std::pair{"clearance", 9900}}) {
        const std::string& text = field(key);
        if (text.empty()) continue;
        const auto value = parseDecimal(text);
        if (!value || *value > maximum) {
            messages.push_back(std::string(key) + " is outside its numeric range or precision.");
        }
    }
    const auto effective = parseDigits(field("effective"));
    // Compared only when both texts parse; an unreadable one has had its own message above.
    if (original && effective && *original < *effective) {
        messages.emplace_back("Effective circumference cannot exceed original circumference.");
    }
    for (const char* key : {"boron_count", "superfume_count"}) {
        const std::string& text = field(key);
        // Exactly one character is accepted, so "3" passes and "03" does not.
        if (!text.empty() && !(text.size() == 1 && text[0] >= '3' && text[0] <= '8')) {
            messages.push_back(std::string(key) + " must be blank or 3 through 8.");
        }
    }
    const std::string& prior = field("previous_treatment");
    // "A98" passes; "98" is too short, and "9A8" has no two digits side by side.
    if (!prior.empty() && (prior.size() < 3 || !hasAdjacentDigits(prior))) {
        messages.emplace_back("Prior Insp needs at least three characters and a two-digit year component.");
    }
    return messages;
}

std::vector<std::string> checkEffectiveCircumference(const Inspection& record, std::int32_t warningPercent,
                                                     std::int32_t toleranceHundredths) {
    std::vector<std::string> messages;
    // parseDecimal gives hundredths here, unlike the whole inches of validateInspection, so that
    // the difference can be held against the tolerance. Without an original there is nothing to
    // compare and no warning.
    const auto original = parseDecimal(inspectionFieldValue(record, "original"));
    if (!original) return messages;
    const auto effective = parseDecimal(inspectionFieldValue(record, "effective"));
    // Blank or unreadable decay counts as none.
    const std::int64_t decayThis = parseDecimal(inspectionFieldValue(record, "decay_this")).value_or(0);
    const std::int64_t decayLast = parseDecimal(inspectionFieldValue(record, "decay_last")).value_or(0);
    const bool current = isCalculatorResultCurrent(record);

    // A calculator result that still matches the record is exempt from this subtraction. Otherwise
    // original 40, effective 36 and decay 3 give 300 + 3600 - 4000 = -100, a warning when the
    // tolerance is below 100.
    if (effective && !current) {
        const std::int64_t difference = decayLast + decayThis + *effective - *original;
        if (std::llabs(difference) > toleranceHundredths) {
            messages.emplace_back(
                "Effective circumference differs from original minus this-cycle and last-cycle decay.");
        }
    }
    // Without an effective value the original is compared with itself. Cross-multiplying in 64
    // bits avoids rounding and overflow, and the limit itself warns: at 75 percent, 30 of 40
    // inches gives 3000 * 100 = 4000 * 75.
    const std::int64_t standing = effective.value_or(*original);
    const std::string& disposition = inspectionFieldValue(record, "disposition");
    if (standing * 100 <= static_cast<std::int64_t>(*original) * warningPercent && disposition != "REJECT" &&
        disposition != "DANGER") {
        messages.push_back(
            fmt::format("Effective circumference is {}% or less of original without REJECT or DANGER. This is a "
                        "utility business rule.",
                        warningPercent));
    }
    const std::string& basis = inspectionFieldValue(record, "effective_basis");
    if ((basis == "calculator-deduction" || basis == "disposition-assigned") && !current) {
        messages.emplace_back(
            "Calculator inputs or disposition have changed since acceptance. Review the calculator or use manual Eff "
            "Circ.");
    }
    return messages;
}

bool allowsDecimal(const NumericEntry& entry) {
    return entry.key == "clearance" || entry.key == "reading1" || entry.key == "timesheet_hours" ||
           entry.key == "invoice_price";
}

bool isPriceField(const NumericEntry& entry) { return entry.key == "invoice_price"; }

bool isValidNumericEntry(const NumericEntry& entry) {
    // Vintage goes first: it has its own rule, which also refuses a blank.
    if (entry.key == "vintage") return isValidVintage(entry.value);
    if (entry.value.empty()) {
        // A blank clears an optional field; these three keys must have a value.
        return entry.key != "original" && entry.key != "timesheet_hours" && entry.key != "invoice_price";
    }
    std::optional<std::int32_t> value;
    // The price must be tested before allowsDecimal(), which is also true for it and would send it
    // to the other parser.
    if (isPriceField(entry)) {
        value = parseHundredths(entry.value);
    } else if (allowsDecimal(entry)) {
        value = parseDecimal(entry.value);
    } else {
        value = parseDigits(entry.value);
    }
    if (!value) return false;
    const std::int32_t minimum = entry.key == "original" ? 14 : 0;
    if (*value < minimum || *value > numericEntryLimit(entry)) return false;
    // Hours go in quarters: 7.25 is 725 and passes, while 7.30 is 730 and leaves 5.
    if (entry.key == "timesheet_hours") return *value % 25 == 0;
    return true;
}

bool isValidVintage(std::string_view text) {
    if (text.size() != 4 || !std::all_of(text.begin(), text.end(), isDigit)) return false;
    const std::string currentYear = fmt::format("{:04}", currentUtcYear());
    // Both texts have four digits, so comparing them as text gives the order of the numbers.
    return text >= "1880" && text <= std::string_view(currentYear);
}

}  // namespace pole
