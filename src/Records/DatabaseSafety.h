#pragma once

// Guards for opening database files that may be hostile: the live records
// file of a data folder someone else prepared, a backup chosen in a picker.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>

struct sqlite3;

namespace pole {

// Applies what every connection of the program runs under: SQLite's defensive
// flag (no writable schema, no deliberate corruption) and trusted_schema off
// (functions and virtual tables named in a file's schema may do nothing that
// reaches outside the file). Throws SQLite's message.
void hardenConnection(sqlite3* connection);

// Whether the file's schema holds an object of a kind this program never
// creates and whose code would run inside the program's own statements: a
// trigger, a view or a virtual table. Reads only sqlite_master.
bool hasForeignSchemaObjects(sqlite3* connection);

// Throws the text when a database file or one of its side files ("-journal",
// "-wal", "-shm") exists but is no regular file: SQLite would wait on a FIFO
// for good. Missing files pass.
void requireRegularDatabaseFiles(const std::filesystem::path& file, const char* text);

// Whether the main file of an open connection is whole by its header: the
// magic text and a page size SQLite writes, and a size of the header's page
// count times its page size where that count holds (non-zero, and written by
// the change that wrote the header's version-valid-for number), otherwise a
// whole number of pages. SQLite reads a page cut short as zeros, so a file
// that lost the end of its last page reads without a word and its integrity
// check passes. The header and the size are read through the connection's own
// open file: the bytes checked are the ones SQLite reads, whatever the file's
// name has come to mean since it was opened. False when they cannot be read.
bool holdsWholeDatabaseFile(sqlite3* connection);

// The work (SQLite virtual-machine steps) that the statements on a file of
// this size may take: far more than any query of the program needs on a
// sound file of that size, and a fraction of a second's worth on a small one.
// The size counts the file and its write-ahead log.
std::uint64_t workAllowance(const std::filesystem::path& file);

// Bounds the work of every statement on the connection while it lives: a
// progress handler counts the steps and interrupts the statement that passes
// the allowance, which then fails (SQLite's "interrupted"). Only one limit
// may be in force on a connection at a time.
class WorkLimit {
public:
    WorkLimit(sqlite3* connection, std::uint64_t steps) noexcept;
    ~WorkLimit();
    WorkLimit(const WorkLimit&) = delete;
    WorkLimit& operator=(const WorkLimit&) = delete;

    // Whether a statement was interrupted for passing the allowance.
    bool exhausted() const noexcept { return exhausted_; }

private:
    static int onProgress(void* limit) noexcept;

    sqlite3* connection_;
    std::uint64_t calls_;  // progress calls left
    bool exhausted_ = false;
};

// Runs the work under a limit of the given steps; a failure caused by the limit
// is thrown as std::runtime_error with the text, any other as it is.
template <typename Work>
auto withinWorkLimit(sqlite3* connection, std::uint64_t steps, const char* text, Work&& work) {
    WorkLimit limit(connection, steps);
    try {
        return work();
    } catch (const std::exception&) {
        if (limit.exhausted()) throw std::runtime_error(text);
        throw;
    }
}

}  // namespace pole
