#pragma once

#include "Core/HeaderValidation.h"
#include "Core/Inspection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole {

// The readers of the job number, township, range and section texts are the
// header checks' own (Core/HeaderValidation.h).

// Whether the Job Number box may take an edit that leaves this text: emptying
// the box is allowed; otherwise at most 16 letters, digits and hyphens.
bool filterHeaderCodeInput(std::string_view proposed);

// A township or range number with its direction: at least two digits ("05N").
std::string formatTownshipRange(std::int32_t number, std::string_view direction);

// The text a township or range box shows: the record's typed text when it has
// the field, even an empty one; else the header's number and direction; else "".
std::string townshipRangeText(const Inspection& record, const std::string& key,
                              const std::optional<std::int32_t>& number, const std::string& direction);

// The text the section box shows, by the same rule.
std::string sectionText(const Inspection& record);

// The stored weather text with its condition words replaced by the chosen
// condition; the observed wind and temperature behind them stay.
std::string replaceWeatherCondition(const std::string& stored, const std::string& chosen);

// The map line and the location line of the header, each only when it has
// something to say: "Map # M-7", "Township: 14N, Range: 35E, Section: 7, Side: NW".
std::vector<std::string> headerLocationLines(const Inspection& record);

}  // namespace pole
