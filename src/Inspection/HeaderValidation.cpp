/*
 * Checks a header and gathers every problem into one string, without stopping at the first, so a
 * single call reports all that must be corrected. validateHeaderRecord judges the header's values.
 * validateHeader then adds the texts as typed, which can be wrong even where the header itself
 * raises no problem.
 */
#include "Inspection/HeaderValidation.h"

#include "Core/Text.h"
#include "Inspection/HeaderFields.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pole {

namespace {

bool isBlank(std::string_view text) { return trimWhitespace(text).empty(); }

// The match is exact, so lower case or surrounding blanks are refused.
bool isSectionSide(std::string_view side) {
    static constexpr std::array<std::string_view, 8> kSides{"S", "N", "W", "E", "NW", "NE", "SW", "SE"};
    return std::find(kSides.begin(), kSides.end(), side) != kSides.end();
}

}  // namespace

std::string validateHeaderRecord(const Header& header, bool requireLocation) {
    std::string problems;
    const bool complete = header.completeLocation();
    if (!isValidJobNumber(header.jobNumber)) problems += "Job Number is required (up to 16 letters, digits, or hyphens). ";
    if (isBlank(header.customer)) problems += "Customer is required. ";
    if (isBlank(header.inspector)) problems += "Configure the assigned inspector in settings.xml. ";
    if (isBlank(header.weather)) problems += "Weather is required. ";
    // A group that was started but not finished is refused, for example a township alone. With
    // none of the three given this rule stays silent.
    if ((header.township || header.rangeNumber || header.section) && !complete) {
        problems += "Enter township, range, and section together, or clear the entire group. ";
    }
    // Independent of the rule above: when a location is required, a lone township with blank map
    // number and location yields both sentences.
    if (requireLocation && isBlank(header.mapNumber) && isBlank(header.location) && !complete) {
        problems += "Enter a map number, a location, or a complete township/range/section group. ";
    }
    // This tests for empty rather than blank, so a side made of spaces counts as given and also
    // fails the list of valid sides.
    if (!header.side.empty() && !complete) {
        problems += "Side may only be selected with a complete township/range/section group. ";
    }
    if (!header.side.empty() && !isSectionSide(header.side)) problems += "Select a valid section side. ";
    return problems;
}

std::string validateHeader(const Inspection& record, bool requireLocation) {
    std::string problems = validateHeaderRecord(record.header, requireLocation);
    // Each pair holds a field key and the direction letters allowed for it, so "14N" suits a
    // township but not a range.
    for (const auto& [key, letters] : {std::pair{"header_township", "NS"}, std::pair{"header_range", "EW"}}) {
        const std::string text = trimWhitespace(inspectionFieldValue(record, key));
        // Empty text passes here, because whether a location must be given is decided in
        // validateHeaderRecord.
        if (!text.empty() && !parseTownshipRange(text, letters)) {
            problems += "Use a number followed by its direction, such as 14N or 35E. ";
        }
    }
    const std::string section = trimWhitespace(inspectionFieldValue(record, "header_section"));
    if (!section.empty()) {
        if (!parseSectionText(section)) problems += "Section must be a whole number from 1 to 36. ";
    }
    return problems;
}

std::string headerValidationText(const Inspection& record, bool requireLocation) {
    return validateHeader(record, requireLocation);
}

}  // namespace pole
