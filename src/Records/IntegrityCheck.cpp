/*
 * Opens a new read-only connection for each run and publishes it in running_, so that cancel() on
 * another thread can interrupt the query. mutex_ guards running_ and cancelled_ together. Nothing
 * resets cancelled_, so after one cancel() the object starts no further check.
 */
#include "Records/IntegrityCheck.h"

#include "Core/Files.h"
#include "Records/DatabaseSafety.h"
#include "Records/Sql.h"

#include <sqlite3.h>

#include <stdexcept>

namespace pole {

namespace {

constexpr const char* kCancelled = "Integrity check cancelled.";

}  // namespace

std::string IntegrityCheck::run() {
    requireRegularDatabaseFiles(file_, "The database is not a regular file.");
    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
    // sqlite3_open_v2 can hand back a connection even when it fails, so the message is copied
    // before that connection is closed.
    if (sqlite3_open_v2(pathToUtf8(file_).c_str(), &connection, flags, nullptr) != SQLITE_OK) {
        const std::string message = connection != nullptr ? sqlite3_errmsg(connection) : "Cannot allocate database";
        sqlite3_close(connection);
        throw std::runtime_error(message);
    }
    ConnectionGuard guard(connection);
    hardenConnection(connection);
    sqlite3_busy_timeout(connection, 5000);
    {
        const std::lock_guard lock(mutex_);
        if (cancelled_) throw std::runtime_error(kCancelled);
        running_ = connection;
    }
    // Destroyed before guard, so running_ is null again before guard lets go of the connection and
    // cancel() cannot interrupt a stale one.
    struct Clear {
        IntegrityCheck& check;
        ~Clear() {
            const std::lock_guard lock(check.mutex_);
            check.running_ = nullptr;
        }
    } clear{*this};
    try {
        Statement statement(connection, "PRAGMA integrity_check");
        if (!statement.step()) throw std::runtime_error("Integrity check returned no result");
        return statement.columnText(0);
    } catch (const std::runtime_error&) {
        const std::lock_guard lock(mutex_);
        if (cancelled_) throw std::runtime_error(kCancelled);
        throw;
    }
}

void IntegrityCheck::cancel() noexcept {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (running_ != nullptr) sqlite3_interrupt(running_);
}

}  // namespace pole
