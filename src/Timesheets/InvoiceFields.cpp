/*
 * Holds the table of invoice fields, each with its label and kind, and the comparison operators
 * that suit each kind. A key leads through lookupInvoiceField to a kind, and the kind through
 * invoiceOperators to its list. The tables are constant function statics, built at first use, so
 * the references handed out stay valid while the program runs.
 */
#include "Timesheets/InvoiceFields.h"

#include <stdexcept>

namespace pole {

// A key added here also becomes a reserved name, since isInvoiceReservedName asks
// lookupInvoiceField.
const std::vector<InvoiceFieldInfo>& invoiceFieldCatalog() {
    using K = InvoiceFieldKind;
    static const std::vector<InvoiceFieldInfo> catalog = {
        {"methods", "Inspection Method", K::Set},
        {"disposition", "Disposition", K::Text},
        {"internal_treat", "Internal Treat", K::Flag},
        {"ground_wire", "Ground-wire Repair", K::Flag},
        {"boron_count", "Boron Rods", K::Number},
        {"superfume_count", "SuperFume", K::Number},
        {"guy_markers", "Guy Markers", K::Number},
        {"ground_rods", "Ground Rods", K::Number},
        {"reading1", "Resistance", K::Number},
        {"clearance", "Clearance", K::Number},
        {"species", "Species", K::Text},
        {"preservative", "Orig Treat", K::Text},
        {"class", "Class", K::Text},
        {"height", "Height", K::Number},
        {"original", "Circumference", K::Number},
        {"effective", "Entered Eff Circ", K::Number},
        {"decay_this", "Decay This Cycle", K::Number},
        {"decay_last", "Decay Last Cycle", K::Number},
        {"construction", "Construction", K::Set},
        {"job", "Job Number", K::Text},
        {"customer", "Customer", K::Text},
        {"inspector", "Inspector", K::Text},
        {"pole", "Pole Number", K::Text},
        {"location", "Location", K::Text},
        {"notes", "Comments", K::Text},
        {"date", "Inspection Date", K::Text},
        {"weather", "Weather", K::Text},
        {"map", "Map Number", K::Text},
        {"previous_treatment", "Prior Insp", K::Text},
        {"township", "Township", K::Text},
        {"range", "Range", K::Text},
        {"section", "Section", K::Number},
        {"side", "Section Side", K::Text},
        {"vintage", "Pole Date", K::Number},
        {"estimated", "Estimated", K::Flag},
        {"transformers", "Transformer(s)", K::Flag},
    };
    return catalog;
}

// Matches the key exactly, case included. "resistance_any" is found here although the catalogue
// does not list it, so code that walks the catalogue will not meet it.
const InvoiceFieldInfo& lookupInvoiceField(std::string_view key) {
    static const InvoiceFieldInfo legacyResistance{"resistance_any", "Resistance (legacy compatible)",
                                                   InvoiceFieldKind::Number};
    if (key == legacyResistance.key) return legacyResistance;
    for (const InvoiceFieldInfo& field : invoiceFieldCatalog()) {
        if (field.key == key) return field;
    }
    // isInvoiceReservedName catches just this exception type and reads it as "not a field";
    // another type would escape from it.
    throw std::invalid_argument("Unknown invoice field: " + std::string(key));
}

// Greater and less comparisons exist for numbers alone, "contains" for text alone, and a set is
// asked with "has" instead of "equals". So "height" allows "at-least", while "methods" does not.
const std::vector<std::string>& invoiceOperators(InvoiceFieldKind kind) {
    static const std::vector<std::string> text = {"present", "missing", "equals", "not-equal", "contains"};
    static const std::vector<std::string> number = {"present", "missing",  "equals", "not-equal",
                                                    "greater", "at-least", "less",   "at-most"};
    static const std::vector<std::string> flag = {"present", "missing", "equals", "not-equal"};
    static const std::vector<std::string> set = {"present", "missing", "has"};
    switch (kind) {
        case InvoiceFieldKind::Number:
            return number;
        case InvoiceFieldKind::Flag:
            return flag;
        case InvoiceFieldKind::Set:
            return set;
        // Text leaves the switch for the return below, which also gives a value outside the
        // enumeration the text operators.
        case InvoiceFieldKind::Text:
            break;
    }
    return text;
}

}  // namespace pole
