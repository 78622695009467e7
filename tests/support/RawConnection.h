#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace pole::test {

// One row of a query as texts; NULL stays apart from the empty text.
using SqlRow = std::vector<std::optional<std::string>>;

// A connection of the test's own, straight on the SQLite C API, so that what
// a test checks in a database does not depend on the code under test.
class RawConnection {
public:
    enum class Access { ReadWrite, ReadOnly };

    // ReadWrite creates a missing file; ReadOnly opens an existing one.
    explicit RawConnection(const std::filesystem::path& path, Access access = Access::ReadWrite);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    sqlite3* get() const noexcept { return connection_; }

    // Runs a script of any number of statements; throws on failure.
    void run(std::string_view script) const;
    // Every row of a query, each column as text or NULL.
    std::vector<SqlRow> rows(const std::string& sql) const;
    // Every row of a query, columns joined by "|", rows by "\n"; NULL reads "NULL".
    std::string query(const std::string& sql) const;
    // The value of a query that answers one row; throws when it answers none or more.
    std::optional<std::string> value(const std::string& sql) const;
    // The value of a query that answers one row, as an integer.
    long long number(const std::string& sql) const;

private:
    sqlite3* connection_ = nullptr;
};

}  // namespace pole::test
