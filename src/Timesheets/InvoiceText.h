#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pole {

// The text rule of invoice designs: at most maxBytes bytes, not blank unless
// emptyAllowed (blanks are space, tab, CR and LF), and no byte below 0x20 nor
// 0x7F. Bytes from 0x80 up are allowed.
bool isValidInvoiceText(std::string_view text, std::size_t maxBytes, bool emptyAllowed);

// One attribute as written: ` name="value"` with &, <, > and " escaped and tab,
// LF and CR as character references, so that they read back unchanged. Other
// control bytes throw "Invalid XML control character."; a value that is not
// UTF-8 throws "Invalid UTF-8 invoice text.".
std::string escapeInvoiceText(std::string_view name, std::string_view value);

// The key under which a design's label must be unique: the label trimmed and
// lower-cased (Unicode simple case mapping). Throws std::invalid_argument
// "Enter a template name (1-80 UTF-8 bytes)." or "Invalid template name text.".
std::string invoiceTemplateNameKey(std::string_view label);

}  // namespace pole
