#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The inspection fields that invoice rules, sums and calculations may use
// (catalogue "inspection-fields-1").

enum class InvoiceFieldKind { Text = 0, Number = 1, Flag = 2, Set = 3 };

struct InvoiceFieldInfo {
    std::string key;
    std::string label;  // shown in messages
    InvoiceFieldKind kind;
};

// The catalogue's fields in their fixed order; built once, never changed.
const std::vector<InvoiceFieldInfo>& invoiceFieldCatalog();

// The field of a key (also the legacy "resistance_any", which is not listed in
// the catalogue); an unknown key throws std::invalid_argument
// "Unknown invoice field: " + key. Keys are compared byte for byte.
const InvoiceFieldInfo& lookupInvoiceField(std::string_view key);

// The comparison operators a field of this kind allows, in their fixed order.
const std::vector<std::string>& invoiceOperators(InvoiceFieldKind kind);

}  // namespace pole
