#include "Records/Database.h"

#include "Configuration/TimeZones.h"
#include "Core/Files.h"
#include "Records/Migrations.h"
#include "Records/PrivateFiles.h"
#include "Records/Schema.h"
#include "Records/Sql.h"
#include "Records/WriterVfs.h"

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr const char* kNewerDatabase = "Database is newer than this application; upgrade Quorvane.";
constexpr const char* kNoInvoiceUpgrade = "Cannot upgrade the invoice designs of this database.";

std::int64_t queryInt64(sqlite3* connection, const char* sql) {
    Statement statement(connection, sql);
    if (!statement.step()) return 0;
    return statement.columnInt64(0);
}

// A full copy of the open database beside it, named after its stem, the
// suffix and a new GUID, flushed to disk with its name. A partial copy is
// removed again.
void takeSnapshot(sqlite3* connection, const fs::path& databasePath, const std::string& suffix,
                  const char* failureText) {
    const fs::path target =
        makeTempSibling(databasePath.parent_path() / (databasePath.stem().string() + suffix));
    createPrivateFile(target);
    sqlite3* snapshot = nullptr;
    if (sqlite3_open_v2(pathToUtf8(target).c_str(), &snapshot,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, recordsVfsName()) != SQLITE_OK) {
        sqlite3_close(snapshot);
        removeWithSidecars(target);
        throw std::runtime_error(failureText);
    }
    try {
        ConnectionGuard guard(snapshot);
        copyDatabase(snapshot, connection);
    } catch (...) {
        removeWithSidecars(target);
        throw;
    }
    flushFile(target);
    // The migration that follows is durable once it commits; the copy that
    // can undo it must be on disk by name before then.
    flushFolder(target.parent_path());
}

}  // namespace

Database::Database(const fs::path& path, std::string inspector, std::string timeZone,
                   bool takeSnapshots, InvoiceDesignUpgrade invoiceDesignUpgrade)
    : invoiceDesignUpgrade_(invoiceDesignUpgrade) {
    if (timeZone.empty()) timeZone = defaultTimeZone();
    if (!isSupportedTimeZone(timeZone)) throw std::runtime_error("Select a supported US time zone.");
    inspector_ = std::move(inspector);
    timeZone_ = std::move(timeZone);

    if (path.has_parent_path()) createPrivateFolders(path.parent_path());
    createPrivateFile(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(pathToUtf8(path).c_str(), &connection_, flags, recordsVfsName()) != SQLITE_OK) {
        const std::string message =
            connection_ != nullptr ? sqlite3_errmsg(connection_) : "Cannot allocate database";
        sqlite3_close(connection_);
        connection_ = nullptr;
        throw std::runtime_error(message);
    }

    try {
        sqlite3_busy_timeout(connection_, 5000);
        exec(connection_, "PRAGMA foreign_keys=ON");
        exec(connection_, "PRAGMA journal_mode=WAL");
        exec(connection_, "PRAGMA synchronous=FULL");

        const auto version = static_cast<std::int32_t>(queryInt64(connection_, "PRAGMA user_version"));
        if (version > schema::kCurrentVersion) throw std::runtime_error(kNewerDatabase);
        if (version == 13 && invoiceDesignUpgrade_ == nullptr) throw std::runtime_error(kNoInvoiceUpgrade);

        if (takeSnapshots) {
            if (version >= 1 && version <= 10 &&
                queryInt64(connection_, "SELECT count(*) FROM inspections") > 0) {
                takeSnapshot(connection_, this->path(), ".pre-cleanup.sqlite3",
                             "Cannot preserve pre-cleanup database snapshot.");
            }
            if (version == 13) {
                takeSnapshot(connection_, this->path(), ".pre-invoice-consolidation.sqlite3",
                             "Cannot preserve invoice migration snapshot.");
            }
        }

        exec(connection_, "SAVEPOINT pole_transaction");
        Savepoint savepoint(connection_);
        migrateDatabase(connection_, version, invoiceDesignUpgrade_);
        exec(connection_, "PRAGMA user_version=" + std::to_string(schema::kCurrentVersion));
        savepoint.commit();
        statements_ = std::make_unique<StatementCache>(connection_);
    } catch (...) {
        sqlite3_close(connection_);
        connection_ = nullptr;
        throw;
    }
}

Database::~Database() {
    statements_.reset();
    if (connection_ != nullptr) sqlite3_close(connection_);
}

std::string Database::integrityCheck() const {
    Statement statement(connection_, "PRAGMA integrity_check");
    if (!statement.step()) throw std::runtime_error("Integrity check returned no result");
    return statement.columnText(0);
}

fs::path Database::path() const {
    const char* name = sqlite3_db_filename(connection_, "main");
    return pathFromUtf8(name != nullptr ? name : "");
}

}  // namespace pole
