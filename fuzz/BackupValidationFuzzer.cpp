// A backup file (SQLite) as restore opens and checks it: accepted, or refused
// with a std::runtime_error; SQLite's own errors included.
#include "FuzzSupport.h"
#include "Records/Backup.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    // Runs stay independent: no journal or write-ahead log of an earlier input
    // may stand beside this one.
    for (const char* sidecar : {"backup.vesk-journal", "backup.vesk-wal", "backup.vesk-shm"})
        fuzz::scratchPath(sidecar);
    const auto path = fuzz::writeInput(data, size, "backup.vesk");
    try {
        ConnectionGuard backup = openBackupFile(path, true);
        validateBackup(backup.get());
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
