#include "Records/Sql.h"

#include "Core/Files.h"
#include "Records/DatabaseCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace pole {

namespace {

// The errno of the connection's last failure: a full disk, or the error of a
// failed open, read or write (SQLite keeps no other); 0 when there is none.
int systemError(sqlite3* connection) {
    if (connection == nullptr) return 0;
    switch (sqlite3_extended_errcode(connection) & 0xff) {
        case SQLITE_FULL:
            return ENOSPC;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
            return sqlite3_system_errno(connection);
        default:
            return 0;
    }
}

}  // namespace

std::string withSystemReason(std::string sentence, sqlite3* connection) {
    return withReason(std::move(sentence), systemError(connection));
}

namespace {

constexpr const char* kUnexpectedRow = "Unexpected database row";

[[noreturn]] void throwConnectionError(sqlite3* connection, const char* prefix = nullptr) {
    std::string message = withSystemReason(sqlite3_errmsg(connection), connection);
    if (prefix == nullptr) throw std::runtime_error(message);
    throw std::runtime_error(std::string(prefix) + message);
}

void bindTexts(Statement& statement, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        statement.bindText(static_cast<int>(i + 1), texts[i]);
    }
}

}  // namespace

Statement::Statement(sqlite3* connection, const std::string& sql, const char* failurePrefix)
    : connection_(connection), failurePrefix_(failurePrefix) {
    // The length -1 makes SQLite read up to the terminating NUL.
    if (sqlite3_prepare_v2(connection_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throwConnectionError(connection_, failurePrefix_);
    }
    // A text holding no statement (blank or only a comment) leaves no handle;
    // such a statement finishes at once without doing anything.
}

Statement::~Statement() { sqlite3_finalize(statement_); }

void Statement::fail() const { throwConnectionError(connection_, failurePrefix_); }

bool Statement::step() {
    if (statement_ == nullptr) return false;
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail();
}

void Statement::stepDone() {
    if (statement_ == nullptr) return;
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE) return;
    if (rc == SQLITE_ROW) throw std::runtime_error(kUnexpectedRow);
    fail();
}

void Statement::reset() {
    if (statement_ == nullptr) return;
    if (sqlite3_reset(statement_) != SQLITE_OK || sqlite3_clear_bindings(statement_) != SQLITE_OK) fail();
}

void Statement::bindText(int index, std::string_view text) {
    // A non-null pointer keeps an empty text a text rather than a NULL.
    const char* data = text.data() != nullptr ? text.data() : "";
    if (sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        fail();
    }
}

void Statement::bindInt64(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail();
}

void Statement::bindDouble(int index, double value) {
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) fail();
}

void Statement::bindBlob(int index, const void* data, std::size_t size) {
    static const unsigned char kEmpty = 0;
    if (sqlite3_bind_blob64(statement_, index, data != nullptr ? data : &kEmpty, size, SQLITE_TRANSIENT) != SQLITE_OK) {
        fail();
    }
}

void Statement::bindNull(int index) {
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail();
}

std::vector<std::uint8_t> Statement::columnBytes(int column) const {
    // The blob pointer first, then its length: that order keeps the length
    // valid for the pointer that was returned.
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    if (data == nullptr || size <= 0) return {};
    return std::vector<std::uint8_t>(data, data + size);
}

std::string Statement::columnText(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    if (data == nullptr || size <= 0) return {};
    return std::string(data, static_cast<std::size_t>(size));
}

std::int64_t Statement::columnInt64(int column) const { return sqlite3_column_int64(statement_, column); }

double Statement::columnDouble(int column) const { return sqlite3_column_double(statement_, column); }

bool Statement::columnIsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

StatementCache::Lease::Lease(StatementCache* cache, Statement* statement, bool* inUse,
                             std::unique_ptr<Statement> own) noexcept
    : cache_(cache), statement_(statement), inUse_(inUse), own_(std::move(own)) {}

StatementCache::Lease::Lease(Lease&& other) noexcept
    : cache_(other.cache_), statement_(other.statement_), inUse_(other.inUse_), own_(std::move(other.own_)) {
    other.cache_ = nullptr;
    other.statement_ = nullptr;
    other.inUse_ = nullptr;
}

StatementCache::Lease::~Lease() {
    if (statement_ == nullptr || own_ != nullptr) return;
    sqlite3_reset(statement_->handle());
    sqlite3_clear_bindings(statement_->handle());
    const std::lock_guard lock(cache_->mutex_);
    *inUse_ = false;
}

StatementCache::Lease StatementCache::lease(const std::string& sql) {
    {
        const std::lock_guard lock(mutex_);
        Entry& entry = entries_[sql];
        if (!entry.inUse) {
            if (entry.statement == nullptr) {
                try {
                    entry.statement = std::make_unique<Statement>(connection_, sql);
                } catch (...) {
                    entries_.erase(sql);
                    throw;
                }
            }
            entry.inUse = true;
            return Lease(this, entry.statement.get(), &entry.inUse, nullptr);
        }
    }
    auto own = std::make_unique<Statement>(connection_, sql);
    Statement* statement = own.get();
    return Lease(this, statement, nullptr, std::move(own));
}

