#pragma once

#include "Core/Inspection.h"

#include <string>

namespace pole {

class Statement;

// The columns of a loaded record, joined with ",": identity and header, the
// 41 fields, the two lists, the GPS fix and the custom slots. The photograph
// and drawing bytes are not among them.
const std::string& recordColumnList();

// How many columns recordColumnList names.
inline constexpr int kRecordColumnCount = 18 + 41 + 2 + 9 + 20;

// The record in the current row of a query whose first columns are
// recordColumnList.
Inspection readRecord(const Statement& statement);

}  // namespace pole
