// Backup files: writing, validating and down-converting them.

#include "Records/Backup.h"

#include "Configuration/CustomFieldLayout.h"
#include "Core/Files.h"
#include "Core/ImageData.h"
#include "Core/Inspection.h"
#include "Core/MediaFiles.h"
#include "Core/ProtectedFiles.h"
#include "Core/Text.h"
#include "Records/BackgroundWriteback.h"
#include "Records/Database.h"
#include "Records/DatabaseSafety.h"
#include "Records/Migrations.h"
#include "Records/PhotoColumns.h"
#include "Records/PrivateFiles.h"
#include "Records/RecordRows.h"
#include "Records/Schema.h"
#include "Records/WriterVfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr const char* kApplication = "ZUNO VESK / Quorvane";
constexpr const char* kTooMuchWork =
    "The backup needs far more work to check than its size explains; it may be damaged.";
constexpr const char* kNotSupported = "This is not a supported ZUNO VESK backup.";
constexpr const char* kNotOurBackup =
    "This is not a supported ZUNO VESK backup. Reason: the file is not a backup this program wrote.";
constexpr const char* kDamaged = ". Reason: the backup is damaged or incomplete.";
constexpr const char* kCutShort = "Backup database integrity check failed";

[[noreturn]] void refuse(const char* text) { throw std::runtime_error(text); }

bool hasRow(sqlite3* connection, const std::string& sql) {
    Statement statement(connection, sql);
    return statement.step();
}

bool tableExists(sqlite3* connection, const char* table) {
    Statement statement(connection, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    statement.bindText(1, table);
    return statement.step();
}

void requireTables(sqlite3* connection, std::initializer_list<const char*> tables, const char* text) {
    for (const char* table : tables) {
        if (!tableExists(connection, table)) refuse(text);
    }
}

// The file a record's media path names. Only a regular file inside the media
// folder is ever read; any other path counts as a missing file. A failure
// names the record and the picture: among thousands of records the user
// needs to know which one to mend.
std::vector<std::uint8_t> readMediaFile(const fs::path& mediaFolder, const std::string& storedPath,
                                        std::int64_t recordId, std::int64_t slot) {
    try {
        const std::optional<fs::path> file = resolveMediaPath(mediaFolder, storedPath);
        if (!file) refuse("A referenced image/drawing file is missing or unreadable.");
        return readImageFile(*file);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(fmt::format("{} Record {}, {}.", error.what(), recordId,
                                             slot == 0 ? std::string("drawing") : fmt::format("photo {}", slot)));
    }
}

std::size_t queryCount(sqlite3* connection, const std::string& sql) {
    Statement statement(connection, sql);
    return statement.step() ? static_cast<std::size_t>(statement.columnInt64(0)) : 0;
}

// One asset row per distinct media path, in the order of the records' media
// columns; the first row of a path wins. A drawing stored in its record goes
// from row to row inside SQLite; a file is read, once, only for a path that
// has no asset yet. Nothing is kept per record, so the work holds the same
// memory for ten records as for ten thousand.
void writeAssets(sqlite3* copy, const fs::path& mediaFolder, ProgressSteps& steps) {
    const std::size_t total = queryCount(copy,
                                         "SELECT (SELECT count(*) FROM inspections WHERE drawing_path<>'')+(SELECT "
                                         "count(*) FROM inspections WHERE photo1<>'')+(SELECT count(*) FROM "
                                         "inspections WHERE photo2<>'')+(SELECT count(*) FROM inspections WHERE "
                                         "photo3<>'')");
    // typeof() reads the column's type from the row's header, not its bytes.
    // The last column is the picture's slot: 0 the drawing, 1 to 3 a photo.
    Statement rows(copy,
                   "SELECT drawing_path,rowid,typeof(drawing_data)<>'null',id,0 FROM inspections WHERE "
                   "drawing_path<>'' "
                   "UNION ALL SELECT photo1,NULL,0,id,1 FROM inspections WHERE photo1<>'' "
                   "UNION ALL SELECT photo2,NULL,0,id,2 FROM inspections WHERE photo2<>'' "
                   "UNION ALL SELECT photo3,NULL,0,id,3 FROM inspections WHERE photo3<>''");
    Statement stored(copy,
                     "INSERT OR IGNORE INTO vesk_backup_assets(path,data) SELECT ?1,drawing_data FROM inspections "
                     "WHERE rowid=?2");
    Statement present(copy, "SELECT 1 FROM vesk_backup_assets WHERE path=?");
    Statement insert(copy, "INSERT INTO vesk_backup_assets(path,data) VALUES(?,?)");
    static const unsigned char kEmpty = 0;
    for (std::size_t done = 1; rows.step(); ++done) {
        const std::string path = rows.columnText(0);
        if (rows.columnInt64(2) != 0) {
            sqlite3_reset(stored.handle());
            stored.bindText(1, path);
            stored.bindInt64(2, rows.columnInt64(1));
            stored.stepDone();
        } else {
            sqlite3_reset(present.handle());
            present.bindText(1, path);
            if (!present.step()) {
                const std::vector<std::uint8_t> file =
                    readMediaFile(mediaFolder, path, rows.columnInt64(3), rows.columnInt64(4));
                sqlite3_reset(insert.handle());
                insert.bindText(1, path);
                // The bytes stay put until the insert has run (SQLITE_STATIC).
                if (sqlite3_bind_blob64(insert.handle(), 2, file.empty() ? &kEmpty : file.data(), file.size(),
                                        SQLITE_STATIC) != SQLITE_OK) {
                    throw std::runtime_error(withSystemReason(sqlite3_errmsg(copy), copy));
                }
                insert.stepDone();
                sqlite3_clear_bindings(insert.handle());
            }
        }
        steps.advance(done, total);
    }
}

}  // namespace

