#pragma once

#include "Core/ExportDefinition.h"
#include "Core/Inspection.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// Turns the records into the rows of an export: with records "saved" only the
// Completed ones, in ascending record id, one text per field of the definition.
// Sources without a text (the picture columns) give the empty text. Throws
// "Cannot format export number." only when a number does not fit its buffer.
ExportTable buildExportTable(std::vector<Inspection> records, const ExportDefinition& definition);

// Whether the definition exports the record: with records "saved" only a
// Completed one.
bool exportsInspection(const ExportDefinition& definition, const Inspection& record);

// The row of texts of one record, as buildExportTable gives it, for exports
// that write each row as it is built.
class ExportRowTexts {
public:
    explicit ExportRowTexts(const ExportDefinition& definition);
    std::vector<std::string> row(const Inspection& record) const;

private:
    std::vector<std::function<std::string(const Inspection&)>> texts_;
};

// Removes every record that is not Completed, keeping the order of the rest;
// returns how many were removed.
std::size_t keepCompletedInspections(std::vector<Inspection>& records);

// A number as "%.17g" writes it in the "C" locale (45.5, 12, 0.10000000000000001,
// 1.0000000000000001e-05); "inf", "-inf", "nan", "-nan(ind)" and "nan(snan)"
// for the values that have no digits; the empty text when absent.
std::string formatExportNumber(const std::optional<double>& value);

}  // namespace pole
