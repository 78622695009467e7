#pragma once

#include "Core/Inspection.h"

#include <string>

namespace pole {

// The problems of a header, one sentence each followed by one blank, in rule
// order; empty when the header passes. With requireLocation a map number, a
// location or a complete township/range/section group must be given.
std::string validateHeaderRecord(const Header& header, bool requireLocation);

// validateHeaderRecord of the record's header followed by the checks of the
// location texts as typed ("header_township", "header_range", "header_section").
std::string validateHeader(const Inspection& record, bool requireLocation);

// The same as validateHeader; the home screen's name for it.
std::string headerValidationText(const Inspection& record, bool requireLocation);

}  // namespace pole