ConnectionGuard openBackupFile(const fs::path& path, bool readOnly) {
    requireRegularDatabaseFiles(path, "Cannot open backup");
    // A file to write is created first, by the program itself: when SQLite
    // cannot create it, its retry read-only would leave "No such file or
    // directory" as the reason, where the creation's own error is the true one
    // ("Permission denied" for a folder the user may not write).
    const int created = readOnly ? 0 : createPrivateFile(path);
    sqlite3* connection = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(pathToUtf8(path).c_str(), &connection, flags | SQLITE_OPEN_FULLMUTEX, recordsVfsName()) !=
        SQLITE_OK) {
        if (connection == nullptr) refuse("Cannot open backup");
        const bool creationFailed = created != 0 && created != EEXIST;
        const std::string message = creationFailed ? withReason(sqlite3_errmsg(connection), created)
                                                   : withSystemReason(sqlite3_errmsg(connection), connection);
        sqlite3_close(connection);
        throw std::runtime_error(message);
    }
    try {
        hardenConnection(connection);
    } catch (...) {
        sqlite3_close(connection);
        throw;
    }
    sqlite3_busy_timeout(connection, 5000);
    if (readOnly) {
        // A rollback journal beside the file, which a read-only connection
        // would have to play back before its first read: the file is one
        // whose writing was cut off (a backup the program never finished).
        const int read = sqlite3_exec(connection, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        if (read != SQLITE_OK && sqlite3_extended_errcode(connection) == SQLITE_READONLY_ROLLBACK) {
            const std::string message = sqlite3_errmsg(connection);
            sqlite3_close(connection);
            throw std::runtime_error(message + ". Reason: not a complete backup; its writing was interrupted.");
        }
        // A file whose size is not what its header says (cut short, even
        // inside its last page, or no database header at all) is refused
        // before anything reads it: SQLite reads a missing end of a page as
        // zeros, and a photograph stored there would come back damaged.
        if (!holdsWholeDatabaseFile(connection)) {
            sqlite3_close(connection);
            throw std::runtime_error(std::string(kCutShort) + kDamaged);
        }
        // A file cut short before its schema ends fails this first read.
        if (read != SQLITE_OK && (sqlite3_errcode(connection) & 0xff) == SQLITE_CORRUPT) {
            const std::string message = sqlite3_errmsg(connection);
            sqlite3_close(connection);
            throw std::runtime_error(message + kDamaged);
        }
    }
    return ConnectionGuard(connection);
}

std::string backupColumnList(bool withEdm) {
    std::string list = schema::identityColumnList();
    for (const auto& column : schema::flatInspectionColumns()) {
        if (column.name == "EDM" && !withEdm) continue;
        list += ',';
        list += column.name;
    }
    return list;
}

