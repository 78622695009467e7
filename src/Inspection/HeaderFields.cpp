#include "Inspection/HeaderFields.h"

#include "Core/Text.h"
#include "Weather/WeatherCondition.h"

#include <fmt/format.h>

#include <algorithm>

namespace pole {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

bool isCodeCharacter(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

}  // namespace

bool isValidJobNumber(std::string_view text) {
    return !text.empty() && text.size() <= 16 && std::all_of(text.begin(), text.end(), isCodeCharacter);
}

bool filterHeaderCodeInput(std::string_view proposed) {
    return proposed.empty() || isValidJobNumber(proposed);
}

std::optional<std::pair<int, char>> parseTownshipRange(std::string_view text, std::string_view letters) {
    const std::string trimmed = trimWhitespace(text);
    if (trimmed.size() < 2 || trimmed.size() > 4) return std::nullopt;
    char letter = trimmed.back();
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letters.find(letter) == std::string_view::npos) return std::nullopt;
    const std::string_view number = std::string_view(trimmed).substr(0, trimmed.size() - 1);
    if (!allDigits(number)) return std::nullopt;
    const auto value = parseDigits(number);
    if (!value || *value < 1 || *value > 999) return std::nullopt;
    return std::pair{static_cast<int>(*value), letter};
}

std::optional<std::int32_t> parseSectionText(std::string_view text) {
    if (!allDigits(text) || text.size() > 9) return std::nullopt;
    const auto value = parseDigits(text);
    if (!value || *value < 1 || *value > 36) return std::nullopt;
    return value;
}

std::string formatTownshipRange(std::int32_t number, std::string_view direction) {
    return fmt::format("{:02}{}", number, direction);
}

std::string townshipRangeText(const Inspection& record, const std::string& key,
                              const std::optional<std::int32_t>& number, const std::string& direction) {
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
    return chosen + stored.substr(std::min(condition.size(), stored.size()));
}

std::vector<std::string> headerLocationLines(const Inspection& record) {
    const Header& header = record.header;
    std::vector<std::string> lines;
    if (!trimWhitespace(header.mapNumber).empty()) lines.push_back("Map # " + header.mapNumber);
    std::vector<std::string> parts;
    if (header.township) parts.push_back("Township: " + formatTownshipRange(*header.township, header.townshipDirection));
    if (header.rangeNumber) parts.push_back("Range: " + formatTownshipRange(*header.rangeNumber, header.rangeDirection));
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
