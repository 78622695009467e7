#pragma once

#include "Core/BrandCatalog.h"
#include "Core/CircumferenceReference.h"
#include "Core/ImageData.h"
#include "Core/Inspection.h"
#include "Core/Progress.h"
#include "Core/ReferenceQueries.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace pole {

class CompletedCount;
class DeferredRemoval;
class StatementCache;

// The one migration step whose code lives above the records code: a file at
// version 13 keeps every revision of its invoice designs, and making their
// labels unique means reading and rewriting the designs, which the timesheet
// code does (consolidateInvoiceDesigns). It runs inside the savepoint of the
// migration.
using InvoiceDesignUpgrade = void (*)(sqlite3* connection);

// The home screen's place among the records (see Database::recordPlace).
struct RecordPlace {
    // The record shown, as its card needs it: without EDM and the custom slots,
    // which lie behind its photographs and drawing in the row (loadInspection
    // reads it whole); none without records.
    std::optional<Inspection> record;
    std::optional<std::int64_t> previousId;  // the record before it, by id
    std::optional<std::int64_t> nextId;      // the record after it, by id
    std::size_t completed = 0;               // Completed records; Drafts do not count
};

// A restore that failed after the restored records took the place of the
// live ones: they are the records now, and its media stay, whatever failed
// after that moment. The text says that the records are in place, gives the
// cause and what the user may do.
class RestoreIncomplete : public std::runtime_error {
public:
    enum class Cause {
        NameNotFlushed,  // the flush that makes the records' new name last
        NotOpenedAgain,  // opening the restored file; the database stays closed
        OldMediaKept,    // removing the old media files
    };
    RestoreIncomplete(Cause cause, const std::string& reason);
};

