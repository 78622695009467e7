#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace pole::test {

// A connection of the test's own, straight on the SQLite C API, so that the
// checks do not depend on the code under test.
class RawConnection {
public:
    explicit RawConnection(const std::filesystem::path& path);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    sqlite3* get() const noexcept { return connection_; }
    // Runs a script of any number of statements; throws on failure.
    void run(std::string_view script) const;
    // Every row of a query, columns joined by "|", rows by "\n"; NULL reads "NULL".
    std::string query(const std::string& sql) const;

private:
    sqlite3* connection_ = nullptr;
};

// Builds a database from a script under tests/Records/fixtures and leaves it
// in write-ahead-log mode, as every earlier version of the program kept it.
void buildFixture(const std::filesystem::path& database, std::string_view fixture,
                  std::string_view extraSql = {});

// Output of the sqlite3 command-line shell run on the file with the argument.
std::string sqliteShell(const std::filesystem::path& database, const std::string& argument);

// Names of the files directly inside a folder, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// The snapshots the database keeps beside its file before a migration step
// ("<stem>.pre-<step>-{GUID}.sqlite3"), in the folder's order.
std::vector<std::filesystem::path> snapshotFiles(const std::filesystem::path& folder);

// Permission bits of a file or folder.
unsigned permissionBits(const std::filesystem::path& path);

}  // namespace pole::test
