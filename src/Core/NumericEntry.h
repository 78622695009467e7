#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

// What the numeric keypad edits: the field key, the text typed so far and the
// record's original circumference, from which the limit of "effective" follows.
struct NumericEntry {
    std::string key;
    std::string value;
    std::optional<std::int32_t> originalCircumference;  // whole inches
};

// The largest value the entry may take: hundredths for the decimal keys, whole
// units otherwise. Never fails.
std::int32_t numericEntryLimit(const NumericEntry& entry);

// True when the keypad must warn that the text typed so far is out of range.
// An empty or unreadable text is never out of range; a vintage is judged only
// once it has four characters.
bool numericEntryExceedsLimit(const NumericEntry& entry);

// A price in hundredths: digits with at most one point and two decimals, the
// whole part at most 1000000 and the total at most 100000000. None otherwise.
std::optional<std::int32_t> parseHundredths(std::string_view text);

}  // namespace pole
