#pragma once

#include "Timesheets/InvoiceDesign.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace pole {

// True when the condition's op is exactly "all", "any" or "none".
bool isRuleGroupOperator(const InvoiceCondition& condition);

// Checks one rule tree: at most 128 conditions (groups included) and six
// levels below the root, groups without field or value, comparisons on
// catalogue fields with an operator and value their kind allows. Throws
// std::invalid_argument with the first fault's sentence.
void validateInvoiceRules(const InvoiceCondition& rule);

// A comparison number in hundredths: none when the text holds no digit,
// otherwise parseDecimal's result.
std::optional<std::int32_t> parseConditionNumber(std::string_view text);

}  // namespace pole
