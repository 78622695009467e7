// Restoring a backup file over the live records database.

#include "Core/Files.h"
#include "Core/ImageData.h"
#include "Core/ImageFileWriter.h"
#include "Records/Backup.h"
#include "Records/Database.h"
#include "Records/PrivateFiles.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <array>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr std::array<const char*, 3> kPhotoColumns{"photo1", "photo2", "photo3"};

std::string queryText(sqlite3* connection, const char* sql) {
    Statement statement(connection, sql);
    return statement.step() ? statement.columnText(0) : std::string();
}

// Writes every asset and every stored drawing into the restored folder and
// points the records at the written files. Afterwards no record names a media
// file outside that folder: a path that no written file replaced would name a
// file of the old media folder, which the restore removes, or a place outside
// it, which is never read.
void extractMedia(sqlite3* staged, const fs::path& restored) {
    std::set<std::string> written;
    {
        Statement assets(staged, "SELECT path,data FROM vesk_backup_assets");
        // A record whose stored drawing differs from the asset of its path
        // keeps its own bytes; it gets a file of its own below.
        Statement drawings(staged,
                           "UPDATE inspections SET drawing_path=?,drawing_data=? WHERE drawing_path=? AND "
                           "(drawing_data IS NULL OR drawing_data=?2)");
        for (int n = 1; assets.step(); ++n) {
            if (static_cast<std::size_t>(sqlite3_column_bytes(assets.handle(), 1)) > kImageByteLimit) {
                throw std::runtime_error("Backup asset exceeds the supported size.");
            }
            const std::string storedPath = assets.columnText(0);
            const std::vector<std::uint8_t> data = assets.columnBytes(1);
            const fs::path file = restored / fmt::format("asset-{}.bin", n);
            writeImageFile(file, data);
            const std::string newPath = pathToUtf8(file);
            written.insert(newPath);

            sqlite3_reset(drawings.handle());
            drawings.bindText(1, newPath);
            drawings.bindBlob(2, data.data(), data.size());
            drawings.bindText(3, storedPath);
            drawings.stepDone();
            for (const char* column : kPhotoColumns) {
                execWithText(staged, fmt::format("UPDATE inspections SET {0}=? WHERE {0}=?", column),
                             {newPath, storedPath});
            }
        }
    }

    struct Drawing {
        std::int64_t id;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Drawing> drawings;
    {
        Statement rows(staged, "SELECT id,drawing_path,drawing_data FROM inspections WHERE drawing_data IS NOT NULL");
        while (rows.step()) {
            if (written.count(rows.columnText(1)) == 0) drawings.push_back({rows.columnInt64(0), rows.columnBytes(2)});
        }
    }
    for (const Drawing& drawing : drawings) {
        const fs::path file = restored / fmt::format("diagram-{}.bin", drawing.id);
        writeImageFile(file, drawing.bytes);
        const std::string newPath = pathToUtf8(file);
        written.insert(newPath);
        Statement update(staged, "UPDATE inspections SET drawing_path=? WHERE id=?");
        update.bindText(1, newPath);
        update.bindInt64(2, drawing.id);
        update.stepDone();
    }

    for (const char* column : {"drawing_path", "photo1", "photo2", "photo3"}) {
        std::vector<std::int64_t> stale;
        {
            Statement rows(staged, fmt::format("SELECT id,{0} FROM inspections WHERE {0}<>''", column));
            while (rows.step()) {
                if (written.count(rows.columnText(1)) == 0) stale.push_back(rows.columnInt64(0));
            }
        }
        for (const std::int64_t id : stale) {
            Statement update(staged, fmt::format("UPDATE inspections SET {}=NULL WHERE id=?", column));
            update.bindInt64(1, id);
            update.stepDone();
        }
    }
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

void removeFolderQuietly(const fs::path& folder) noexcept {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

void Database::restore(const fs::path& backupFile, const fs::path& dataFolder) {
    if (isSameFile(backupFile, path())) {
        throw std::runtime_error("Select an application backup, not the live database.");
    }
    ConnectionGuard backup = openBackupFile(backupFile, true);
    validateBackup(backup.get());

    const fs::path staging = makeTempSibling(path());
    struct StagingRemover {
        fs::path file;
        ~StagingRemover() { removeWithSidecars(file); }
    } stagingRemover{staging};
    {
        createPrivateFile(staging);
        ConnectionGuard copy = openBackupFile(staging, false);
        copyDatabase(copy.get(), backup.get());
    }

    const fs::path media = fs::weakly_canonical(dataFolder) / "media";
    if (fs::weakly_canonical(media) != media) throw std::runtime_error("Restore refused: media folder is redirected.");
    const fs::path restored = makeTempSibling(media / "restored");
    createPrivateFolders(restored);

    try {
        Database staged(staging, inspector_, timeZone_, false, invoiceDesignUpgrade_);
        sqlite3* db = staged.connection_;
        // The staged copy is thrown away on every road but the last copy onto
        // the live file: it needs neither a write-ahead log (which would write
        // every change twice) nor flushes. Rollback-journal mode is also what
        // the page size change below needs.
        exec(db, "PRAGMA journal_mode=DELETE");
        exec(db, "PRAGMA synchronous=OFF");
        {
            exec(db, "SAVEPOINT pole_transaction");
            Savepoint savepoint(db);
            extractMedia(db, restored);
            exec(db, "DROP TABLE vesk_backup_assets");
            exec(db, "DROP TABLE vesk_backup_metadata");
            savepoint.commit();
        }
        // The copy over the live file needs the live page size while the live
        // file is in write-ahead-log mode; a backup written with another page
        // size is rebuilt at the live one (in rollback-journal mode, set above).
        exec(db, "PRAGMA page_size=" + queryText(connection_, "PRAGMA page_size"));
        exec(db, "VACUUM");
        {
            Statement integrity(db, "PRAGMA integrity_check");
            if (!integrity.step()) throw std::runtime_error("Integrity check returned no result");
            if (integrity.columnText(0) != "ok") throw std::runtime_error("Staged restore integrity check failed.");
        }
        // Each restored file was flushed as it was written; their names, and
        // the name of their folder, must be on disk too before the live
        // records name them, or a power loss leaves records without media.
        flushFolder(restored);
        flushFolder(media);
        copyDatabase(connection_, db);
    } catch (...) {
        removeFolderQuietly(restored);
        throw;
    }

    const fs::path backupReal = fs::weakly_canonical(backupFile);
    std::vector<fs::path> old;
    for (const fs::directory_entry& entry : fs::directory_iterator(media)) {
        if (!keepsOldEntry(entry, media, restored, backupReal)) old.push_back(entry.path());
    }
    for (const fs::path& entry : old) removeFolderQuietly(entry);
}

}  // namespace pole
