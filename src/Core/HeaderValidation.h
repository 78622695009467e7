#pragma once

#include "Core/Inspection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pole {

// The checks of a record's header. Records are stored and completed against
// them, so they sit beside the field rules that every library below the
// screens may use.

// A job number: 1 to 16 characters, each a letter A-Z or a-z, a digit or "-".
bool isValidJobNumber(std::string_view text);

// A township or range as typed: 2 to 4 characters after trimming, a number
// of 1 to 999 followed by one of the letters in either case ("14n" gives 14
// and 'N'). Anything else, a blank inside included, gives none.
std::optional<std::pair<int, char>> parseTownshipRange(std::string_view text, std::string_view letters);

// A section as typed: the whole text as digits, no sign or blank, 1 to 36.
std::optional<std::int32_t> parseSectionText(std::string_view text);

// The problems of a header, one sentence each followed by one blank, in rule
// order; empty when the header passes. With requireLocation a map number, a
// location or a complete township/range/section group must be given.
std::string validateHeaderRecord(const Header& header, bool requireLocation);

// validateHeaderRecord of the record's header followed by the checks of the
// location texts as typed ("header_township", "header_range", "header_section").
std::string validateHeader(const Inspection& record, bool requireLocation);

}  // namespace pole
