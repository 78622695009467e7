#pragma once

#include "Core/ExportDefinition.h"
#include "Core/Inspection.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// Turns the records into the rows of an export: with records "saved" only the
// Completed ones, in ascending record id, one text per field of the definition.
// Sources without a text (the picture columns) give the empty text. Throws
// "Cannot format export number." only when a number does not fit its buffer.
ExportTable buildExportTable(std::vector<Inspection> records, const ExportDefinition& definition);

// Removes every record that is not Completed, keeping the order of the rest;
// returns how many were removed.
std::size_t keepCompletedInspections(std::vector<Inspection>& records);

// A number as "%.17g" writes it in the "C" locale (45.5, 12, 0.10000000000000001,
// 1.0000000000000001e-05); "inf", "-inf", "nan", "-nan(ind)" and "nan(snan)"
// for the values that have no digits; the empty text when absent.
std::string formatExportNumber(const std::optional<double>& value);

}  // namespace pole
