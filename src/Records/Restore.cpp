// Restoring a backup file over the live records database.
//
// The backup's tables are written once, compactly and with every record
// already pointing at its restored media file, into a staged database beside
// the live one; that file is checked, flushed and renamed over the live
// database (copied into it only while another connection holds it open).
// The backup file itself is only read: its media are streamed out of it into
// the restored folder, and its records are read straight from it when it has
// the current layout (an older backup is first copied and migrated).

#include "Core/Files.h"
#include "Core/ImageData.h"
#include "Core/ImageFileWriter.h"
#include "Core/MediaFolders.h"
#include "Records/BackgroundWriteback.h"
#include "Records/Backup.h"
#include "Records/Database.h"
#include "Records/DatabaseSafety.h"
#include "Records/DeferredRemoval.h"
#include "Records/PrivateFiles.h"
#include "Records/Schema.h"
#include "Records/WriterVfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr const char* kTooMuchWork =
    "The backup needs far more work to restore than its size explains; it may be damaged.";
constexpr std::array<const char*, 3> kPhotoColumns{"photo1", "photo2", "photo3"};
// Rows of the records table written per statement, so that the copy reports
// its progress as it goes.
constexpr std::int64_t kRecordsPerBatch = 256;
// How often the disk is asked to start on what the copy into the live file
// has written.
constexpr std::chrono::milliseconds kWritebackEvery{100};

std::string queryText(sqlite3* connection, const std::string& sql) {
    Statement statement(connection, sql);
    return statement.step() ? statement.columnText(0) : std::string();
}

std::int64_t queryInt64(sqlite3* connection, const std::string& sql) {
    Statement statement(connection, sql);
    return statement.step() ? statement.columnInt64(0) : 0;
}

std::string quoted(const std::string& name) {
    std::string text = "\"";
    for (const char c : name) {
        text += c;
        if (c == '"') text += '"';
    }
    return text + "\"";
}

// A read-only URI of a file for ATTACH: everything but plain characters
// percent-encoded, so that no character of the path is read as URI syntax.
std::string readOnlyUri(const fs::path& file) {
    std::string uri = "file:";
    for (const unsigned char c : pathToUtf8(file)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += fmt::format("%{:02X}", c);
        }
    }
    return uri + "?mode=ro";
}

// A temporary database file beside the live one, deleted with its side files
// in every outcome: here, or by whoever takes it over with release().
struct TemporaryDatabase {
    fs::path file;
    explicit TemporaryDatabase(const fs::path& live) : file(makeTempSibling(live)) {}
    ~TemporaryDatabase() {
        if (!released_) removeWithSidecars(file);
    }
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;
    void release() noexcept { released_ = true; }

private:
    bool released_ = false;
};

// The staged database under construction: thrown away on every road but the
// copy onto the live file, so it needs no rollback journal and no flushes.
ConnectionGuard createStagedFile(const fs::path& file) {
    createPrivateFile(file);
    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI;
    const int opened = sqlite3_open_v2(pathToUtf8(file).c_str(), &connection, flags, recordsVfsName());
    try {
        if (opened != SQLITE_OK)
            throw std::runtime_error(connection != nullptr ? sqlite3_errmsg(connection) : "Cannot open backup");
        hardenConnection(connection);
        sqlite3_busy_timeout(connection, 5000);
        exec(connection, "PRAGMA journal_mode=OFF");
        exec(connection, "PRAGMA synchronous=OFF");
    } catch (...) {
        sqlite3_close(connection);
        throw;
    }
    return ConnectionGuard(connection);
}

// What of the source's layout the staged database takes over: its tables and
// indexes (without the backup's own two tables) and its header settings.
struct SourceLayout {
    std::vector<std::string> tables;
    std::vector<std::string> statements;  // CREATE TABLE, then CREATE INDEX
    std::string userVersion;
    std::string applicationId;
    std::string autoVacuum;
    bool hasSequence = false;
};

bool isBackupTable(const std::string& name) { return name == "vesk_backup_assets" || name == "vesk_backup_metadata"; }

