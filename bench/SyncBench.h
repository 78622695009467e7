#pragma once

#include "Generator.h"
#include "Measure.h"

namespace pole::bench {

// The staging of an upload (the records' digest, the backup file, its move
// into "sync-backup" and the SHA-256 of the file) against `sqlite3 DB
// ".backup OUT"` and `sha256sum OUT`.
void measureSyncStaging(const Options& options, const Runs& runs, const GeneratedFolder& folder);

}  // namespace pole::bench
