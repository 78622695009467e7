#include "Records/Database.h"

#include "Configuration/TimeZones.h"
#include "Core/Files.h"
#include "Records/CompletedCount.h"
#include "Records/DatabaseSafety.h"
#include "Records/DeferredRemoval.h"
#include "Records/Migrations.h"
#include "Records/PrivateFiles.h"
#include "Records/Schema.h"
#include "Records/Sql.h"
#include "Records/WriterVfs.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr const char* kNewerDatabase = "Database is newer than this application; upgrade Quorvane.";
constexpr const char* kNoInvoiceUpgrade = "Cannot upgrade the invoice designs of this database.";
constexpr const char* kForeignObjects =
    "The database holds triggers, views or virtual tables that this application never creates; it was not opened.";
constexpr const char* kNotRegular = "The database is not a regular file; it was not opened.";
constexpr const char* kClosed = "The records database is not open; restart the application to open it.";
constexpr const char* kTooMuchWork =
    "The database needs far more work to open than its size explains; it may be damaged. It was not opened.";

std::int64_t queryInt64(sqlite3* connection, const char* sql) {
    Statement statement(connection, sql);
    if (!statement.step()) return 0;
    return statement.columnInt64(0);
}

// A full copy of the open database beside it, named after its stem, the
// suffix and a new GUID, flushed to disk. It is written under the name of an
// interrupted database copy and takes its own name only when complete, so a
// kill leaves no half snapshot that opens as an empty database; the next
// start removes the temporary copy.
void takeSnapshot(sqlite3* connection, const fs::path& databasePath, const std::string& suffix,
                  const char* failureText) {
    const fs::path target = makeTempSibling(databasePath.parent_path() / (databasePath.stem().string() + suffix));
    const fs::path temporary = makeTempSibling(databasePath);
    struct Remover {
        fs::path file;
        ~Remover() { removeWithSidecars(file); }
    } remover{temporary};
    createPrivateFile(temporary);
    sqlite3* snapshot = nullptr;
    if (sqlite3_open_v2(pathToUtf8(temporary).c_str(), &snapshot, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        recordsVfsName()) != SQLITE_OK) {
        sqlite3_close(snapshot);
        throw std::runtime_error(failureText);
    }
    {
        ConnectionGuard guard(snapshot);
        hardenConnection(snapshot);
        copyDatabase(snapshot, connection);
    }
    flushFile(temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0) throw std::runtime_error(failureText);
    remover.file.clear();
    // The migration that follows is durable once it commits; the copy that
    // can undo it must be on disk by name before then.
    flushFile(target);
    flushFolder(target.parent_path());
}

}  // namespace

Database::Database(const fs::path& path, std::string inspector, std::string timeZone, bool takeSnapshots,
                   InvoiceDesignUpgrade invoiceDesignUpgrade)
    : removals_(std::make_unique<DeferredRemoval>()), invoiceDesignUpgrade_(invoiceDesignUpgrade) {
    if (timeZone.empty()) timeZone = defaultTimeZone();
    if (!isSupportedTimeZone(timeZone)) throw std::runtime_error("Select a supported US time zone.");
    inspector_ = std::move(inspector);
    timeZone_ = std::move(timeZone);
    open(path, takeSnapshots, false);
}

void Database::open(const fs::path& path, bool takeSnapshots, bool reopening) {
    if (path.has_parent_path()) createPrivateFolders(path.parent_path());
    requireRegularDatabaseFiles(path, kNotRegular);
    createPrivateFile(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(pathToUtf8(path).c_str(), &connection_, flags, recordsVfsName()) != SQLITE_OK) {
        const std::string message = connection_ != nullptr ? sqlite3_errmsg(connection_) : "Cannot allocate database";
        sqlite3_close(connection_);
        connection_ = nullptr;
        throw std::runtime_error(message);
    }

    // Until the file has passed the checks below nothing may write to it.
    bool readingOnly = true;
    try {
        hardenConnection(connection_);
        sqlite3_busy_timeout(connection_, 5000);
        withinWorkLimit(connection_, workAllowance(path), kTooMuchWork, [&] {
            exec(connection_, "PRAGMA foreign_keys=ON");
            // Everything that may refuse the file reads only, so that a refused
            // file is left byte for byte as it was.
            const auto version = static_cast<std::int32_t>(queryInt64(connection_, "PRAGMA user_version"));
            if (version > schema::kCurrentVersion) throw std::runtime_error(kNewerDatabase);
            if (hasForeignSchemaObjects(connection_)) throw std::runtime_error(kForeignObjects);
            if (version == 13 && invoiceDesignUpgrade_ == nullptr) throw std::runtime_error(kNoInvoiceUpgrade);
            readingOnly = false;

            exec(connection_, "PRAGMA journal_mode=WAL");
            exec(connection_, "PRAGMA synchronous=FULL");
            if (takeSnapshots) {
                if (version >= 1 && version <= 10 && queryInt64(connection_, "SELECT count(*) FROM inspections") > 0) {
                    takeSnapshot(connection_, this->path(), ".pre-cleanup.sqlite3",
                                 "Cannot preserve pre-cleanup database snapshot.");
                }
                if (version == 13) {
                    takeSnapshot(connection_, this->path(), ".pre-invoice-consolidation.sqlite3",
                                 "Cannot preserve invoice migration snapshot.");
                }
            }

            if (reopening && version == schema::kCurrentVersion) return;
            exec(connection_, "SAVEPOINT pole_transaction");
            Savepoint savepoint(connection_);
            migrateDatabase(connection_, version, invoiceDesignUpgrade_);
            exec(connection_, "PRAGMA user_version=" + std::to_string(schema::kCurrentVersion));
            savepoint.commit();
        });
        statements_ = std::make_unique<StatementCache>(connection_);
        completed_ = std::make_unique<CompletedCount>(connection_, *statements_);
        file_ = path;
    } catch (...) {
        // A refused file keeps its write-ahead log as it is: closing would
        // otherwise copy the log into the file.
        if (readingOnly) sqlite3_db_config(connection_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(connection_);
        connection_ = nullptr;
        throw;
    }
}

Database::~Database() {
    removals_.reset();
    completed_.reset();
    statements_.reset();
    if (connection_ != nullptr) sqlite3_close(connection_);
}

bool Database::close() noexcept {
    completed_.reset();
    statements_.reset();
    if (connection_ != nullptr && sqlite3_close(connection_) != SQLITE_OK) return false;
    connection_ = nullptr;
    return true;
}

void Database::requireOpen() const {
    if (connection_ == nullptr) throw std::runtime_error(kClosed);
}

sqlite3* Database::connection() const {
    requireOpen();
    return connection_;
}

void Database::reopen() {
    if (connection_ == nullptr) {
        open(file_, false, true);
        return;
    }
    // Still open: only the statement caches are made again.
    statements_ = std::make_unique<StatementCache>(connection_);
    completed_ = std::make_unique<CompletedCount>(connection_, *statements_);
}

std::string Database::integrityCheck() const {
    requireOpen();
    Statement statement(connection_, "PRAGMA integrity_check");
    if (!statement.step()) throw std::runtime_error("Integrity check returned no result");
    return statement.columnText(0);
}

fs::path Database::path() const {
    if (connection_ == nullptr) return file_;
    const char* name = sqlite3_db_filename(connection_, "main");
    return pathFromUtf8(name != nullptr ? name : "");
}

}  // namespace pole
