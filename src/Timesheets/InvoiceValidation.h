#pragma once

#include "Timesheets/InvoiceCalculation.h"
#include "Timesheets/InvoiceDesign.h"

#include <set>
#include <string>
#include <string_view>

namespace pole {

// Decides whether a design is complete and consistent; throws
// std::invalid_argument with the sentence of the first fault. Never changes it.
void validateInvoiceDesign(const InvoiceDesign& design);

// Job-number filter and the inspection date range.
void validateInvoiceFilters(const InvoiceDesign& design);

// Named variables: count, names, calculations and cycles.
void validateInvoiceVariables(const InvoiceDesign& design);

// Checks a calculation and what it refers to: aggregates must be numeric
// fields, other names (except "count") variables, or numeric fields when
// directFields is set. Returns the check.
CalculationCheck validateInvoiceAggregates(std::string_view expression, const std::set<std::string>& variableNames,
                                           bool directFields);

}  // namespace pole
