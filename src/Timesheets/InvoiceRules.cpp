#include "Timesheets/InvoiceRules.h"

#include "Core/Text.h"
#include "Timesheets/InvoiceFields.h"
#include "Timesheets/InvoiceText.h"

#include <algorithm>
#include <stdexcept>

namespace pole {

namespace {

constexpr int kMaxConditions = 128;
constexpr int kMaxLevel = 6;

void checkCondition(const InvoiceCondition& condition, int level, int& visited) {
    ++visited;
    if (visited > kMaxConditions || level > kMaxLevel) {
        throw std::invalid_argument("A rule may have at most 128 conditions and six levels.");
    }
    if (isRuleGroupOperator(condition)) {
        if (!condition.field.empty() || !condition.value.empty()) {
            throw std::invalid_argument("Invalid rule group.");
        }
        for (const InvoiceCondition& child : condition.children) {
            checkCondition(child, level + 1, visited);
        }
        return;
    }
    const InvoiceFieldInfo& field = lookupInvoiceField(condition.field);
    const auto& operators = invoiceOperators(field.kind);
    if (std::find(operators.begin(), operators.end(), condition.op) == operators.end() || !condition.children.empty() ||
        !isValidInvoiceText(condition.value, 512, true)) {
        throw std::invalid_argument("Invalid condition for " + field.label);
    }
    if (condition.op == "present" || condition.op == "missing") {
        if (!condition.value.empty()) {
            throw std::invalid_argument("Presence rules have no comparison value.");
        }
        return;
    }
    switch (field.kind) {
        case InvoiceFieldKind::Number:
            if (!parseConditionNumber(condition.value)) {
                throw std::invalid_argument("Enter a nonnegative number with at most two decimals.");
            }
            break;
        case InvoiceFieldKind::Flag:
            if (condition.value != "true" && condition.value != "false") {
                throw std::invalid_argument("Choose true or false.");
            }
            break;
        case InvoiceFieldKind::Text:
        case InvoiceFieldKind::Set:
            if (trimWhitespace(condition.value).empty()) {
                throw std::invalid_argument("Enter a comparison value.");
            }
            break;
    }
}

}  // namespace

bool isRuleGroupOperator(const InvoiceCondition& condition) {
    return condition.op == "all" || condition.op == "any" || condition.op == "none";
}

void validateInvoiceRules(const InvoiceCondition& rule) {
    int visited = 0;
    checkCondition(rule, 0, visited);
}

std::optional<std::int32_t> parseConditionNumber(std::string_view text) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return parseDecimal(text);
}

}  // namespace pole