void exec(sqlite3* connection, const std::string& sql) {
    Statement statement(connection, sql);
    while (statement.step()) {
    }
}

void execWithText(sqlite3* connection, const std::string& sql, const std::vector<std::string>& texts) {
    Statement statement(connection, sql);
    bindTexts(statement, texts);
    statement.stepDone();
}

std::vector<std::string> queryTextRows(sqlite3* connection, const std::string& sql,
                                       const std::vector<std::string>& texts, int columnCount) {
    Statement statement(connection, sql);
    bindTexts(statement, texts);
    std::vector<std::string> rows;
    while (statement.step()) {
        for (int column = 0; column < columnCount; ++column) {
            rows.push_back(statement.columnText(column));
        }
    }
    return rows;
}

namespace {

// Savepoint guards open per connection.
std::mutex savepointMutex;
std::unordered_map<sqlite3*, int> savepointDepths;

bool enterSavepoint(sqlite3* connection) {
    const std::lock_guard lock(savepointMutex);
    return ++savepointDepths[connection] == 1;
}

void leaveSavepoint(sqlite3* connection) noexcept {
    const std::lock_guard lock(savepointMutex);
    const auto found = savepointDepths.find(connection);
    if (found != savepointDepths.end() && --found->second <= 0) savepointDepths.erase(found);
}

void execQuietly(sqlite3* connection, const char* sql) noexcept {
    try {
        exec(connection, sql);
    } catch (...) {
    }
}

}  // namespace

Savepoint::Savepoint(sqlite3* connection) : connection_(connection), outermost_(enterSavepoint(connection)) {}

Savepoint::~Savepoint() {
    if (committed_) return;
    // A failed roll-back cannot be reported from here; the transaction then
    // stays open and ends with the connection.
    if (outermost_) {
        execQuietly(connection_, "ROLLBACK");
    } else {
        execQuietly(connection_, "ROLLBACK TO pole_transaction");
        execQuietly(connection_, "RELEASE pole_transaction");
    }
    leaveSavepoint(connection_);
}

void Savepoint::commit() {
    exec(connection_, "RELEASE pole_transaction");
    committed_ = true;
    leaveSavepoint(connection_);
}

ConnectionGuard::~ConnectionGuard() {
    if (connection_ != nullptr) sqlite3_close(connection_);
}

BlobReader::BlobReader(sqlite3* connection, const char* database, const char* table, const char* column,
                       std::int64_t row)
    : connection_(connection) {
    if (sqlite3_blob_open(connection, database, table, column, row, 0, &blob_) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(connection);
        sqlite3_blob_close(blob_);
        throw std::runtime_error(message);
    }
    size_ = static_cast<std::size_t>(sqlite3_blob_bytes(blob_));
}

BlobReader::~BlobReader() { sqlite3_blob_close(blob_); }

void BlobReader::read(std::size_t offset, void* buffer, std::size_t count) {
    if (sqlite3_blob_read(blob_, buffer, static_cast<int>(count), static_cast<int>(offset)) != SQLITE_OK) {
        throwConnectionError(connection_);
    }
}

void copyDatabase(sqlite3* destination, sqlite3* source, const Progress& progress) {
    copyDatabaseWithin(destination, source, std::chrono::milliseconds(29'999), progress);
}

void copyDatabaseWithin(sqlite3* destination, sqlite3* source, std::chrono::milliseconds patience,
                        const Progress& progress) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (backup == nullptr) throwConnectionError(destination);

    using Clock = std::chrono::steady_clock;
    auto lastProgress = Clock::now();
    bool completed = false;
    for (;;) {
        const int rc = sqlite3_backup_step(backup, 256);
        // Only a copy still under way reports: once a step answers DONE the
        // destination holds the copy, and nothing may fail it any more.
        if (rc == SQLITE_OK) {
            if (progress) {
                const auto total = static_cast<std::size_t>(sqlite3_backup_pagecount(backup));
                const auto left = static_cast<std::size_t>(sqlite3_backup_remaining(backup));
                try {
                    progress(total - std::min(left, total), total);
                } catch (...) {
                    sqlite3_backup_finish(backup);
                    throw;
                }
            }
        }
        if (rc == SQLITE_OK) {
            lastProgress = Clock::now();
            continue;
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (Clock::now() - lastProgress > patience) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            continue;
        }
        completed = rc == SQLITE_DONE;
        break;
    }
    const int finished = sqlite3_backup_finish(backup);
    if (!completed || finished != SQLITE_OK) {
        // Whichever side failed says why: most often the disk of the copy.
        const std::string sentence = "Database copy could not finish; existing records were retained.";
        const std::string copied = withSystemReason(sentence, destination);
        throw std::runtime_error(copied != sentence ? copied : withSystemReason(sentence, source));
    }
}

}  // namespace pole
