/*
 * Builds the XML text of an invoice design by appending to one string, element after element, and
 * refuses any design whose text could not be stored and read again. writeInvoiceDesign runs the
 * whole sequence: validation, root attributes, layout, variables, items, then the size limit and a
 * trial read. The helpers share no state beyond the string passed to them. Conditions form a tree
 * and are written recursively, while the other parts are flat lists kept in the design's own
 * order. Attribute values all go through escapeInvoiceText, which takes the attribute's name along
 * with its value.
 */
#include "Timesheets/InvoiceXmlWriter.h"

#include "Timesheets/InvoiceText.h"
#include "Timesheets/InvoiceValidation.h"
#include "Timesheets/InvoiceXmlReader.h"

#include <fmt/format.h>

#include <cstdint>
#include <stdexcept>

namespace pole {

namespace {

// 2 * 1024 * 1024, compared with the length of the text in bytes, so a character of several UTF-8
// bytes counts more than once.
constexpr std::size_t kMaxDesignBytes = 2'097'152;

// Fixed notation with six decimals and a point in any locale: 12.5 becomes "12.500000". Digits
// beyond the sixth decimal are rounded off, so a finer value reads back slightly changed.
std::string measurement(double value) { return fmt::format("{:.6f}", value); }
std::string flag(bool value) { return value ? "true" : "false"; }

// Calls itself once per child between the opening and closing tags, so the nesting of the elements
// mirrors the tree and siblings keep their order. A condition without children still gets both
// tags, not the short form.
void appendCondition(std::string& out, const InvoiceCondition& condition) {
    out += "<Condition";
    out += escapeInvoiceText("op", condition.op);
    out += escapeInvoiceText("field", condition.field);
    out += escapeInvoiceText("value", condition.value);
    out += '>';
    for (const InvoiceCondition& child : condition.children) appendCondition(out, child);
    out += "</Condition>";
}

// Positions and sizes go through measurement, whereas capacity is a count and is written as a
// plain integer. A layout without bindings yields an empty element.
void appendLayout(std::string& out, const InvoiceLayout& layout) {
    out += "<Layout";
    out += escapeInvoiceText("mode", layout.mode);
    out += escapeInvoiceText("background", layout.background);
    out += escapeInvoiceText("width", measurement(layout.width));
    out += escapeInvoiceText("height", measurement(layout.height));
    out += escapeInvoiceText("rowTop", measurement(layout.rowTop));
    out += escapeInvoiceText("rowHeight", measurement(layout.rowHeight));
    out += escapeInvoiceText("capacity", std::to_string(layout.capacity));
    out += escapeInvoiceText("totalTop", measurement(layout.totalTop));
    out += '>';
    for (const InvoiceBinding& binding : layout.bindings) {
        out += "<Binding";
        out += escapeInvoiceText("key", binding.key);
        out += escapeInvoiceText("x", measurement(binding.x));
        out += escapeInvoiceText("y", measurement(binding.y));
        out += escapeInvoiceText("w", measurement(binding.w));
        out += escapeInvoiceText("h", measurement(binding.h));
        out += escapeInvoiceText("font", measurement(binding.font));
        out += escapeInvoiceText("align", binding.align);
        out += "/>";
    }
    out += "</Layout>";
}

// Writes all the members whatever the item's kind, so values that the kind does not use survive a
// save. Cents and rateBps stay integers and lose nothing to rounding.
void appendItem(std::string& out, const InvoiceItem& item) {
    out += "<Item";
    out += escapeInvoiceText("id", item.id);
    out += escapeInvoiceText("description", item.description);
    out += escapeInvoiceText("cents", std::to_string(item.cents));
    out += escapeInvoiceText("kind", item.kind);
    out += escapeInvoiceText("rateBps", std::to_string(item.rateBps));
    out += escapeInvoiceText("taxable", flag(item.taxable));
    out += escapeInvoiceText("percentageBase", item.percentageBase);
    out += escapeInvoiceText("showZero", flag(item.showZero));
    out += escapeInvoiceText("reducer", item.reducer);
    out += escapeInvoiceText("expression", item.expression);
    // The leading '>' ends the Item start tag, so a new attribute must be added above this line.
    // Include and Exclude are written even when their conditions are blank; the lists that follow
    // add nothing when empty.
    out += "><Include>" + writeCondition(item.include) + "</Include>";
    out += "<Exclude>" + writeCondition(item.exclude) + "</Exclude>";
    for (const std::string& id : item.percentageItems) {
        out += "<PercentageItem" + escapeInvoiceText("id", id) + "/>";
    }
    for (const std::string& field : item.sumFields) {
        out += "<Sum" + escapeInvoiceText("field", field) + "/>";
    }
    for (const InvoiceBranch& branch : item.branches) {
        out += "<Branch";
        out += escapeInvoiceText("label", branch.label);
        out += escapeInvoiceText("expression", branch.expression);
        // The character joins a std::string here, so this is concatenation and not arithmetic on a
        // char.
        out += '>' + writeCondition(branch.condition) + "</Branch>";
    }
    out += "</Item>";
}

}  // namespace

std::string writeCondition(const InvoiceCondition& condition) {
    std::string out;
    appendCondition(out, condition);
    return out;
}

std::string writeInvoiceDesign(const InvoiceDesign& design) {
    // Comes before any text is built, so a refused design costs no writing and the code below
    // works on validated members.
    validateInvoiceDesign(design);
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><VeskInvoice";
    // The format and catalog values are constants of this writer, not members of the design; the
    // trial read at the end also passes over them.
    out += escapeInvoiceText("format", "3");
    out += escapeInvoiceText("id", design.id);
    out += escapeInvoiceText("label", design.label);
    out += escapeInvoiceText("revision", std::to_string(design.revision));
    out += escapeInvoiceText("published", flag(design.published));
    out += escapeInvoiceText("catalog", "inspection-fields-1");
    out += escapeInvoiceText("job", design.job);
    out += escapeInvoiceText("from", design.from);
    out += escapeInvoiceText("to", design.to);
    out += '>';
    appendLayout(out, design.layout);
    for (const InvoiceVariable& variable : design.variables) {
        out += "<Variable" + escapeInvoiceText("name", variable.name) +
               escapeInvoiceText("expression", variable.expression) + "/>";
    }
    for (const InvoiceItem& item : design.items) appendItem(out, item);
    out += "</VeskInvoice>";
    // A text of exactly the limit passes. The size is tested before the trial read, so an
    // oversized text is never parsed.
    if (out.size() > kMaxDesignBytes) throw std::runtime_error("Invoice design exceeds 2 MB; simplify its rules.");
    // What is stored must read back. Validation leaves some members untested
    // (the rules of fixed and percentage items, the revision, sum fields of
    // counted items), so a design could still exceed the reader's element or
    // nesting limits or hold a revision it refuses: that design is refused
    // now, with the reader's sentence, instead of being stored unreadable.
    readInvoiceDesign(out);
    return out;
}

}  // namespace pole