namespace {

void validateContents(sqlite3* connection) {
    std::int64_t version = 0;
    {
        // Without the table SQLite would say only "no such table" (a records
        // database of another version offered as a backup, say).
        if (!tableExists(connection, "vesk_backup_metadata")) refuse(kNotOurBackup);
        Statement metadata(connection, "SELECT application,format,schema_version FROM vesk_backup_metadata");
        if (!metadata.step()) refuse(kNotSupported);
        const auto isInteger = [&](int column) {
            return sqlite3_column_type(metadata.handle(), column) == SQLITE_INTEGER;
        };
        version = metadata.columnInt64(2);
        if (metadata.columnIsNull(0) || metadata.columnText(0) != kApplication || !isInteger(1) ||
            metadata.columnInt64(1) != 1 || !isInteger(2) || version < 10 || version > schema::kCurrentVersion) {
            refuse(kNotSupported);
        }
        if (metadata.step()) refuse("Invalid backup metadata.");
    }
    {
        Statement userVersion(connection, "PRAGMA user_version");
        if (!userVersion.step() || userVersion.columnInt64(0) != version) {
            refuse("Backup schema version does not match its metadata.");
        }
    }
    {
        Statement integrity(connection, "PRAGMA integrity_check");
        if (!integrity.step() || integrity.columnText(0) != "ok" || integrity.step()) {
            refuse("Backup database integrity check failed.");
        }
    }
    if (hasRow(connection, "PRAGMA foreign_key_check")) refuse("Backup record relationships are damaged.");
    requireTables(connection,
                  {"inspections", "reference_sets", "pole_dimensions", "cadastral_features", "cadastral_vertices",
                   "circumference_references", "vesk_backup_assets"},
                  "The backup is missing required application tables.");
    if (version > 12) {
        const char* text = "The backup is missing invoice design/history tables.";
        requireTables(connection, {version == 13 ? "invoice_design_versions" : "invoice_designs"}, text);
        requireTables(connection, {"invoice_design_assets", "invoice_runs"}, text);
    }
    if (version > 11) {
        requireTables(connection, {"timesheet_employees", "timesheet_weeks", "timesheet_defaults", "timesheet_hours"},
                      "The backup is missing timesheet tables.");
    }
    if (hasRow(connection,
               fmt::format("SELECT 1 FROM vesk_backup_assets WHERE length(data)>{} LIMIT 1", kImageByteLimit))) {
        refuse("Backup contains an oversized image/drawing.");
    }
    if (version < 16) {
        if (hasRow(connection,
                   fmt::format("SELECT 1 FROM inspection_photos WHERE length(data)>{} LIMIT 1", kImageByteLimit))) {
            refuse("Backup contains an oversized photo.");
        }
        if (hasRow(connection,
                   "SELECT 1 FROM inspection_fields f WHERE f.name IN ('drawing_path','photo1','photo2','photo3') "
                   "AND f.value<>'' AND NOT EXISTS(SELECT 1 FROM vesk_backup_assets a WHERE a.path=f.value) "
                   "LIMIT 1")) {
            refuse("Backup is missing a referenced image/drawing.");
        }
        return;
    }
    // Preparing the statement proves that every expected column exists.
    Statement columns(connection,
                      "SELECT " + backupColumnList(version == schema::kCurrentVersion) + " FROM inspections LIMIT 0");
    if (hasRow(connection, fmt::format("SELECT 1 FROM inspections WHERE length(image_1_data)>{0} OR "
                                       "length(image_2_data)>{0} OR length(image_3_data)>{0} OR "
                                       "length(drawing_data)>{0} LIMIT 1",
                                       kImageByteLimit))) {
        refuse("Backup contains an oversized image/drawing.");
    }
    if (hasRow(connection,
               // typeof() reads the column's type from the row's header; "IS NULL"
               // would read each stored drawing to the end first.
               "SELECT 1 FROM inspections WHERE (drawing_path<>'' AND typeof(drawing_data)='null' AND drawing_path NOT "
               "IN(SELECT path FROM vesk_backup_assets)) OR (photo1<>'' AND photo1 NOT IN(SELECT path FROM "
               "vesk_backup_assets)) OR (photo2<>'' AND photo2 NOT IN(SELECT path FROM vesk_backup_assets)) OR "
               "(photo3<>'' AND photo3 NOT IN(SELECT path FROM vesk_backup_assets)) LIMIT 1")) {
        refuse("Backup is missing a referenced image/drawing.");
    }
}

}  // namespace

namespace {

// SQLite's own word that the file's pages do not hold together: a backup cut
// short or damaged on its way (the failure's text is that word itself).
bool isDamagedFileFailure(sqlite3* connection, const std::runtime_error& failure) {
    return (sqlite3_errcode(connection) & 0xff) == SQLITE_CORRUPT &&
           std::string_view(failure.what()) == std::string_view(sqlite3_errmsg(connection));
}

void checkBackup(sqlite3* connection, const Progress& progress);

}  // namespace

