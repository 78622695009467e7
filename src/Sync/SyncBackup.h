#pragma once

#include "Core/CivilDate.h"

#include <filesystem>
#include <string>

namespace pole {
class Database;
}

namespace pole::sync {

// The backup of one upload: the file the server receives, kept on the device
// as its safety copy.
struct StagedSyncBackup {
    std::filesystem::path path;  // in the data folder's "sync-backup"
    std::string databaseDigest;  // of exactly the records in the file
    std::string uploadDigest;    // SHA-256 of the file, lower-case hex
};

// "SYNC" + MMDDYY + ".veskbackup".
std::string syncBackupFileName(const CivilDate& date);

// Writes a backup of all records into "sync-staging", moves it to today's
// name in "sync-backup" and only then deletes the older ".veskbackup" files
// there, so that a failed move never leaves the folder without a backup. A
// staged file that did not reach its name is deleted.
// Throws "Sync directory is redirected." (before writing anything) when
// either folder resolves elsewhere, "Unsafe sync backup entry." for an older
// entry that is a link or no regular file, "Cannot save output. Close any
// viewer using the file and check folder permissions." when the move fails,
// and the records database's and the file system's errors. Blocks.
StagedSyncBackup prepareSyncBackup(Database& database, const std::filesystem::path& dataFolder);

}  // namespace pole::sync
