#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct sqlite3;

namespace pole::test {

// How much work the statements of a connection that name a table did while
// this lives: the steps SQLite's machine took for them, counted as each run
// of a statement ends, on whatever thread it ran. Reading a page of a table
// takes a few steps a row read; reading the whole table takes at least one a
// row, so the count tells the two apart whatever the machine's speed.
// Replaces any other trace of the connection while it lives.
class StatementSteps {
public:
    StatementSteps(sqlite3* connection, std::string table);
    ~StatementSteps();
    StatementSteps(const StatementSteps&) = delete;
    StatementSteps& operator=(const StatementSteps&) = delete;

    std::int64_t total() const;

private:
    static int ended(unsigned type, void* self, void* statement, void* elapsed);

    sqlite3* connection_;
    std::string table_;
    mutable std::mutex mutex_;
    std::int64_t total_ = 0;
};

}  // namespace pole::test
