// The record digest that ties the clearing after an upload to exactly the
// records that were staged, and the staging and clearing themselves.

#include "Records/RecordDigest.h"

#include "Core/FileHash.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MediaFiles.h"
#include "Core/Text.h"
#include "Records/CompletedCount.h"
#include "Records/Database.h"
#include "Records/RecordRows.h"
#include "Records/Schema.h"
#include "Records/Sql.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {

// Computes one hash over all records and their media, and uses it to decide whether the records
// may be deleted. stageSyncBackup returns the digest taken along with the backup; clearSynced
// later computes it again and deletes only if both are equal. databaseDigest feeds each row
// through addRecord, whose sequence of fields defines the digest. Clearing has two stages: the
// rows go inside a savepoint, then the media files they named are removed from disk, except those
// a record still names.
constexpr std::array<const char*, 4> kMediaFields{"drawing_path", "photo1", "photo2", "photo3"};

// drawing_path is not tested here because addRecord handles the drawing separately, after the
// fields.
bool isPhotoField(const std::string& key) { return key == "photo1" || key == "photo2" || key == "photo3"; }

void requireUtf8(const std::string& path) {
    if (!isValidUtf8(path)) throw std::runtime_error("Invalid UTF-8.");
}

// The hash of the file a record's media path names; only a regular file
// inside the media folder is read.
std::string mediaFileHash(const fs::path& mediaFolder, const std::string& storedPath) {
    requireUtf8(storedPath);
    // One unresolved path makes the whole digest fail, and with it the staging or clearing that
    // asked for it.
    const std::optional<fs::path> file = resolveMediaPath(mediaFolder, storedPath);
    if (!file) throw std::runtime_error("Cannot read synchronization file.");
    return sha256FileHex(*file);
}

// An absent value is hashed as "null", so it differs from zero: an empty township gives "null",
// township 0 gives "0".
template <typename T>
std::string optionalText(const std::optional<T>& value, const char* format) {
    return value ? fmt::format(fmt::runtime(format), *value) : std::string("null");
}

// The view points into memory owned by SQLite and is valid only until the statement moves on, so
// it must be used before the next step. An empty blob gives an empty view.
std::string_view blobOf(const Statement& statement, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement.handle(), column));
    const int size = sqlite3_column_bytes(statement.handle(), column);
    if (data == nullptr || size <= 0) return {};
    return {data, static_cast<std::size_t>(size)};
}

// The stored bytes after a record's columns: the drawing, then the MIME type
// and bytes of photographs 1 to 3.
constexpr int kDrawingColumn = kRecordColumnCount;
// Column indexes start at 0, so the drawing sits right after the record's columns and the first
// MIME type one further.
constexpr int kFirstImageColumn = kDrawingColumn + 1;

// Whatever is left out here can change between staging and clearing without being noticed, so a
// new record column has to be added to the sequence.
void addRecord(Sha256Hasher& hash, const Statement& row, const Inspection& record, const fs::path& media) {
    const Header& h = record.header;
    hash.addField(std::to_string(record.id));
    hash.addField(record.uuid);
    hash.addField(record.createdLocal);
    hash.addField(record.status == kStatusCompleted ? "Completed" : "Draft");
    for (const std::string* text :
         {&h.customer, &h.inspector, &h.weather, &h.mapNumber, &h.location, &h.jobNumber, &h.side, &h.townshipDirection,
          &h.rangeDirection, &record.poleNumber, &record.notes}) {
        hash.addField(*text);
    }
    for (const auto* number : {&h.township, &h.rangeNumber, &h.section}) hash.addField(optionalText(*number, "{}"));

    for (const auto& [key, value] : record.fields) {
        hash.addField(key);
        hash.addField(value);
        // The file's content is hashed besides its path, so a picture replaced under the same name
        // changes the digest.
        if (isPhotoField(key) && !value.empty()) hash.addField(mediaFileHash(media, value));
    }

    // With a stored drawing its file is not read, so a missing file does not fail the digest. The
    // size goes in ahead of the bytes to mark where they end.
    if (!row.columnIsNull(kDrawingColumn)) {
        const std::string_view drawing = blobOf(row, kDrawingColumn);
        hash.addField(std::to_string(drawing.size()));
        hash.add(drawing);
    } else {
        const auto path = record.fields.find("drawing_path");
        if (path != record.fields.end() && !path->second.empty()) hash.addField(mediaFileHash(media, path->second));
    }

    for (const std::string& method : record.inspectionMethods) hash.addField(method);
    // The end marks keep the two lists apart: methods A and B without codes would otherwise hash
    // like method A with code B.
    hash.addField("/methods");
    for (const std::string& code : record.constructionCodes) hash.addField(code);
    hash.addField("/construction");

    // The prefixes separate types and absence: the text "null" becomes "t:null", while an empty
    // slot is plain "null".
    for (const auto& value : record.extInt) hash.addField(optionalText(value, "i:{}"));
    // Seventeen significant digits tell any two different doubles apart.
    for (const auto& value : record.extFloat) hash.addField(optionalText(value, "f:{:.17g}"));
    for (const auto& value : record.extText) hash.addField(value ? "t:" + *value : std::string("null"));
    for (const auto& value : record.extBool) hash.addField(value ? (*value ? "true" : "false") : "null");

    if (record.gps) {
        const GpsReading& fix = *record.gps;
        hash.addField(fmt::format("{:.17g},{:.17g}", fix.latitude, fix.longitude));
        hash.addField(fix.utcTime);
        hash.addField(optionalText(fix.horizontalAccuracy, "{:.17g}"));
        hash.addField(optionalText(fix.hdop, "{:.17g}"));
        hash.addField(optionalText(fix.fixQuality, "{}"));
        hash.addField(optionalText(fix.satellitesUsed, "{}"));
        hash.addField(std::to_string(fix.positionSource));
        hash.addField(optionalText(fix.accuracyMethod, "{}"));
    } else {
        hash.addField("no-gps");
    }

    for (int slot = 1; slot <= 3; ++slot) {
        hash.addField(std::to_string(slot));
        // Each slot takes two columns, so slot 2 has its MIME type at kFirstImageColumn + 2 and
        // its bytes one after.
        const int mime = kFirstImageColumn + 2 * (slot - 1);
        if (row.columnIsNull(mime + 1)) {
            hash.addField("no-photo");
            continue;
        }
        const std::string_view bytes = blobOf(row, mime + 1);
        hash.addField(row.columnText(mime));
        hash.addField(std::to_string(bytes.size()));
        hash.add(bytes);
    }
}

}  // namespace

