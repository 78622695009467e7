#pragma once

#include "Platform/XmlElementTree.h"
#include "Timesheets/InvoiceDesign.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pole {

using InvoiceXmlElement = XmlElement;

// Reads, tests and validates one design document (root VeskInvoice). Throws
// std::runtime_error with the sentence of the first fault in the document, or
// the validation's std::invalid_argument.
InvoiceDesign readInvoiceDesign(std::string_view xml);

// The element tree of a well-formed document of 1 to maxBytes bytes, with at
// most maxBytes / 50 elements and 17 levels of nesting.
InvoiceXmlElement parseInvoiceXml(std::string_view xml, std::size_t maxBytes);

// One Condition element and its nested conditions, read as they stand; their
// meaning is tested by validateInvoiceRules.
InvoiceCondition readCondition(const InvoiceXmlElement& element);

// Pieces of the reader, each throwing its own sentence.
const std::string& requireInvoiceAttribute(const InvoiceXmlElement& element, const std::string& name);
void checkInvoiceAttributes(const InvoiceXmlElement& element, std::initializer_list<std::string_view> allowed);
void requireNoInvoiceText(const InvoiceXmlElement& element);
std::int64_t parseInvoiceInteger(std::string_view text);
bool parseInvoiceBoolean(std::string_view text);
double parseLayoutMeasurement(std::string_view text);

}  // namespace pole
