#include "Timesheets/InvoiceConsolidation.h"

#include "Core/Text.h"
#include "Records/Sql.h"
#include "Timesheets/InvoiceText.h"
#include "Timesheets/InvoiceXmlReader.h"
#include "Timesheets/InvoiceXmlWriter.h"

#include <set>
#include <string>
#include <vector>

namespace pole {

namespace {

// The design that ships with the program; its stored copies are not kept.
constexpr const char* kBuiltInDesign = "zuno-standard-v1";

// Labels made unique by a counter keep at most this many bytes of their own.
constexpr std::size_t kSuffixedBaseLimit = 60;

// The text cut to at most `limit` bytes by removing whole UTF-8 characters
// from its end.
std::string cutToWholeCharacters(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

void consolidateInvoiceDesigns(sqlite3* connection) {
    // Every newest revision is read first, so that one unreadable design
    // fails the step before anything is written.
    std::vector<InvoiceDesign> designs;
    {
        Statement newest(connection,
                         "SELECT v.payload FROM invoice_design_versions v WHERE v.revision=(SELECT "
                         "MAX(x.revision) FROM invoice_design_versions x WHERE x.design_id=v.design_id) "
                         "ORDER BY v.design_id");
        while (newest.step()) designs.push_back(readInvoiceDesign(newest.columnText(0)));
    }

    std::set<std::string> keys;
    for (InvoiceDesign& design : designs) {
        if (design.id == kBuiltInDesign) continue;
        const std::string base = trimWhitespace(design.label);
        design.label = base;
        std::string key = invoiceTemplateNameKey(design.label);
        if (keys.count(key) != 0) {
            const std::string shortBase = cutToWholeCharacters(base, kSuffixedBaseLimit);
            for (int counter = 2; keys.count(key) != 0; ++counter) {
                design.label = shortBase + " (" + std::to_string(counter) + ")";
                key = invoiceTemplateNameKey(design.label);
            }
        }
        keys.insert(key);

        Statement insert(connection,
                         "INSERT INTO invoice_designs(design_id,name_key,label,published,payload,"
                         "background_hash) VALUES(?,?,?,?,?,?)");
        insert.bindText(1, design.id);
        insert.bindText(2, key);
        insert.bindText(3, design.label);
        insert.bindInt64(4, design.published ? 1 : 0);
        insert.bindText(5, writeInvoiceDesign(design));
        insert.bindText(6, design.layout.background);
        insert.stepDone();
    }

    exec(connection, "DROP TABLE invoice_design_versions");
    exec(connection,
         "DELETE FROM invoice_design_assets WHERE hash NOT IN(SELECT background_hash FROM "
         "invoice_designs UNION SELECT background_hash FROM invoice_runs)");
}

}  // namespace pole
