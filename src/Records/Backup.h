#pragma once

#include "Core/Progress.h"
#include "Records/Sql.h"

#include <cstdint>
#include <filesystem>
#include <string>

struct sqlite3;

namespace pole {

// A backup file is an SQLite copy of the records database in rollback-journal
// mode, holding every table of the live file plus "vesk_backup_metadata" (one
// row: application, format 1, schema version) and "vesk_backup_assets" (the
// bytes of every drawing and photo file the records name, by stored path).

// The largest image, drawing or asset a backup may hold is kImageByteLimit
// (Core/ImageData.h), the limit of every image the program stores.

// Opens a backup file read-only, or read-write and created when missing
// (readable by its user only), with a 5000 ms busy timeout and the defensive
// settings of every connection. Throws SQLite's message with the system's
// reason ("unable to open database file. Reason: Permission denied."), or for
// a file too damaged to read its schema from with "Reason: the backup is
// damaged or incomplete."; throws "Cannot open backup" when SQLite gave no
// connection at all or the file (or a side file) is no regular file. A file
// opened read-only must be whole: one without a database header, or whose
// size is not the one its header gives (cut short anywhere, even inside its
// last page), is refused with "Backup database integrity check failed.
// Reason: the backup is damaged or incomplete.".
ConnectionGuard openBackupFile(const std::filesystem::path& path, bool readOnly);

// Returns when the open file is a backup this program can restore and throws
// the first problem found otherwise. Reads only; a file holding a trigger,
// view or virtual table is refused before anything else is queried, and the
// checks together may do only as much work as the file's size allows. The
// progress, when given, follows the reading of the file (the integrity check
// reads it all); an exception from it stops the validation with itself. A
// file without the backup's metadata table is "not a backup this program
// wrote"; SQLite's word that the file is damaged comes with the reason "the
// backup is damaged or incomplete".
void validateBackup(sqlite3* connection, const Progress& progress = {});

// Rewrites the copy (inside its open savepoint) to schema 14, 15 or 16; any
// other target throws std::invalid_argument "Unsupported archive schema.".
void migrateArchive(sqlite3* connection, std::int32_t targetVersion);

// The columns of a flat record that a schema 16 or 17 backup must hold,
// joined with ","; EDM (schema 17 only) last.
std::string backupColumnList(bool withEdm);

}  // namespace pole
