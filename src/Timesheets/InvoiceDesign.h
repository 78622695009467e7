#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pole {

// An invoice design: which records it covers, its priced items and the page
// layout of its nine output fields. Plain values; validateInvoiceDesign decides
// whether one is complete and consistent. All texts are UTF-8.

// One node of a rule tree: a group ("all", "any", "none") of child conditions,
// or a comparison of one catalogue field with a value.
struct InvoiceCondition {
    std::string op;
    std::string field;
    std::string value;
    std::vector<InvoiceCondition> children;

    bool operator==(const InvoiceCondition&) const = default;
};

struct InvoiceBinding {
    std::string key;  // one of the nine output fields
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    double font = 0.0;
    std::string align;  // "left", "center" or "right"

    bool operator==(const InvoiceBinding&) const = default;
};

struct InvoiceLayout {
    std::string mode = "classic";  // "classic" (twelve fixed slots) or "bands"
    std::string background;        // key of the stored background image
    double width = 612.0;
    double height = 792.0;
    double rowTop = 299.0;
    double rowHeight = 28.0;
    double totalTop = 645.0;  // 12 rows of 28 from 299 end at 635, above the total band
    std::int32_t capacity = 12;
    std::vector<InvoiceBinding> bindings;

    bool operator==(const InvoiceLayout&) const = default;
};

struct InvoiceVariable {
    std::string name;
    std::string expression;

    bool operator==(const InvoiceVariable&) const = default;
};

struct InvoiceBranch {
    std::string label;
    InvoiceCondition condition;
    std::string expression;

    bool operator==(const InvoiceBranch&) const = default;
};

struct InvoiceItem {
    std::string id;
    std::string description;
    std::string kind = "unit";  // "unit", "fixed" or "percentage"
    std::int64_t cents = 0;
    std::int64_t rateBps = 0;  // hundredths of a percent
    bool taxable = false;
    std::string percentageBase = "taxable";  // "taxable" or "selected"
    std::vector<std::string> percentageItems;
    bool showZero = true;
    std::string reducer = "count";  // "count", "sum", "formula" or "record-formula"
    std::vector<std::string> sumFields;
    InvoiceCondition include{"all", {}, {}, {}};
    InvoiceCondition exclude{"any", {}, {}, {}};
    std::string expression;
    std::vector<InvoiceBranch> branches;

    bool operator==(const InvoiceItem&) const = default;
};

struct InvoiceDesign {
    std::string id;
    std::string label = "New Invoice";
    std::int32_t revision = 0;
    bool published = false;
    std::string job;
    std::string from;  // first inspection date covered, "YYYY-MM-DD" or empty
    std::string to;    // last inspection date covered, "YYYY-MM-DD" or empty
    InvoiceLayout layout;
    std::vector<InvoiceItem> items;
    std::vector<InvoiceVariable> variables;

    bool operator==(const InvoiceDesign&) const = default;
};

}  // namespace pole
