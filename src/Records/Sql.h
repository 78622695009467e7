#pragma once

#include "Core/Progress.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;

namespace pole {

// The one road from the records code to SQLite. Every failure is thrown as
// std::runtime_error carrying sqlite3_errmsg of the connection at the moment of
// the failure, followed by the system's reason where there is one
// (withSystemReason); the only text of this layer's own is "Unexpected
// database row".

// The sentence followed by the system's reason for the connection's last
// failure, when SQLite gives one: "No space left on device" for a full disk,
// the error of the failed open, read or write ("unable to open database file.
// Reason: Permission denied.").
std::string withSystemReason(std::string sentence, sqlite3* connection);

// A prepared statement that is finalized on every path. Only the first
// statement of the SQL text is compiled; whatever follows it is ignored.
// A failure prefix (a static text), when given, stands before SQLite's
// message in every failure the statement throws, so that a file other than
// the records names itself ("GeoPackage: disk I/O error").
class Statement {
public:
    Statement(sqlite3* connection, const std::string& sql, const char* failurePrefix = nullptr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True when a row is ready, false when the statement has finished.
    bool step();
    // One step that must finish the statement; a row throws.
    void stepDone();
    // Makes the statement ready to run again with no parameters bound.
    void reset();

    // Parameters are numbered from 1. Texts and blobs are copied by SQLite.
    void bindText(int index, std::string_view text);
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindBlob(int index, const void* data, std::size_t size);
    void bindNull(int index);

    // Column readers for the row at hand; columns are numbered from 0.
    // A NULL text reads as "", NULL bytes as an empty vector.
    std::vector<std::uint8_t> columnBytes(int column) const;
    std::string columnText(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    bool columnIsNull(int column) const;

    sqlite3_stmt* handle() const noexcept { return statement_; }

private:
    [[noreturn]] void fail() const;

    sqlite3* connection_;
    const char* failurePrefix_;
    sqlite3_stmt* statement_ = nullptr;
};

// Statements of one connection kept prepared for the life of the connection,
// so that a path run again and again compiles its SQL once. A lease hands out
// the statement of a text, reset and with no parameters bound, and resets it
// again when it ends, so that no finished query keeps a read transaction
// open. A text that is leased already (used again while in use, or from
// another thread) gets a statement of its own for that lease.
class StatementCache {
public:
    explicit StatementCache(sqlite3* connection) noexcept : connection_(connection) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        Statement& operator*() const noexcept { return *statement_; }
        Statement* operator->() const noexcept { return statement_; }

    private:
        friend class StatementCache;
        Lease(StatementCache* cache, Statement* statement, bool* inUse, std::unique_ptr<Statement> own) noexcept;

        StatementCache* cache_;
        Statement* statement_;
        bool* inUse_;                     // the cached entry's flag, or null for an own statement
        std::unique_ptr<Statement> own_;  // a statement prepared for this lease only
    };

    Lease lease(const std::string& sql);

private:
    struct Entry {
        std::unique_ptr<Statement> statement;
        bool inUse = false;
    };

    sqlite3* connection_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

// Runs one statement to its end, discarding any rows it answers with (so a
// "PRAGMA journal_mode=WAL" runs here as well as DDL and DML).
void exec(sqlite3* connection, const std::string& sql);

// Runs one statement once with every parameter bound as text (element i to
// parameter i + 1). A row coming back throws "Unexpected database row".
void execWithText(sqlite3* connection, const std::string& sql, const std::vector<std::string>& texts);

// Runs one query with its parameters bound as texts and returns the first
// columnCount columns of every row, row after row, as text (NULL as "").
std::vector<std::string> queryTextRows(sqlite3* connection, const std::string& sql,
                                       const std::vector<std::string>& texts, int columnCount);

// Guards a write. Open it with exec(connection, "SAVEPOINT pole_transaction")
// first, then make the guard: unless committed, the destructor rolls the work
// back and releases the savepoint. Savepoints of the one name nest, so a
// committed inner write becomes durable only with the outer one.
//
// The guard counts the savepoints open on each connection. An outermost one
// that is not committed ends its transaction with ROLLBACK: releasing a
// rolled-back savepoint would commit an empty write transaction, which still
// rewrites the file's change counters, and a failed write must leave the file
// exactly as it was.
class Savepoint {
public:
    explicit Savepoint(sqlite3* connection);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void commit();

private:
    sqlite3* connection_;
    bool outermost_;
    bool committed_ = false;
};

// Owns a connection to a second database file and closes it at scope exit.
class ConnectionGuard {
public:
    explicit ConnectionGuard(sqlite3* connection) noexcept : connection_(connection) {}
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    sqlite3* get() const noexcept { return connection_; }

private:
    sqlite3* connection_;
};

// Reads one stored value of one row piece by piece (SQLite's incremental
// blob reading), so that a value of any size passes through a small buffer.
// The row must not change while the reader is open.
class BlobReader {
public:
    BlobReader(sqlite3* connection, const char* database, const char* table, const char* column, std::int64_t row);
    ~BlobReader();
    BlobReader(const BlobReader&) = delete;
    BlobReader& operator=(const BlobReader&) = delete;

    std::size_t size() const noexcept { return size_; }
    // Reads count bytes from offset; offset + count must not pass size().
    void read(std::size_t offset, void* buffer, std::size_t count);

private:
    sqlite3* connection_;
    sqlite3_blob* blob_ = nullptr;
    std::size_t size_ = 0;
};

// Copies the whole "main" database of the source over the destination's
// "main" database through the online backup interface. A source kept busy or
// locked for more than 29,999 ms without progress ends the copy with
// "Database copy could not finish; existing records were retained.". The
// progress counts pages.
void copyDatabase(sqlite3* destination, sqlite3* source, const Progress& progress = {});

}  // namespace pole