void validateBackup(sqlite3* connection, const Progress& progress) {
    try {
        checkBackup(connection, progress);
    } catch (const std::runtime_error& failure) {
        if (!isDamagedFileFailure(connection, failure)) throw;
        // SQLite's sentence alone does not tell the user that the backup
        // itself is at fault.
        throw std::runtime_error(failure.what() + std::string(kDamaged));
    }
}

namespace {

void checkBackup(sqlite3* connection, const Progress& progress) {
    // A trigger or view would run inside the queries below (a recursive view
    // named like the metadata table never ends), and a restore would copy it
    // into the live database to run there on every later save: the program's
    // own files hold tables and indexes only, so a file holding one is no
    // backup of ours. Nothing else is queried before this check.
    const char* name = sqlite3_db_filename(connection, "main");
    const fs::path file = pathFromUtf8(name != nullptr ? name : "");
    const auto check = [&] {
        withinWorkLimit(connection, workAllowance(file), kTooMuchWork, [&] {
            if (hasForeignSchemaObjects(connection)) refuse(kNotSupported);
            validateContents(connection);
        });
    };
    if (!progress) {
        check();
        return;
    }
    // The integrity check reads every page once, in one statement that gives
    // no word until it ends: the bytes read so far, against the file's size,
    // tell how far it has come (held below the end until the checks are done).
    constexpr std::size_t kUnits = 1000;
    std::error_code error;
    const std::uint64_t size = std::max<std::uintmax_t>(fs::file_size(file, error), 1);
    std::uint64_t read = 0;
    std::size_t reported = 0;
    std::exception_ptr stopped;
    progress(0, kUnits);
    {
        const ReadObserver observer([&](std::uint64_t bytes) {
            read += bytes;
            const auto done = static_cast<std::size_t>(std::min<std::uint64_t>(read * kUnits / size, kUnits - 1));
            if (done <= reported) return true;
            reported = done;
            try {
                progress(done, kUnits);
                return true;
            } catch (...) {
                stopped = std::current_exception();
                return false;
            }
        });
        try {
            check();
        } catch (...) {
            if (stopped) std::rethrow_exception(stopped);
            throw;
        }
    }
    progress(kUnits, kUnits);
}

}  // namespace

void migrateArchive(sqlite3* connection, std::int32_t targetVersion) {
    if (targetVersion < 14 || targetVersion > 16) throw std::invalid_argument("Unsupported archive schema.");
    if (targetVersion == 16) {
        exec(connection, "ALTER TABLE inspections DROP COLUMN EDM");
        exec(connection, "PRAGMA user_version=16");
        exec(connection, "UPDATE vesk_backup_metadata SET schema_version=16");
        return;
    }
    exec(connection,
         "CREATE TABLE inspection_fields(inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
         "name TEXT NOT NULL,value TEXT NOT NULL,PRIMARY KEY(inspection_id,name))");
    exec(connection,
         "CREATE TABLE inspection_methods(inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
         "method TEXT NOT NULL,PRIMARY KEY(inspection_id,method))");
    exec(connection,
         "CREATE TABLE inspection_construction(inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
         "code TEXT NOT NULL,PRIMARY KEY(inspection_id,code))");
    exec(connection,
         "CREATE TABLE inspection_photos(inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
         "slot INTEGER NOT NULL,mime TEXT NOT NULL,data BLOB NOT NULL,PRIMARY KEY(inspection_id,slot))");
    for (const char* key : kInspectionFieldNames) {
        if (std::string_view(key) == "EDM") continue;
        execWithText(
            connection,
            fmt::format("INSERT INTO inspection_fields SELECT id,?,{0} FROM inspections WHERE {0} IS NOT NULL", key),
            {key});
    }
    {
        Statement lists(connection, "SELECT id,construction_codes,inspection_methods FROM inspections");
        Statement construction(connection, "INSERT INTO inspection_construction VALUES(?,?)");
        Statement methods(connection, "INSERT INTO inspection_methods VALUES(?,?)");
        while (lists.step()) {
            const std::int64_t id = lists.columnInt64(0);
            const auto insertAll = [&](Statement& insert, const std::string& text) {
                for (const std::string& item : splitCommaList(text)) {
                    sqlite3_reset(insert.handle());
                    insert.bindInt64(1, id);
                    insert.bindText(2, item);
                    insert.stepDone();
                }
            };
            insertAll(construction, lists.columnText(1));
            insertAll(methods, lists.columnText(2));
        }
    }
    for (int slot = 1; slot <= 3; ++slot) {
        exec(connection, fmt::format("INSERT INTO inspection_photos SELECT id,{0},{1},{2} FROM inspections WHERE {2} "
                                     "IS NOT NULL",
                                     slot, imageColumnName(slot, "mime"), imageColumnName(slot, "data")));
    }
    const bool quality = targetVersion == 15;
    exec(connection, std::string("CREATE TABLE gps_readings(inspection_id INTEGER PRIMARY KEY REFERENCES "
                                 "inspections(id),latitude REAL NOT NULL,longitude REAL NOT NULL") +
                         (quality ? ",GPSDateTimeUTC TEXT,GPSHorizontalAccuracy REAL,GPSFixQuality INTEGER,"
                                    "GPSSatellitesUsed INTEGER,GPSHDOP REAL,GPSPositionSource INTEGER,"
                                    "GPSAccuracyMethod INTEGER"
                                  : "") +
                         ")");
    exec(connection, std::string("INSERT INTO gps_readings SELECT id,latitude,longitude") +
                         (quality ? ",GPSDateTimeUTC,GPSHorizontalAccuracy,GPSFixQuality,GPSSatellitesUsed,GPSHDOP,"
                                    "GPSPositionSource,GPSAccuracyMethod"
                                  : "") +
                         " FROM inspections WHERE latitude IS NOT NULL AND longitude IS NOT NULL");
    dropInspectionColumns(connection);
    exec(connection, fmt::format("PRAGMA user_version={}", targetVersion));
    execWithText(connection, "UPDATE vesk_backup_metadata SET schema_version=?", {std::to_string(targetVersion)});
}

