#include "Core/ProtectedFiles.h"

#include "Core/Files.h"

namespace fs = std::filesystem;

namespace pole {

bool isProtectedFile(const fs::path& chosen, const fs::path& database, const fs::path& settingsFile) {
    if (!database.empty()) {
        // The log and the journal hold committed records until they reach the
        // database file: a file written over either loses them as surely.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            if (isSameFile(chosen, fs::path(database.native() + suffix))) return true;
        }
    }
    return !settingsFile.empty() && isSameFile(chosen, settingsFile);
}

}  // namespace pole
