#pragma once

#include "Core/Inspection.h"
#include "Records/Schema.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

class Statement;

// The columns of a loaded record, joined with ",": identity and header, the
// 41 fields, the two lists, the GPS fix and the custom slots. The photograph
// and drawing bytes are not among them.
const std::string& recordColumnList();

// How many columns recordColumnList names.
inline constexpr int kRecordColumnCount =
    static_cast<int>(schema::kIdentityColumns.size()) + 41 + 2 + static_cast<int>(schema::kGpsColumns.size()) + 20;

// The twenty custom columns in slot order: integers, decimals, texts, yes/no.
const std::vector<std::string>& customColumns();

// A stored list: its items joined with ",".
std::string joinCommaList(const std::set<std::string>& items);
// A stored list read back: split at ",", each piece trimmed, empty pieces dropped.
std::set<std::string> splitCommaList(std::string_view text);

// Whether the record's value of a field is written to its column: only known
// fields; the location texts as typed only while the record is a Draft; the
// older applied flag of boron and fumigant only as "1" without a count.
bool isStorableField(const Inspection& record, const std::string& key, bool draft);

// Binds the twelve header columns, customer to job_number, from the
// parameter first on; binds the nine GPS columns the same way.
void bindHeader(Statement& statement, int first, const Header& header);
void bindGps(Statement& statement, int first, const GpsReading& fix);

// The record in the current row of a query whose first columns are
// recordColumnList.
Inspection readRecord(const Statement& statement);

}  // namespace pole