// The result depends on ids and row order, so the query sorts explicitly. An empty table gives the
// hash of no input.
std::string databaseDigest(const Database& database) {
    database.requireOpen();
    // One pass over the table, newest first, each row read once with its
    // stored bytes, which are hashed where SQLite holds them.
    static const std::string sql = "SELECT " + recordColumnList() +
                                   ",drawing_data,image_1_mime,image_1_data,image_2_mime,image_2_data,image_3_mime,"
                                   "image_3_data FROM inspections ORDER BY id DESC";
    Sha256Hasher hash;
    const fs::path media = database.mediaFolder();
    auto rows = database.statements_->lease(sql);
    while (rows->step()) addRecord(hash, *rows, readRecord(*rows), media);
    return hash.finishHex();
}

std::string Database::stageSyncBackup(const fs::path& backupFile) {
    requireOpen();
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    // Digest and backup are made within one savepoint so that both describe the same records.
    std::string digest = databaseDigest(*this);
    backup(backupFile, schema::kCurrentVersion);
    savepoint.commit();
    return digest;
}

void Database::clearSynced(const std::string& stagedDigest) {
    requireOpen();
    std::vector<fs::path> mediaFiles;
    {
        exec(connection_, "SAVEPOINT pole_transaction");
        Savepoint savepoint(connection_);
        CompletedCount::Write counted(*completed_);
        // The comparison runs in the same savepoint as the deletion, leaving no gap in which a
        // record could change unseen.
        if (databaseDigest(*this) != stagedDigest) {
            throw std::runtime_error("Records changed during sync. Nothing on the device was cleared; upload again.");
        }
        // The paths are collected before clearAll, since afterwards no row names them. A path that
        // is not valid UTF-8 throws here, while nothing has been deleted yet.
        for (const Inspection& record : searchInspections("")) {
            for (const char* key : kMediaFields) {
                const auto found = record.fields.find(key);
                if (found == record.fields.end() || found->second.empty()) continue;
                requireUtf8(found->second);
                mediaFiles.push_back(pathFromUtf8(found->second));
            }
        }
        // clearAll opens a savepoint of the same name; SQLite matches a name to the innermost one,
        // so the outer stays open until its own commit.
        clearAll();
        savepoint.commit();
        counted.commit(0);  // beyond clearAll's emptying
    }

    // From here the records are gone; a failure to delete one file is ignored.
    // A relative path is taken relative to the media folder, as when reading.
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(path().parent_path(), error);
    if (error) return;
    const fs::path media = folder / "media";
    // Each call sets or clears the shared error, which must be checked before the result is used.
    const auto realPath = [&](const fs::path& file) {
        return fs::weakly_canonical(file.is_absolute() ? file : media / file, error);
    };
    // Holds the names in records present after the clearing, both as written and resolved, so a
    // file one of them uses is kept. All field values go in; one that is no path merely adds an
    // unused entry.
    std::set<std::string> stillNamed;
    for (const Inspection& record : searchInspections("")) {
        for (const auto& field : record.fields) {
            stillNamed.insert(field.second);
            const fs::path real = realPath(pathFromUtf8(field.second));
            if (!error) stillNamed.insert(pathToUtf8(real));
        }
    }
    // A file named by two records is removed the first time and skipped the second, as it is no
    // longer a regular file.
    for (const fs::path& file : mediaFiles) {
        const fs::path real = realPath(file);
        if (error || stillNamed.count(pathToUtf8(real)) != 0) continue;
        // With media at /d/media, /d/media/a/b.jpg gives a/b.jpg and passes; /d/x.jpg gives
        // ../x.jpg and the folder itself gives ".", so both are skipped.
        const fs::path relative = real.lexically_relative(media);
        if (relative.empty() || relative.is_absolute() || *relative.begin() == ".." || *relative.begin() == ".") {
            continue;
        }
        // Only a file inside the media folder, never a folder; a link on the
        // way has been resolved, so a file it leads to outside is never hit.
        if (!fs::is_regular_file(fs::symlink_status(real, error))) continue;
        fs::remove(real, error);
    }
}

void Database::clearAll() {
    requireOpen();
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    CompletedCount::Write counted(*completed_);
    exec(connection_, "DELETE FROM inspections");
    // The table may not exist, and a DELETE on a missing table would fail the whole clearing.
    if (!queryTextRows(connection_, "SELECT 1 FROM sqlite_master WHERE name='sync_receipts'", {}, 1).empty()) {
        exec(connection_, "DELETE FROM sync_receipts");
    }
    savepoint.commit();
    counted.commitEmptied();
}

}  // namespace pole
