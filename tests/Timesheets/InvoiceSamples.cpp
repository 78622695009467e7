/*
 * Builds the sample design and conditions for the invoice tests, returning a fresh value on each
 * call so that a test can change its own copy.
 */
#include "InvoiceSamples.h"

namespace pole::test {

InvoiceDesign validInvoiceDesign() {
    // Members not set below keep the defaults of InvoiceDesign.
    InvoiceDesign design;
    design.id = "design-1";
    design.layout.bindings = {
        {"invoice.customer", 40, 100, 200, 14, 10, "left"}, {"invoice.address", 40, 120, 200, 28, 9, "left"},
        {"invoice.date", 400, 100, 150, 14, 10, "right"},   {"invoice.number", 400, 120, 150, 14, 10, "right"},
        {"invoice.total", 450, 0, 120, 20, 12, "right"},    {"line.quantity", 40, 0, 60, 20, 10, "center"},
        {"line.description", 110, 0, 280, 20, 10, "left"},  {"line.unitPrice", 400, 0, 80, 20, 10, "right"},
        {"line.total", 490, 0, 80, 20, 10, "right"},
    };
    InvoiceItem item;
    item.id = "inspect";
    item.description = "Pole inspection";
    // Prices are whole cents, so this is 15.00.
    item.cents = 1500;
    design.items.push_back(item);
    return design;
}

InvoiceCondition comparison(std::string op, std::string field, std::string value) {
    // Children stay empty because validation refuses a comparison that has them.
    return InvoiceCondition{std::move(op), std::move(field), std::move(value), {}};
}

}  // namespace pole::test
