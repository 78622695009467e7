#pragma once

namespace pole {

// The name of the SQLite file layer every records connection that writes is
// opened with: the system's own layer, with each write and flush of the
// database, its journal and its log passed through the current FileWriter, so
// that a failing disk reaches the records code as it would from the system.
// Registered on first use.
const char* recordsVfsName();

}  // namespace pole
