#pragma once

#include "Timesheets/InvoiceDesign.h"

#include <string>

namespace pole {

// The design's XML text: validates it first (throwing the validation's
// std::invalid_argument), then writes one UTF-8 line with root VeskInvoice.
// Throws std::runtime_error "Invoice design exceeds 2 MB; simplify its rules."
// when the text would pass 2,097,152 bytes, and with the reader's sentence
// when the text would not read back.
std::string writeInvoiceDesign(const InvoiceDesign& design);

// One Condition element with its nested conditions.
std::string writeCondition(const InvoiceCondition& condition);

}  // namespace pole
