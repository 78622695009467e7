#pragma once

#include "Timesheets/InvoiceDesign.h"

#include <string>

namespace pole::test {

// A small complete design that passes validation: one unit item counted by the
// default rules, the default classic layout and all nine fields placed.
InvoiceDesign validInvoiceDesign();

// A comparison condition.
InvoiceCondition comparison(std::string op, std::string field, std::string value);

}  // namespace pole::test
