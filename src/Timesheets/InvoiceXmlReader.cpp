#include "Timesheets/InvoiceXmlReader.h"

#include "Core/Text.h"
#include "Timesheets/InvoiceValidation.h"

#include <stdexcept>

namespace pole {

namespace {

constexpr std::size_t kMaxDesignBytes = 2'097'152;
constexpr std::size_t kBytesPerElement = 50;
constexpr std::size_t kMaxDepth = 17;
constexpr std::int64_t kMaxRevision = 1'000'000;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

const char* treeFaultMessage(XmlTreeFault fault) {
    switch (fault) {
        case XmlTreeFault::EmptyOrTooLarge:
            return "Invoice XML is empty or exceeds 2 MB.";
        case XmlTreeFault::TooComplex:
            return "Invoice XML is too complex.";
        case XmlTreeFault::DuplicateAttribute:
            return "Duplicate XML attribute.";
        case XmlTreeFault::MultipleRoots:
            return "Multiple invoice XML roots.";
        case XmlTreeFault::Malformed:
            return "Malformed invoice XML.";
        case XmlTreeFault::Incomplete:
            return "Incomplete invoice XML.";
        case XmlTreeFault::InvalidUtf8:
            return "Invalid UTF-8 invoice text.";
        case XmlTreeFault::Unreadable:
            break;
    }
    return "Cannot read invoice design XML.";
}

std::size_t countChildElements(const InvoiceXmlElement& element) { return element.children.size(); }

void readLayout(const InvoiceXmlElement& element, InvoiceLayout& layout) {
    checkInvoiceAttributes(element,
                           {"mode", "background", "width", "height", "rowTop", "rowHeight", "capacity", "totalTop"});
    layout.mode = requireInvoiceAttribute(element, "mode");
    layout.background = requireInvoiceAttribute(element, "background");
    layout.width = parseLayoutMeasurement(requireInvoiceAttribute(element, "width"));
    layout.height = parseLayoutMeasurement(requireInvoiceAttribute(element, "height"));
    layout.rowTop = parseLayoutMeasurement(requireInvoiceAttribute(element, "rowTop"));
    layout.rowHeight = parseLayoutMeasurement(requireInvoiceAttribute(element, "rowHeight"));
    const std::int64_t capacity = parseInvoiceInteger(requireInvoiceAttribute(element, "capacity"));
    if (capacity < 1 || capacity > 40) fail("Invalid row capacity.");
    layout.capacity = static_cast<std::int32_t>(capacity);
    layout.totalTop = parseLayoutMeasurement(requireInvoiceAttribute(element, "totalTop"));
    for (const InvoiceXmlElement& child : element.children) {
        checkInvoiceAttributes(child, {"key", "x", "y", "w", "h", "font", "align"});
        // A binding's text is not looked at.
        if (child.name != "Binding" || countChildElements(child) != 0) fail("Invalid layout binding.");
        InvoiceBinding binding;
        binding.key = requireInvoiceAttribute(child, "key");
        binding.x = parseLayoutMeasurement(requireInvoiceAttribute(child, "x"));
        binding.y = parseLayoutMeasurement(requireInvoiceAttribute(child, "y"));
        binding.w = parseLayoutMeasurement(requireInvoiceAttribute(child, "w"));
        binding.h = parseLayoutMeasurement(requireInvoiceAttribute(child, "h"));
        binding.font = parseLayoutMeasurement(requireInvoiceAttribute(child, "font"));
        binding.align = requireInvoiceAttribute(child, "align");
        layout.bindings.push_back(std::move(binding));
    }
}

InvoiceVariable readVariable(const InvoiceXmlElement& element) {
    checkInvoiceAttributes(element, {"name", "expression"});
    if (countChildElements(element) != 0) fail("Invalid variable definition.");
    InvoiceVariable variable;
    variable.name = requireInvoiceAttribute(element, "name");
    variable.expression = requireInvoiceAttribute(element, "expression");
    return variable;
}

void readItemChild(const InvoiceXmlElement& child, InvoiceItem& item, bool& hasInclude, bool& hasExclude) {
    requireNoInvoiceText(child);
    if (child.name == "Include" || child.name == "Exclude") {
        if (!child.attributes.empty() || countChildElements(child) != 1) fail("Invalid item rule.");
        const bool include = child.name == "Include";
        bool& seen = include ? hasInclude : hasExclude;
        if (seen) fail("Duplicate item rule.");
        seen = true;
        (include ? item.include : item.exclude) = readCondition(child.children.front());
    } else if (child.name == "Branch") {
        checkInvoiceAttributes(child, {"label", "expression"});
        if (countChildElements(child) != 1) fail("Branch needs one condition group.");
        InvoiceBranch branch;
        branch.label = requireInvoiceAttribute(child, "label");
        branch.condition = readCondition(child.children.front());
        branch.expression = requireInvoiceAttribute(child, "expression");
        item.branches.push_back(std::move(branch));
    } else if (child.name == "Sum") {
        checkInvoiceAttributes(child, {"field"});
        if (countChildElements(child) != 0) fail("Invalid sum field.");
        item.sumFields.push_back(requireInvoiceAttribute(child, "field"));
    } else if (child.name == "PercentageItem") {
        checkInvoiceAttributes(child, {"id"});
        if (countChildElements(child) != 0) fail("Invalid percentage base item.");
        item.percentageItems.push_back(requireInvoiceAttribute(child, "id"));
    } else {
        fail("Unknown item element.");
    }
}

InvoiceItem readItem(const InvoiceXmlElement& element) {
    checkInvoiceAttributes(element, {"id", "description", "cents", "kind", "rateBps", "taxable", "percentageBase",
                                     "showZero", "reducer", "expression"});
    InvoiceItem item;
    item.id = requireInvoiceAttribute(element, "id");
    item.description = requireInvoiceAttribute(element, "description");
    item.cents = parseInvoiceInteger(requireInvoiceAttribute(element, "cents"));
    const auto optional = [&](const char* name) -> const std::string* {
        const auto found = element.attributes.find(name);
        return found == element.attributes.end() ? nullptr : &found->second;
    };
    if (const std::string* kind = optional("kind")) item.kind = *kind;
    if (const std::string* rate = optional("rateBps")) item.rateBps = parseInvoiceInteger(*rate);
    if (const std::string* taxable = optional("taxable")) item.taxable = parseInvoiceBoolean(*taxable);
    if (const std::string* base = optional("percentageBase")) item.percentageBase = *base;
    item.showZero = parseInvoiceBoolean(requireInvoiceAttribute(element, "showZero"));
    item.reducer = requireInvoiceAttribute(element, "reducer");
    if (const std::string* expression = optional("expression")) item.expression = *expression;
    if (element.children.empty()) fail("Missing include/exclude rule.");
    bool hasInclude = false;
    bool hasExclude = false;
    for (const InvoiceXmlElement& child : element.children) readItemChild(child, item, hasInclude, hasExclude);
    if (!hasInclude || !hasExclude) fail("Missing include/exclude rule.");
    return item;
}

}  // namespace

InvoiceXmlElement parseInvoiceXml(std::string_view xml, std::size_t maxBytes) {
    try {
        return parseXmlElementTree(xml, XmlTreeLimits{maxBytes, maxBytes / kBytesPerElement, kMaxDepth});
    } catch (const XmlTreeError& e) {
        throw std::runtime_error(treeFaultMessage(e.fault()));
    }
}

InvoiceCondition readCondition(const InvoiceXmlElement& element) {
    checkInvoiceAttributes(element, {"op", "field", "value"});
    if (element.name != "Condition" || !trimWhitespace(element.text).empty()) fail("Invalid rule condition.");
    InvoiceCondition condition;
    condition.op = requireInvoiceAttribute(element, "op");
    condition.field = requireInvoiceAttribute(element, "field");
    condition.value = requireInvoiceAttribute(element, "value");
    for (const InvoiceXmlElement& child : element.children) condition.children.push_back(readCondition(child));
    return condition;
}

InvoiceDesign readInvoiceDesign(std::string_view xml) {
    const InvoiceXmlElement root = parseInvoiceXml(xml, kMaxDesignBytes);
    checkInvoiceAttributes(root, {"format", "id", "label", "revision", "published", "catalog", "job", "from", "to"});
    if (root.name != "VeskInvoice") fail("Unsupported .veskinvoice format or field catalog.");
    const std::string& format = requireInvoiceAttribute(root, "format");
    if (format != "1" && format != "2" && format != "3") fail("Unsupported .veskinvoice format or field catalog.");
    if (requireInvoiceAttribute(root, "catalog") != "inspection-fields-1") {
        fail("Unsupported .veskinvoice format or field catalog.");
    }
    requireNoInvoiceText(root);

    InvoiceDesign design;
    design.id = requireInvoiceAttribute(root, "id");
    design.label = requireInvoiceAttribute(root, "label");
    const std::int64_t revision = parseInvoiceInteger(requireInvoiceAttribute(root, "revision"));
    if (revision < 0 || revision > kMaxRevision) fail("Invalid invoice revision.");
    design.revision = static_cast<std::int32_t>(revision);
    design.published = parseInvoiceBoolean(requireInvoiceAttribute(root, "published"));
    design.job = requireInvoiceAttribute(root, "job");
    design.from = requireInvoiceAttribute(root, "from");
    design.to = requireInvoiceAttribute(root, "to");

    bool hasLayout = false;
    for (const InvoiceXmlElement& child : root.children) {
        requireNoInvoiceText(child);
        if (child.name == "Layout" && !hasLayout) {
            hasLayout = true;
            readLayout(child, design.layout);
        } else if (child.name == "Variable") {
            design.variables.push_back(readVariable(child));
        } else if (child.name == "Item") {
            design.items.push_back(readItem(child));
        } else {
            fail("Unknown invoice design element.");
        }
    }
    if (!hasLayout) fail("Missing invoice layout.");
    validateInvoiceDesign(design);
    return design;
}

}  // namespace pole
