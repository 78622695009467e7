#include "Timesheets/InvoiceValidation.h"

#include "Core/Text.h"
#include "Timesheets/InvoiceFields.h"
#include "Timesheets/InvoiceRules.h"
#include "Timesheets/InvoiceText.h"
#include "Timesheets/WeekEnding.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace pole {

namespace {

constexpr std::size_t kMaxItems = 100;
constexpr std::size_t kMaxVariables = 32;
constexpr std::size_t kMaxBranches = 32;
constexpr std::size_t kMaxSumFields = 16;
constexpr std::int64_t kMaxCents = 100'000'000;
constexpr std::int64_t kMaxRateBps = 100'000;
constexpr int kClassicSlots = 12;

constexpr const char* kOutputFields[] = {
    "invoice.customer", "invoice.address",  "invoice.date",   "invoice.number", "invoice.total",
    "line.quantity",    "line.description", "line.unitPrice", "line.total",
};

[[noreturn]] void fail(const std::string& message) { throw std::invalid_argument(message); }

bool isIdentifier(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (name.empty() || name.size() > 32 || !letter(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

bool isNumberField(std::string_view key) { return lookupInvoiceField(key).kind == InvoiceFieldKind::Number; }

void checkDateFilter(const std::string& date) {
    if (date.empty()) return;
    if (formatIsoDate(parseWeekEnding(date)) != date) fail("Use YYYY-MM-DD for inspection dates.");
}

std::set<std::string> variableNameSet(const InvoiceDesign& design) {
    std::set<std::string> names;
    for (const InvoiceVariable& variable : design.variables) names.insert(asciiLower(variable.name));
    return names;
}

void validatePercentageItem(const InvoiceDesign& design, std::size_t index) {
    const InvoiceItem& item = design.items[index];
    if (item.rateBps < 0 || item.rateBps > kMaxRateBps ||
        (item.percentageBase != "taxable" && item.percentageBase != "selected")) {
        fail("Percentage charges must have a rate from 0% to 1000%.");
    }
    if (item.percentageBase == "taxable" && !item.percentageItems.empty()) {
        fail("Default percentage bases cannot list selected items.");
    }
    if (item.percentageBase == "selected" && item.percentageItems.empty()) {
        fail("Select at least one earlier invoice item for the percentage base.");
    }
    std::set<std::string> listed;
    for (const std::string& id : item.percentageItems) {
        const bool earlier = std::any_of(design.items.begin(), design.items.begin() + index,
                                         [&](const InvoiceItem& other) { return other.id == id; });
        if (!listed.insert(id).second || !earlier) {
            fail("Percentage bases must refer to distinct earlier invoice items.");
        }
    }
}

void validateUnitItem(const InvoiceItem& item, const std::set<std::string>& variables) {
    validateInvoiceRules(item.include);
    validateInvoiceRules(item.exclude);
    const std::string& reducer = item.reducer;
    if (reducer != "count" && reducer != "sum" && reducer != "formula" && reducer != "record-formula") {
        fail("Unsupported quantity operation.");
    }
    if (reducer == "sum") {
        if (item.sumFields.empty() || item.sumFields.size() > kMaxSumFields) {
            fail("Select 1-16 numeric fields to sum.");
        }
        std::set<std::string> seen;
        for (const std::string& field : item.sumFields) {
            if (!isNumberField(field) || !seen.insert(field).second) {
                fail("Sum supports distinct numeric fields only.");
            }
        }
    }
    if (reducer == "formula" || reducer == "record-formula") {
        validateInvoiceAggregates(item.expression, variables, reducer == "record-formula");
    }
    if (item.branches.size() > kMaxBranches) fail("Use at most 32 branches per item.");
    for (const InvoiceBranch& branch : item.branches) {
        if (!isValidInvoiceText(branch.label, 80, true)) fail("Branch label is too long.");
        validateInvoiceRules(branch.condition);
        validateInvoiceAggregates(branch.expression, variables, true);
    }
}

void validateItems(const InvoiceDesign& design) {
    const std::set<std::string> variables = variableNameSet(design);
    std::set<std::string> ids;
    for (std::size_t index = 0; index < design.items.size(); ++index) {
        const InvoiceItem& item = design.items[index];
        if (!isValidInvoiceText(item.id, 80, false) || !ids.insert(item.id).second ||
            !isValidInvoiceText(item.description, 180, false) ||
            (item.kind != "unit" && item.kind != "fixed" && item.kind != "percentage")) {
            fail("Each item needs a unique ID, description and price from $0 to $1,000,000.");
        }
        if (item.kind == "percentage") {
            validatePercentageItem(design, index);
            continue;
        }
        if (item.cents < 0 || item.cents > kMaxCents) fail("Each item needs a price from $0 to $1,000,000.");
        if (item.kind == "unit") validateUnitItem(item, variables);
    }
}

void validateLayout(const InvoiceDesign& design) {
    const InvoiceLayout& layout = design.layout;
    const auto finite = [](double v) { return std::isfinite(v); };
    const bool fits =
        (layout.mode == "classic" || layout.mode == "bands") && finite(layout.width) && finite(layout.height) &&
        layout.width >= 300 && layout.width <= 1440 && layout.height >= 300 && layout.height <= 1440 &&
        layout.capacity >= 1 && layout.capacity <= 40 && finite(layout.rowTop) && finite(layout.rowHeight) &&
        finite(layout.totalTop) && layout.rowTop >= 100 && layout.rowHeight >= 20 && layout.rowHeight <= 100 &&
        layout.totalTop >= layout.capacity * layout.rowHeight + layout.rowTop && layout.totalTop + 40 <= layout.height;
    if (!fits) fail("Invoice page and row bands do not fit.");
    if (layout.mode == "classic" &&
        (layout.capacity != kClassicSlots || design.items.size() > static_cast<std::size_t>(kClassicSlots))) {
        fail("The classic form has only twelve slots. Use a repeating layout for additional items.");
    }
    std::set<std::string> bound;
    for (const InvoiceBinding& binding : layout.bindings) {
        const bool known =
            std::find(std::begin(kOutputFields), std::end(kOutputFields), binding.key) != std::end(kOutputFields);
        if (!known || !bound.insert(binding.key).second) fail("Unknown or duplicate layout binding.");
        const bool isLine = binding.key.rfind("line.", 0) == 0;
        const double top = isLine ? layout.rowTop : binding.key == "invoice.total" ? layout.totalTop : binding.y;
        const bool placed = finite(binding.x) && finite(binding.y) && finite(binding.w) && finite(binding.h) &&
                            finite(binding.font) && binding.x >= 0 && top >= 0 && binding.w >= 10 && binding.h >= 8 &&
                            binding.x + binding.w <= layout.width && top + binding.h <= layout.height &&
                            binding.font >= 6 && binding.font <= 24 &&
                            (binding.align == "left" || binding.align == "center" || binding.align == "right");
        if (!placed) fail("A mapped field lies outside the page or has an invalid size.");
        if (isLine && binding.h > layout.rowHeight) fail("A line field is taller than its row.");
    }
    if (bound.size() < std::size(kOutputFields)) fail("Map all nine invoice output fields.");
}

}  // namespace

void validateInvoiceFilters(const InvoiceDesign& design) {
    if (!isValidInvoiceText(design.job, 16, true)) {
        fail("Job Number must be up to 16 characters without control characters.");
    }
    checkDateFilter(design.from);
    checkDateFilter(design.to);
    if (!design.from.empty() && !design.to.empty() && design.from > design.to) {
        fail("Inspection date range is reversed.");
    }
}

void validateInvoiceVariables(const InvoiceDesign& design) {
    if (design.variables.size() > kMaxVariables) fail("Use at most 32 named variables.");
    std::set<std::string> names;
    for (const InvoiceVariable& variable : design.variables) {
        const std::string lowered = asciiLower(variable.name);
        if (!isIdentifier(variable.name) || isInvoiceReservedName(lowered) || !names.insert(lowered).second) {
            fail("Variable names must be unique identifiers and cannot reuse a field/function name.");
        }
    }
    std::map<std::string, std::set<std::string>> references;
    for (const InvoiceVariable& variable : design.variables) {
        references[asciiLower(variable.name)] = validateInvoiceAggregates(variable.expression, names, false).names;
    }
    orderVariables(names, references);
}

CalculationCheck validateInvoiceAggregates(std::string_view expression, const std::set<std::string>& variableNames,
                                           bool directFields) {
    CalculationCheck check = checkCalculationText(expression);
    for (const std::string& field : check.aggregates) {
        if (!isNumberField(field)) fail("Only numeric fields can be aggregated: " + field);
    }
    for (const std::string& name : check.names) {
        if (name == "count" || variableNames.count(name) != 0) continue;
        if (directFields && isNumberField(name)) continue;
        fail("Unknown variable or unsupported direct field: " + name);
    }
    return check;
}

void validateInvoiceDesign(const InvoiceDesign& design) {
    if (!isValidInvoiceText(design.id, 80, false) || !isValidInvoiceText(design.label, 80, false) ||
        design.items.empty() || design.items.size() > kMaxItems) {
        fail("A named design needs 1-100 invoice items.");
    }
    validateInvoiceFilters(design);
    validateInvoiceVariables(design);
    validateItems(design);
    validateLayout(design);
}

}  // namespace pole