void Database::backup(const fs::path& target, std::int32_t schemaVersion, const Progress& progress) {
    requireOpen();
    // Steps weighted after the time each takes at ten thousand records: the
    // copy of the records, the media, the validation, the flush.
    ProgressSteps steps(progress, {40, 30, 25, 5});
    steps.next();
    if (isProtectedFile(target, path(), {})) refuse("Choose a backup filename different from the live database.");
    removeStaleTemporaries(target);
    const fs::path temporary = makeTempSibling(target);
    try {
        {
            ConnectionGuard copy = openBackupFile(temporary, false);
            BackgroundWriteback writeback(temporary);
            // The temporary file is flushed once, whole, before it replaces the
            // target; until then a crash leaves only a temporary file behind,
            // so its own commits need not wait for the disk.
            exec(copy.get(), "PRAGMA synchronous=OFF");
            std::size_t nudged = 0;
            copyDatabase(copy.get(), connection_, [&](std::size_t done, std::size_t total) {
                steps.advance(done, total);
                // Every 64 MiB or so the disk starts on what is written.
                if (done - nudged >= 16384) {
                    writeback.nudge();
                    nudged = done;
                }
            });
            writeback.nudge();
            steps.next();
            exec(copy.get(), "PRAGMA journal_mode=DELETE");
            exec(copy.get(), "SAVEPOINT pole_transaction");
            Savepoint savepoint(copy.get());
            exec(copy.get(), "DROP TABLE IF EXISTS vesk_backup_metadata");
            exec(copy.get(), "DROP TABLE IF EXISTS vesk_backup_assets");
            exec(copy.get(),
                 "CREATE TABLE vesk_backup_metadata(application TEXT,format INTEGER,schema_version INTEGER)");
            {
                Statement metadata(copy.get(), "INSERT INTO vesk_backup_metadata VALUES(?,1,?)");
                metadata.bindText(1, kApplication);
                metadata.bindInt64(2, schema::kCurrentVersion);
                metadata.stepDone();
            }
            exec(copy.get(), "CREATE TABLE vesk_backup_assets(path TEXT PRIMARY KEY,data BLOB NOT NULL)");
            writeAssets(copy.get(), mediaFolder(), steps);
            if (schemaVersion != schema::kCurrentVersion) migrateArchive(copy.get(), schemaVersion);
            savepoint.commit();
            writeback.nudge();
            steps.next();
            validateBackup(copy.get(), [&](std::size_t done, std::size_t total) { steps.advance(done, total); });
        }
        steps.next();
        flushFile(temporary);
        replaceFile(temporary, target);
    } catch (...) {
        removeWithSidecars(temporary);
        throw;
    }
    removeWithSidecars(temporary);
    steps.finish();
}

}  // namespace pole
