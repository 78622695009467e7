#pragma once

struct sqlite3;

namespace pole {

// Version 13 kept every saved revision of an invoice design in
// invoice_design_versions. This moves the newest revision of each design
// (the built-in standard design apart) into invoice_designs under a label
// whose name key is unique, drops the revisions table and the background
// images nothing refers to any more. Every stored design is read before
// anything is written, so one unreadable design fails the whole step.
// The records database runs it while it opens a version-13 file (the
// Database's InvoiceDesignUpgrade).
void consolidateInvoiceDesigns(sqlite3* connection);

}  // namespace pole
