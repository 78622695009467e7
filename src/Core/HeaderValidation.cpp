/*
 * Checks a record's header and collects the problems as text for the user. validateHeader runs
 * validateHeaderRecord on the stored values, then parses the location texts as typed and appends
 * what fails. Rules don't stop at the first problem, so one call reports them together, and an
 * empty result means the header passed.
 */
#include "Core/HeaderValidation.h"

#include "Core/Text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pole {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The empty test is needed because all_of is true for an empty range.
bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

bool isCodeCharacter(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

bool isBlank(std::string_view text) { return trimWhitespace(text).empty(); }

bool isSectionSide(std::string_view side) {
    static constexpr std::array<std::string_view, 8> kSides{"S", "N", "W", "E", "NW", "NE", "SW", "SE"};
    return std::find(kSides.begin(), kSides.end(), side) != kSides.end();
}

}  // namespace

bool isValidJobNumber(std::string_view text) {
    return !text.empty() && text.size() <= 16 && std::all_of(text.begin(), text.end(), isCodeCharacter);
}

std::optional<std::pair<int, char>> parseTownshipRange(std::string_view text, std::string_view letters) {
    const std::string trimmed = trimWhitespace(text);
    if (trimmed.size() < 2 || trimmed.size() > 4) return std::nullopt;
    char letter = trimmed.back();
    // Only the typed letter is raised to upper case, so letters must be given in upper case. " 14n
    // " with "NS" is trimmed to "14n" and gives 14 and 'N'.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letters.find(letter) == std::string_view::npos) return std::nullopt;
    const std::string_view number = std::string_view(trimmed).substr(0, trimmed.size() - 1);
    if (!allDigits(number)) return std::nullopt;
    const auto value = parseDigits(number);
    if (!value || *value < 1 || *value > 999) return std::nullopt;
    return std::pair{static_cast<int>(*value), letter};
}

std::optional<std::int32_t> parseSectionText(std::string_view text) {
    // Nine digits at most keep the value within 32 bits. Leading zeros pass, so "007" gives 7.
    if (!allDigits(text) || text.size() > 9) return std::nullopt;
    const auto value = parseDigits(text);
    if (!value || *value < 1 || *value > 36) return std::nullopt;
    return value;
}

std::string validateHeaderRecord(const Header& header, bool requireLocation) {
    std::string problems;
    const bool complete = header.completeLocation();
    if (!isValidJobNumber(header.jobNumber))
        problems += "Job Number is required (up to 16 letters, digits, or hyphens). ";
    if (isBlank(header.customer)) problems += "Customer is required. ";
    if (isBlank(header.inspector)) problems += "Configure the assigned inspector in settings.xml. ";
    if (isBlank(header.weather)) problems += "Weather is required. ";
    // The numbers trigger this rule, so a township alone fails, as does a full set with a missing
    // direction or an out-of-range number. A direction without any number does not.
    if ((header.township || header.rangeNumber || header.section) && !complete) {
        problems += "Enter township, range, and section together, or clear the entire group. ";
    }
    if (requireLocation && isBlank(header.mapNumber) && isBlank(header.location) && !complete) {
        problems += "Enter a map number, a location, or a complete township/range/section group. ";
    }
    // This rule and the next are independent: an unknown side without a complete group adds both
    // sentences.
    if (!header.side.empty() && !complete) {
        problems += "Side may only be selected with a complete township/range/section group. ";
    }
    if (!header.side.empty() && !isSectionSide(header.side)) problems += "Select a valid section side. ";
    return problems;
}

std::string validateHeader(const Inspection& record, bool requireLocation) {
    std::string problems = validateHeaderRecord(record.header, requireLocation);
    // Each text is judged by itself, so the same sentence appears twice when both township and
    // range fail. A blank text passes here, because whether a location is required was settled
    // above.
    for (const auto& [key, letters] : {std::pair{"header_township", "NS"}, std::pair{"header_range", "EW"}}) {
        const std::string text = trimWhitespace(inspectionFieldValue(record, key));
        if (!text.empty() && !parseTownshipRange(text, letters)) {
            problems += "Use a number followed by its direction, such as 14N or 35E. ";
        }
    }
    const std::string section = trimWhitespace(inspectionFieldValue(record, "header_section"));
    // Trimmed first because parseSectionText refuses blanks: " 12 " passes, while "1 2" and "37"
    // do not.
    if (!section.empty()) {
        if (!parseSectionText(section)) problems += "Section must be a whole number from 1 to 36. ";
    }
    return problems;
}

}  // namespace pole
