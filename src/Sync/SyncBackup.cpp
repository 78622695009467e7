#include "Sync/SyncBackup.h"

#include "Core/Clock.h"
#include "Core/FileHash.h"
#include "Core/Files.h"
#include "Records/Database.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace pole::sync {

namespace {

constexpr const char* kExtension = ".veskbackup";

// Creates the folder unless a link or junction below the data folder would
// send the backup somewhere else.
void requireOwnFolder(const fs::path& folder) {
    if (fs::weakly_canonical(folder) != folder) throw std::runtime_error("Sync directory is redirected.");
    createPrivateDirectories(folder);
}

CivilDate localToday() {
    const std::time_t now = std::chrono::system_clock::to_time_t(currentTime());
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) throw std::runtime_error("Cannot read the local date.");
    return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Deletes every ".veskbackup" file of the folder but the one kept; other
// entries stay. Links and anything but regular files are refused, never
// followed.
void removeOlderBackups(const fs::path& folder, const fs::path& kept) {
    std::vector<fs::path> older;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path& path = entry.path();
        if (path.extension() != kExtension || path.filename() == kept.filename()) continue;
        if (entry.is_symlink() || !entry.is_regular_file()) throw std::runtime_error("Unsafe sync backup entry.");
        older.push_back(path);
    }
    for (const fs::path& path : older) fs::remove(path);
}

}  // namespace

std::string syncBackupFileName(const CivilDate& date) {
    return fmt::format("SYNC{:02}{:02}{:02}{}", date.month, date.day, ((date.year % 100) + 100) % 100, kExtension);
}

StagedSyncBackup prepareSyncBackup(Database& database, const fs::path& dataFolder) {
    const fs::path data = fs::weakly_canonical(dataFolder);
    const fs::path backupFolder = data / "sync-backup";
    const fs::path stagingFolder = data / "sync-staging";
    requireOwnFolder(backupFolder);
    requireOwnFolder(stagingFolder);

    const fs::path staged = makeTempSibling(stagingFolder / ("SYNC" + std::string(kExtension)));
    StagedSyncBackup result;
    try {
        result.databaseDigest = database.stageSyncBackup(staged);
        result.path = backupFolder / syncBackupFileName(localToday());
        flushFile(staged);
        replaceFile(staged, result.path);
    } catch (...) {
        // A backup that did not reach its name is no safety copy: it would
        // only fill the disk that may have made it fail.
        removeWithSidecars(staged);
        throw;
    }
    removeOlderBackups(backupFolder, result.path);

    result.uploadDigest = sha256FileHex(result.path);
    return result;
}

}  // namespace pole::sync