SourceLayout readLayout(sqlite3* source) {
    SourceLayout layout;
    Statement objects(source,
                      "SELECT type,name,tbl_name,sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                      "type IN ('table','index') ORDER BY type='index',rowid");
    while (objects.step()) {
        const std::string type = objects.columnText(0);
        const std::string name = objects.columnText(1);
        const std::string sql = objects.columnText(3);
        if (isBackupTable(objects.columnText(2))) continue;
        if (name == "sqlite_sequence") {
            layout.hasSequence = true;
            continue;
        }
        // Statistics are advisory and rebuilt by ANALYZE; this program never
        // makes them, and nothing else named sqlite_ may be created.
        if (name.rfind("sqlite_", 0) == 0) continue;
        const char* expected = type == "table" ? "CREATE TABLE " : "CREATE ";
        if (sql.rfind(expected, 0) != 0) throw std::runtime_error("This is not a supported ZUNO VESK backup.");
        if (type == "table") layout.tables.push_back(name);
        layout.statements.push_back(sql);
    }
    layout.userVersion = queryText(source, "PRAGMA user_version");
    layout.applicationId = queryText(source, "PRAGMA application_id");
    layout.autoVacuum = queryText(source, "PRAGMA auto_vacuum");
    return layout;
}

// Whether two stored values hold the same bytes, read a piece at a time.
bool sameBytes(BlobReader& a, BlobReader& b) {
    if (a.size() != b.size()) return false;
    constexpr std::size_t kPiece = 1 << 18;
    const auto left = std::make_unique<std::uint8_t[]>(kPiece);
    const auto right = std::make_unique<std::uint8_t[]>(kPiece);
    for (std::size_t offset = 0; offset < a.size(); offset += kPiece) {
        const std::size_t count = std::min(kPiece, a.size() - offset);
        a.read(offset, left.get(), count);
        b.read(offset, right.get(), count);
        if (!std::equal(left.get(), left.get() + count, right.get())) return false;
    }
    return true;
}

// Writes a stored value into a file of the restored folder and notes it for
// the flush before the live records name it: the disk takes the file while
// the restore goes on with the next one and with the records.
void writeStoredValue(const fs::path& file, BlobReader& value, std::vector<fs::path>& written) {
    written.push_back(file);
    writeImageFileUnflushed(file, value.size(), [&](std::size_t offset, std::uint8_t* buffer, std::size_t count) {
        value.read(offset, buffer, count);
    });
}

// Writes every asset and every stored drawing that no asset replaces into the
// restored folder, in one pass over each, and notes in two tables of the
// connection's own what each record's media become:
//   temp.restore_assets(path, file): the file written for each asset path;
//   temp.restore_drawings(id, file, asset): the drawing file of each record
//   that names one, and the asset whose bytes it takes when it stored none.
// A record whose stored drawing differs from the asset of its path keeps its
// own bytes and gets a file of its own, as does a stored drawing without an
// asset.
void extractMedia(sqlite3* staged, const fs::path& restored, std::vector<fs::path>& written, ProgressSteps& steps) {
    exec(staged, "CREATE TEMP TABLE restore_assets(path TEXT PRIMARY KEY,file TEXT NOT NULL,asset INTEGER NOT NULL)");
    exec(staged, "CREATE TEMP TABLE restore_drawings(id INTEGER PRIMARY KEY,file TEXT NOT NULL,asset INTEGER)");
    // length() reads the size from the row's header, not the bytes.
    const auto total =
        static_cast<std::size_t>(queryInt64(staged, "SELECT total(length(data)) FROM src.vesk_backup_assets") +
                                 queryInt64(staged, "SELECT total(length(drawing_data)) FROM src.inspections"));
    std::size_t done = 0;
    {
        Statement assets(staged, "SELECT rowid,path,length(data) FROM src.vesk_backup_assets ORDER BY rowid");
        Statement note(staged, "INSERT INTO temp.restore_assets(path,file,asset) VALUES(?,?,?)");
        for (int n = 1; assets.step(); ++n) {
            const std::int64_t row = assets.columnInt64(0);
            if (static_cast<std::uint64_t>(assets.columnInt64(2)) > kImageByteLimit) {
                throw std::runtime_error("Backup asset exceeds the supported size.");
            }
            BlobReader data(staged, "src", "vesk_backup_assets", "data", row);
            const fs::path file = restored / fmt::format("asset-{}.bin", n);
            writeStoredValue(file, data, written);
            sqlite3_reset(note.handle());
            note.bindText(1, assets.columnText(1));
            note.bindText(2, pathToUtf8(file));
            note.bindInt64(3, row);
            note.stepDone();
            done += data.size();
            steps.advance(done, total);
        }
    }
    Statement drawings(staged,
                       "SELECT i.id,typeof(i.drawing_data),a.file,a.asset FROM src.inspections i LEFT JOIN "
                       "temp.restore_assets a ON a.path=i.drawing_path WHERE a.path IS NOT NULL OR "
                       "typeof(i.drawing_data)<>'null' ORDER BY i.id");
    Statement note(staged, "INSERT INTO temp.restore_drawings(id,file,asset) VALUES(?,?,?)");
    while (drawings.step()) {
        const std::int64_t id = drawings.columnInt64(0);
        const std::string type = drawings.columnText(1);
        const bool hasAsset = !drawings.columnIsNull(2);
        std::string file = drawings.columnText(2);
        bool takesAsset = false;
        if (type == "null") {
            takesAsset = true;
        } else {
            BlobReader own(staged, "src", "inspections", "drawing_data", id);
            bool same = false;
            if (hasAsset && type == "blob") {
                BlobReader asset(staged, "src", "vesk_backup_assets", "data", drawings.columnInt64(3));
                same = sameBytes(own, asset);
            }
            if (!same) {
                const fs::path diagram = restored / fmt::format("diagram-{}.bin", id);
                writeStoredValue(diagram, own, written);
                file = pathToUtf8(diagram);
            }
            done += own.size();
            steps.advance(done, total);
        }
        sqlite3_reset(note.handle());
        note.bindInt64(1, id);
        note.bindText(2, file);
        if (takesAsset) {
            note.bindInt64(3, drawings.columnInt64(3));
        } else {
            note.bindNull(3);
        }
        note.stepDone();
    }
}

// The records table's columns as the copy selects them: every media path
// becomes the file written for it, and a path that no written file replaces
// becomes NULL - it would name a file of the old media folder, which the
// restore removes, or a place outside it, which is never read.
std::string recordSelection(sqlite3* staged, std::string& columns) {
    std::string selection;
    Statement info(staged, "PRAGMA src.table_info(inspections)");
    while (info.step()) {
        const std::string name = info.columnText(1);
        std::string expression;
        if (name == "drawing_path") {
            expression =
                "CASE WHEN d.id IS NOT NULL THEN d.file WHEN i.drawing_path IS NULL OR i.drawing_path='' THEN "
                "i.drawing_path END";
        } else if (name == "drawing_data") {
            expression =
                "CASE WHEN d.asset IS NOT NULL THEN (SELECT data FROM src.vesk_backup_assets WHERE rowid=d.asset) "
                "ELSE i.drawing_data END";
        } else if (std::find(kPhotoColumns.begin(), kPhotoColumns.end(), name) != kPhotoColumns.end()) {
            expression = fmt::format(
                "CASE WHEN i.{0} IS NULL OR i.{0}='' THEN i.{0} ELSE (SELECT file FROM temp.restore_assets WHERE "
                "path=i.{0}) END",
                name);
        } else {
            expression = "i." + quoted(name);
        }
        if (!selection.empty()) {
            selection += ',';
            columns += ',';
        }
        selection += expression;
        columns += quoted(name);
    }
    return selection;
}

// Copies every table of the source but the backup's own into the staged
// database, the records with their new media paths, a batch at a time.
void copyTables(sqlite3* staged, const SourceLayout& layout, ProgressSteps& steps) {
    const auto records = static_cast<std::size_t>(queryInt64(staged, "SELECT count(*) FROM src.inspections"));
    for (const std::string& table : layout.tables) {
        if (table != "inspections") {
            // Same table, same indexes, no foreign-key checks: SQLite moves
            // the stored rows over as they are.
            exec(staged, fmt::format("INSERT INTO main.{0} SELECT * FROM src.{0}", quoted(table)));
            continue;
        }
        std::string columns;
        const std::string selection = recordSelection(staged, columns);
        Statement last(staged,
                       "SELECT max(rowid) FROM (SELECT rowid FROM src.inspections WHERE rowid>? ORDER BY rowid "
                       "LIMIT ?)");
        Statement insert(staged, fmt::format("INSERT INTO main.inspections({}) SELECT {} FROM src.inspections i "
                                             "LEFT JOIN temp.restore_drawings d ON d.id=i.id WHERE i.rowid>? AND "
                                             "i.rowid<=? ORDER BY i.rowid",
                                             columns, selection));
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        std::size_t done = 0;
        for (;;) {
            sqlite3_reset(last.handle());
            last.bindInt64(1, after);
            last.bindInt64(2, kRecordsPerBatch);
            if (!last.step() || last.columnIsNull(0)) break;
            const std::int64_t upTo = last.columnInt64(0);
            sqlite3_reset(last.handle());
            sqlite3_reset(insert.handle());
            insert.bindInt64(1, after);
            insert.bindInt64(2, upTo);
            insert.stepDone();
            done += static_cast<std::size_t>(sqlite3_changes(staged));
            steps.advance(done, records);
            after = upTo;
        }
    }
    if (layout.hasSequence) {
        exec(staged, "DELETE FROM main.sqlite_sequence");
        exec(staged, "INSERT INTO main.sqlite_sequence SELECT * FROM src.sqlite_sequence");
    }
}

// Writes the staged database: the source's layout at the live page size,
// then its rows with the media pointed at the restored files.
void buildStagedDatabase(sqlite3* staged, sqlite3* source, const fs::path& sourceFile, const std::string& pageSize,
                         const fs::path& restored, std::vector<fs::path>& written, ProgressSteps& steps) {
    const SourceLayout layout = readLayout(source);
    // The copy over the live file needs the live page size while the live
    // file is in write-ahead-log mode.
    exec(staged, "PRAGMA page_size=" + pageSize);
    exec(staged, "PRAGMA auto_vacuum=" + layout.autoVacuum);
    // The layout is made before the source is attached, so that its
    // statements can only ever create objects in the staged file.
    exec(staged, "SAVEPOINT pole_transaction");
    Savepoint savepoint(staged);
    for (const std::string& statement : layout.statements) exec(staged, statement);
    exec(staged, "PRAGMA user_version=" + layout.userVersion);
    exec(staged, "PRAGMA application_id=" + layout.applicationId);
    savepoint.commit();

    execWithText(staged, "ATTACH ? AS src", {readOnlyUri(sourceFile)});
    {
        exec(staged, "SAVEPOINT pole_transaction");
        Savepoint filling(staged);
        steps.next();
        extractMedia(staged, restored, written, steps);
        steps.next();
        copyTables(staged, layout, steps);
        filling.commit();
    }
    exec(staged, "DETACH src");
}

// Whether an entry of the media folder must stay when the old media go.
bool keepsOldEntry(const fs::directory_entry& entry, const fs::path& media, const fs::path& restored,
                   const fs::path& backup) {
    if (entry.path() == restored) return true;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(entry.path(), error);
    if (error) return true;
    if (real == backup) return true;
    const std::string folder = real.native() + "/";
    if (backup.native().compare(0, folder.size(), folder) == 0) return true;
    // Something that leads elsewhere (a link) is never followed.
    return real.parent_path() != media || real != entry.path();
}

// Whether anything stands at the path (a link counts as itself).
bool existsEntry(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// Removes the log and shared memory file of a database no connection holds.
void removeSidecarsOf(const fs::path& file) noexcept {
    std::error_code ignored;
    fs::remove(fs::path(file.native() + "-wal"), ignored);
    fs::remove(fs::path(file.native() + "-shm"), ignored);
}

void removeFolderQuietly(const fs::path& folder) noexcept {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// The failure being handled, as a restore whose records are in place.
std::exception_ptr incompleteRestore(RestoreIncomplete::Cause cause) {
    std::string reason = "Unknown failure.";
    try {
        throw;
    } catch (const fs::filesystem_error& failure) {
        // The system's reason in words, without the call and the paths.
        reason = failure.code().message() + ".";
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
    }
    return std::make_exception_ptr(RestoreIncomplete(cause, reason));
}

}  // namespace

void Database::restore(const fs::path& backupFile, const fs::path& dataFolder, const Progress& progress) {
    requireOpen();
    if (isSameFile(backupFile, path())) {
        throw std::runtime_error("Select an application backup, not the live database.");
    }
    // The disk holds one staged copy at a time.
    removals_->wait();
    ConnectionGuard backup = openBackupFile(backupFile, true);
    // The header's version only chooses how the progress is divided; the
    // validation comes first in everything else.
    const bool older = queryInt64(backup.get(), "PRAGMA user_version") < schema::kCurrentVersion;
    // Steps weighted after the time each takes at ten thousand records:
    // validation, migration of an older backup, media, records, check, copy.
    ProgressSteps steps(progress, {10, older ? std::size_t{25} : 0, 25, 20, 5, 15});
    steps.next();
    validateBackup(backup.get());

    const fs::path media = fs::weakly_canonical(dataFolder) / "media";
    checkMediaFolder(media);

    // A backup of an older layout is copied and migrated first; one of the
    // current layout is read as it is.
    steps.next();
    TemporaryDatabase migrated(path());
    if (older) {
        {
            createPrivateFile(migrated.file);
            ConnectionGuard copy = openBackupFile(migrated.file, false);
            copyDatabase(copy.get(), backup.get(),
                         [&](std::size_t done, std::size_t total) { steps.advance(done, total); });
        }
        Database opened(migrated.file, inspector_, timeZone_, false, invoiceDesignUpgrade_);
        // Read below through a read-only connection, which needs no log.
        exec(opened.connection_, "PRAGMA journal_mode=DELETE");
    }
    const fs::path sourceFile = older ? migrated.file : backupFile;
    ConnectionGuard olderSource = older ? openBackupFile(migrated.file, true) : ConnectionGuard(nullptr);
    sqlite3* source = older ? olderSource.get() : backup.get();

    const fs::path restored = makeTempSibling(media / "restored");
    TemporaryDatabase staging(path());
    std::vector<fs::path> written;
    bool replaced = false;
    std::exception_ptr afterRename;
    try {
        makeMediaFolder(media, restored.filename());
        {
            // The disk takes the staged file while it is written and checked:
            // the flush before it takes the live file's name then waits for
            // little.
            const BackgroundWriteback stagedWriteback(staging.file, kWritebackEvery);
            {
                ConnectionGuard staged = createStagedFile(staging.file);
                // The backup passed validation, so no code of its own runs in
                // the copy, but its statements still read a foreign file:
                // bounded like every other query of one.
                withinWorkLimit(staged.get(), workAllowance(sourceFile), kTooMuchWork, [&] {
                    buildStagedDatabase(staged.get(), source, sourceFile, queryText(connection_, "PRAGMA page_size"),
                                        restored, written, steps);
                });
                // The live file's journal mode, which the file keeps in its
                // header. Switched here, where nothing is flushed: switching
                // on opening would flush the whole file, which is flushed once
                // below.
                exec(staged.get(), "PRAGMA journal_mode=WAL");
            }
            // Opening brings anything the current layout adds and the backup
            // lacked; the file was written compactly, so it needs no VACUUM.
            Database staged(staging.file, inspector_, timeZone_, false, invoiceDesignUpgrade_);
            steps.next();
            {
                Statement integrity(staged.connection_, "PRAGMA integrity_check");
                if (!integrity.step()) throw std::runtime_error("Integrity check returned no result");
                if (integrity.columnText(0) != "ok") throw std::runtime_error("Staged restore integrity check failed.");
            }
            // Everything in the file itself and the log cut to nothing; closing
            // then deletes the log, so that the file stands alone.
            if (sqlite3_wal_checkpoint_v2(staged.connection_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
                SQLITE_OK) {
                throw std::runtime_error(withSystemReason(sqlite3_errmsg(staged.connection_), staged.connection_));
            }
        }
        // No connection is left on the staged file; an empty log that closing
        // could not delete holds nothing.
        removeSidecarsOf(staging.file);
        flushFile(staging.file);
        // Every restored file, their names and the name of their folder must
        // be on disk before the live records name them, or a power loss
        // leaves records without media. The disk has been writing the files
        // since each was written.
        for (const fs::path& file : written) flushFile(file);
        flushFolder(restored);
        flushFolder(media);
        steps.next();
        replaced = replaceFileWith(staging.file, afterRename);
        if (!replaced) {
            // Another connection holds the live file open: its records are
            // copied over instead. The copy writes every page into the live
            // file's log, flushes it when it commits, then copies the log
            // into the file and flushes that: the disk starts on both while
            // they are written, so that neither flush waits for gigabytes.
            ConnectionGuard stagedSource = openBackupFile(staging.file, true);
            const BackgroundWriteback log(fs::path(path().native() + "-wal"), kWritebackEvery);
            const BackgroundWriteback file(path(), kWritebackEvery);
            copyDatabase(connection_, stagedSource.get(),
                         [&](std::size_t done, std::size_t total) { steps.advance(done, total); });
        }
    } catch (...) {
        // Only ever before the restored records took the live ones' place:
        // from then on the restored folder holds their media.
        removeFolderQuietly(restored);
        throw;
    }
    if (replaced) {
        staging.release();
    } else {
        // The copy is committed in the live file's log. Copied into the file
        // now: SQLite checkpoints a log on the commit of a statement, which a
        // copy is not, so otherwise the first save after the restore would
        // wait for gigabytes, and every further restore would add the whole
        // database to the log. The log is then cut to nothing: the next copy
        // appends to it, where writing over gigabytes of an old log that the
        // system no longer holds in memory reads every page of it first (a
        // log frame is not a whole number of pages). The records are
        // restored whatever the checkpoint answers: one that cannot finish
        // leaves the rest to a later one.
        {
            const BackgroundWriteback file(path(), kWritebackEvery);
            sqlite3_wal_checkpoint_v2(connection_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        // The staged file is done with: deleting gigabytes keeps the disk
        // busy for seconds, which the user need not wait for.
        std::function<void()> removal = [file = staging.file] { removeWithSidecars(file); };
        staging.release();
        removals_->later(std::move(removal));
    }
    // The restored records are in place, but their name may not be on disk,
    // or the database could not open them: the old media stay, so that
    // whichever file a power loss leaves finds its media.
    if (afterRename) std::rethrow_exception(afterRename);
    try {
        const fs::path backupReal = fs::weakly_canonical(backupFile);
        std::vector<fs::path> old;
        for (const fs::directory_entry& entry : fs::directory_iterator(media)) {
            if (!keepsOldEntry(entry, media, restored, backupReal)) old.push_back(entry.path());
        }
        for (const fs::path& entry : old) removeFolderQuietly(entry);
    } catch (...) {
        std::rethrow_exception(incompleteRestore(RestoreIncomplete::Cause::OldMediaKept));
    }
    steps.finish();
}

RestoreIncomplete::RestoreIncomplete(Cause cause, const std::string& reason)
    : std::runtime_error([&] {
          const std::string inPlace = "The restored records are in place, but ";
          switch (cause) {
              case Cause::NameNotFlushed:
                  return inPlace + "the disk did not confirm the change: " + reason +
                         " Keep the backup, and restore it again should a power loss bring the old records back.";
              case Cause::NotOpenedAgain:
                  return inPlace + "the database could not open them: " + reason +
                         " Restart the application to open them.";
              case Cause::OldMediaKept:
                  break;
          }
          return inPlace + "old media files could not be removed: " + reason + " The restored records do not use them.";
      }()) {}

// The live file is replaced whole rather than copied into: a copy writes
// every page twice (into the log, then the file), the rename writes nothing.
// A power loss at any moment leaves the old records or the restored ones,
// each whole, and never a log of the old file beside the new one.
bool Database::replaceFileWith(const fs::path& staged, std::exception_ptr& afterRename) {
    const fs::path live = path();
    file_ = live;
    const fs::path folder = live.parent_path();
    // Everything committed is copied from the log into the file, which is
    // flushed, and the log is cut to nothing. A reader elsewhere keeps the
    // checkpoint from finishing.
    if (sqlite3_wal_checkpoint_v2(connection_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    if (!close()) {
        reopen();
        return false;
    }
    // The last connection to close deletes the log and the shared memory
    // file. Either still there means another connection holds the file open:
    // the new file would share them with the old one.
    if (existsEntry(fs::path(live.native() + "-wal")) || existsEntry(fs::path(live.native() + "-shm"))) {
        reopen();
        return false;
    }
    fs::path oldFile;
    try {
        // The log's deletion reaches the disk before the new file takes the
        // name: a log that a power loss brought back would be played into
        // the new file.
        flushFolder(folder);
        // The old file keeps a second name, so that freeing its gigabytes
        // happens after the restore returns rather than inside the rename.
        oldFile = makeTempSibling(live);
        if (::link(live.c_str(), oldFile.c_str()) != 0) oldFile.clear();
        if (::rename(staged.c_str(), live.c_str()) != 0) {
            throw std::runtime_error(withReason("Cannot put the restored records in place.", errno));
        }
    } catch (...) {
        if (!oldFile.empty()) ::unlink(oldFile.c_str());
        reopen();
        throw;
    }
    // The restored records have the live file's name: whatever fails now,
    // they are the records.
    try {
        flushFolder(folder);
    } catch (...) {
        afterRename = incompleteRestore(RestoreIncomplete::Cause::NameNotFlushed);
    }
    if (!oldFile.empty()) {
        removals_->later([oldFile] { removeWithSidecars(oldFile); });
    }
    try {
        reopen();
    } catch (...) {
        // The database stays closed and refuses every call; the next start
        // opens the restored file. This failure says more than the flush's.
        afterRename = incompleteRestore(RestoreIncomplete::Cause::NotOpenedAgain);
    }
    return true;
}

void Database::waitForRemovals() { removals_->wait(); }

}  // namespace pole