// The open records database at schema version 17. Opening a file of an
// earlier version migrates it inside one savepoint, so it is either fully
// migrated or left as it was. The connection is serialized, in write-ahead-log
// mode with synchronous FULL, foreign keys on, a 5000 ms busy timeout and
// SQLite's defensive settings (see hardenConnection).
class Database : public ICadastralProvider, public IStandardsProvider {
public:
    // Opens or creates the file (and its missing folders, private to the user)
    // and brings it to version 17. An empty time zone takes defaultTimeZone.
    // A file that is no regular file, is newer than version 17 or holds a
    // trigger, view or virtual table is refused and left byte for byte as it
    // was; so is one whose opening takes more work than its size allows.
    // With takeSnapshots set, a full copy of the unmigrated file is kept beside
    // it before the version-10 cleanup (when it holds records) and before the
    // version-13 invoice consolidation. A file at version 13 opened without
    // the invoice design upgrade is refused before anything is written (so is
    // the restore of such a backup).
    Database(const std::filesystem::path& path, std::string inspector, std::string timeZone, bool takeSnapshots,
             InvoiceDesignUpgrade invoiceDesignUpgrade = nullptr);
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&&) = delete;
    Database& operator=(Database&&) = delete;

    // The first row of "PRAGMA integrity_check": "ok" for a sound file.
    std::string integrityCheck() const;
    // The file of the "main" database as SQLite reports it.
    std::filesystem::path path() const;

    // Reference data. Each import writes a new reference set only when its
    // content changed, all in one savepoint; older sets are kept for the
    // records made with them, and the lists follow the newest set.
    // importBrands takes "species" and "preservative" catalogues and throws
    // "Invalid brand catalog." for any other or an empty one.
    void importBrands(const std::vector<BrandCatalog>& catalogs);
    void importCircumferenceReferences(const CircumferenceReferenceSet& set);
    // Code and label of the category's newest set ("species", "preservative").
    std::vector<Brand> codeLabels(const std::string& category) const;
    // Codes of the category's newest set ("species", "preservative", "class",
    // "height", "construction"); any other category gives an empty list.
    std::vector<std::string> codes(const std::string& category) const;

    // Checks of a record against reference data; missing data gives status 0.
    ReferenceCheck circumferenceReference(const Inspection& record) const;
    // Whether a circumference reference table is installed: its newest set has rows.
    bool hasCircumferenceReference() const;
    std::vector<CadastralFeature> cadastralFeatures() const override;
    ReferenceCheck groundlineDimensionCheck(const Inspection& record) const override;

    // Records. Every write runs inside the savepoint "pole_transaction", so a
    // failed one leaves the stored record exactly as it was.

    // Stores and returns a new Draft whose header is copied from the template
    // (or the newest record) with this database's inspector, the weather cut to
    // its condition (or the weather provider's text) and no location.
    Inspection createInspection(std::optional<std::int64_t> templateId);
    // The whole stored record; "Inspection not found" for an unknown id.
    Inspection loadInspection(std::int64_t id) const;
    // Writes the twelve header columns; "Record no longer exists" for an unknown id.
    void saveHeader(const Inspection& record);
    // Writes everything but the record's identity. A record that fails the
    // header or field checks goes back to Draft; saving never completes one.
    void savePole(const Inspection& record);
    // Saves the record and marks it Completed, or throws the joined sentences
    // of every check it fails and writes nothing.
    void completeInspection(const Inspection& record);
    // Deletes the row when id and uuid both match; false when none does.
    bool deleteInspection(std::int64_t id, const std::string& uuid);
    // Records whose pole number contains the text or whose id is the text
    // (all for ""), newest first.
    std::vector<Inspection> searchInspections(const std::string& text) const;
    // The records with ids from first to last, in ascending id: exports read
    // every record a batch at a time rather than all at once.
    std::vector<Inspection> inspectionsBetween(std::int64_t first, std::int64_t last) const;
    // The id of every record, ascending.
    std::vector<std::int64_t> inspectionIds() const;
    std::optional<Inspection> latestDraft() const;
    // The record with the highest id below the given one, whatever its status.
    std::optional<Inspection> previousInspection(std::int64_t id) const;
    // The record the program starts on: the newest Draft, else the newest
    // record; none without records. Bounded in its work by the file's size,
    // like the opening, so that a damaged file cannot keep the window away.
    std::optional<Inspection> startupRecord() const;
    // The record with the wanted id, or the oldest one when none has it, the
    // ids of the records just before and after it, and the number of Completed
    // records: what the home screen shows of the records. One record is read,
    // up to its photographs and drawing; the count is kept by the record
    // writes and taken from the table only after changes they did not make.
    RecordPlace recordPlace(std::int64_t wantedId) const;
    // Stores a fix on the record at once.
    void setLocation(std::int64_t id, const GpsReading& fix);
    // Inspector and Windows zone id of later new records.
    void setInspector(std::string inspector, std::string timeZone);

    // Photographs, slots 1 to 3, stored in the record's row.

    // Saves the record and stores the image in the slot; refuses anything but
    // a JPEG or PNG of at most 100 MiB whose bytes match its type.
    void setPhoto(const Inspection& record, unsigned slot, const ImageData& image);
    std::optional<ImageData> photo(std::int64_t id, std::int32_t slot) const;
    bool hasPhotoData(std::int64_t id, std::int32_t slot) const;
    // Moves the photographs down to fill slots from 1 without gaps, dropping
    // the given slot; returns the record with its photo paths renumbered.
    // Media files are never deleted here.
    Inspection updatePhotos(const Inspection& record, std::optional<std::int32_t> dropSlot);
    Inspection removePhoto(const Inspection& record, std::int32_t slot);

    // The bytes of the record's drawing: the file its drawing_path names in
    // the media folder (a path into a copied or moved data folder's media is
    // read at the same place in this one), else the bytes stored in its row.
    // None when the record names no drawing. Throws "A referenced
    // image/drawing file is missing or unreadable." when neither is there,
    // and readImageFile's failures.
    std::optional<std::vector<std::uint8_t>> drawing(const Inspection& record) const;

    // The data folder's "media" folder, beside the database file. Stored media
    // paths are used only when they lead to a file inside it.
    std::filesystem::path mediaFolder() const;
    // Whether any record's drawing or photograph path leads into the folder of
    // that name directly inside the media folder.
    bool namesMediaIn(const std::string& folderName) const;

    // Writes a backup file of the whole database with the bytes of every
    // drawing and photo file the records name (read only from the media
    // folder beside the database), at the schema version given (17, or 14 to
    // 16 for an older reader). The target is replaced only by a complete,
    // validated file. Both this and the restore take seconds on thousands of
    // records: run them off the window's thread, while nothing else uses the
    // database, and show the progress they report.
    void backup(const std::filesystem::path& target, std::int32_t schemaVersion, const Progress& progress = {});
    // Replaces the whole database with a backup file. Its media files are
    // written into a new "restored-{GUID}" folder of the data folder's media
    // folder, every record is pointed at them, and the old media go. Nothing
    // changes unless the staged copy migrated and checked sound. The staged
    // copy takes the live file's name and the connection is opened on it
    // anew; the old file is deleted after the restore returns, on a thread of
    // its own (see waitForRemovals). While another connection holds the live
    // file open, the staged copy is copied into it instead. A failure once the
    // restored records are in place throws RestoreIncomplete; when the file
    // could not be opened again, the database stays closed and every later
    // call refuses with a sentence until the program opens it anew.
    void restore(const std::filesystem::path& backupFile, const std::filesystem::path& dataFolder,
                 const Progress& progress = {});
    // Returns once the files a finished restore left to delete are gone. The
    // next restore and the closing of the database wait for them too.
    void waitForRemovals();

    // Sync. The staging writes the upload's backup file and returns the
    // digest of exactly the records in it (both taken in one transaction).
    std::string stageSyncBackup(const std::filesystem::path& backupFile);
    // Deletes all records and then their media files inside the media folder,
    // only while the records still have the staged digest; otherwise throws
    // "Records changed during sync. Nothing on the device was cleared; upload
    // again." and changes nothing.
    void clearSynced(const std::string& stagedDigest);
    // Deletes all records (and any sync receipts); reference data, timesheets
    // and invoices stay, media files are the caller's.
    void clearAll();

    // The open connection, for the records code's own helpers beside this
    // class (StoredTimesheets): used through the statements and savepoints of
    // Records/Sql.h, with every write of more than one statement inside a
    // "pole_transaction" savepoint. Libraries above reach their tables
    // through those helpers.
    // A closed database (see restore) refuses instead.
    sqlite3* connection() const;

    // Whether a GPS fix may be stored.
    bool gpsEnabled = true;

