/*
 * Turns header values into the texts of the header form and into location lines, and applies a
 * weather choice to the stored text. For township, range and section boxes, text kept in the
 * record's fields wins over the header's numbers, so an entry shows as it was typed.
 * headerLocationLines reads the header values alone.
 */
#include "Inspection/HeaderFields.h"

#include "Core/HeaderValidation.h"
#include "Core/Text.h"
#include "Core/WeatherCondition.h"

#include <fmt/format.h>

#include <algorithm>

namespace pole {

// Empty text is tested on its own so that the box can be cleared whatever the job number check
// says of it.
bool filterHeaderCodeInput(std::string_view proposed) { return proposed.empty() || isValidJobNumber(proposed); }

std::string formatTownshipRange(std::int32_t number, std::string_view direction) {
    return fmt::format("{:02}{}", number, direction);
}

std::string townshipRangeText(const Inspection& record, const std::string& key,
                              const std::optional<std::int32_t>& number, const std::string& direction) {
    // The test is for the key, not for text, so a box that was cleared does not refill with the
    // header's number.
    if (const auto field = record.fields.find(key); field != record.fields.end()) return field->second;
    return number ? formatTownshipRange(*number, direction) : std::string();
}

std::string sectionText(const Inspection& record) {
    if (const auto field = record.fields.find("header_section"); field != record.fields.end()) return field->second;
    return record.header.section ? std::to_string(*record.header.section) : std::string();
}

std::string replaceWeatherCondition(const std::string& stored, const std::string& chosen) {
    const std::string condition = weatherCondition(stored);
    if (condition == chosen) return stored;
    // Cuts as many characters as the old condition has and keeps the rest. If the condition of
    // "Clear 5 mph" is "Clear", choosing "Rain" gives "Rain 5 mph". The min keeps substr from
    // throwing when the condition is longer than the stored text.
    return chosen + stored.substr(std::min(condition.size(), stored.size()));
}

std::vector<std::string> headerLocationLines(const Inspection& record) {
    const Header& header = record.header;
    std::vector<std::string> lines;
    if (!trimWhitespace(header.mapNumber).empty()) lines.push_back("Map # " + header.mapNumber);
    std::vector<std::string> parts;
    // Each part is listed on its own; the group need not be complete.
    if (header.township)
        parts.push_back("Township: " + formatTownshipRange(*header.township, header.townshipDirection));
    if (header.rangeNumber)
        parts.push_back("Range: " + formatTownshipRange(*header.rangeNumber, header.rangeDirection));
    if (header.section) parts.push_back("Section: " + std::to_string(*header.section));
    if (!trimWhitespace(header.side).empty()) parts.push_back("Side: " + header.side);
    if (!parts.empty()) {
        std::string line = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i) line += ", " + parts[i];
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace pole
