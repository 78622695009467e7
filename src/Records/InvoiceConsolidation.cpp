/*
 * Refuses every call with a runtime_error and never uses the connection.
 */
#include "Records/InvoiceConsolidation.h"

#include <stdexcept>

namespace pole {

void consolidateInvoiceDesigns(sqlite3*) {
    throw std::runtime_error("Invoice design consolidation is not available yet.");
}

}  // namespace pole
