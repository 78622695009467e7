#pragma once

#include "Core/Progress.h"

#include <chrono>

struct sqlite3;

namespace pole {

// copyDatabase with a chosen patience for a busy or locked source, so that
// the give-up path can be exercised without waiting half a minute.
void copyDatabaseWithin(sqlite3* destination, sqlite3* source, std::chrono::milliseconds patience,
                        const Progress& progress = {});

}  // namespace pole
