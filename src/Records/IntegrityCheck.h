#pragma once

#include <filesystem>
#include <mutex>
#include <string>

struct sqlite3;

namespace pole {

// The integrity check of a records database file on a read-only connection
// of its own, so that it can run on a worker thread while the program's
// connection serves the screens: it reads every page of the file, which
// takes seconds for a device full of photographs. Gives the same text as
// Database::integrityCheck for the committed state of the file.
class IntegrityCheck {
public:
    explicit IntegrityCheck(std::filesystem::path file) : file_(std::move(file)) {}
    IntegrityCheck(const IntegrityCheck&) = delete;
    IntegrityCheck& operator=(const IntegrityCheck&) = delete;

    // The first row of "PRAGMA integrity_check". Throws SQLite's message when
    // the file cannot be opened or checked, "Integrity check returned no
    // result" for no row, and "Integrity check cancelled." after cancel().
    std::string run();

    // Ends a running check soon and keeps a later run from starting; any thread.
    void cancel() noexcept;

private:
    std::filesystem::path file_;
    std::mutex mutex_;
    sqlite3* running_ = nullptr;
    bool cancelled_ = false;
};

}  // namespace pole