private:
    friend std::string databaseDigest(const Database& database);

    // Opens the file as the constructor describes. Reopening a file this
    // object opened before writes nothing to one already at the current
    // version: the restore reopens the file it has just put in place, which
    // must open even on a disk that has filled meanwhile.
    void open(const std::filesystem::path& path, bool takeSnapshots, bool reopening);
    // Finalizes the prepared statements and closes the connection; false,
    // with the connection still open (and without its statement caches), when
    // SQLite refuses to close it.
    bool close() noexcept;
    // Refuses a call on a database left closed by a reopening that failed.
    void requireOpen() const;
    // Opens the file again after close(), with its statement caches.
    void reopen();
    // Puts the staged file (complete, flushed, in write-ahead-log mode with no
    // log beside it) in the open file's place by a rename, and opens it (see
    // Restore.cpp). False, with the open file reopened as it was, when
    // another connection holds the file open: the caller then copies. Throws,
    // with the open file reopened as it was, when the rename cannot be made.
    // Once the rename is made it returns true: a failure to flush it or to
    // open the new file is left in `afterRename` as a RestoreIncomplete (the
    // latter leaving the database closed).
    bool replaceFileWith(const std::filesystem::path& staged, std::exception_ptr& afterRename);

    sqlite3* connection_ = nullptr;
    // The file as opened, for reopening it.
    std::filesystem::path file_;
    // The record paths' statements, prepared once; finalized before the connection closes.
    std::unique_ptr<StatementCache> statements_;
    // The number of Completed records, kept up to date by the record writes.
    std::unique_ptr<CompletedCount> completed_;
    // Deletes what a restore leaves behind, after it returns.
    std::unique_ptr<DeferredRemoval> removals_;
    std::string inspector_;                      // inspector of new records
    std::string timeZone_;                       // Windows zone id in which new records are dated
    InvoiceDesignUpgrade invoiceDesignUpgrade_;  // also for a restored backup
};

}  // namespace pole
