#pragma once

#include "support/RawConnection.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole::test {

// Builds a database from a script under tests/Records/fixtures and leaves it
// in write-ahead-log mode, as every earlier version of the program kept it.
void buildFixture(const std::filesystem::path& database, std::string_view fixture, std::string_view extraSql = {});

// Output of the sqlite3 command-line shell run on the file with the argument.
std::string sqliteShell(const std::filesystem::path& database, const std::string& argument);

// The snapshots the database keeps beside its file before a migration step
// ("<stem>.pre-<step>-{GUID}.sqlite3"), in the folder's order.
std::vector<std::filesystem::path> snapshotFiles(const std::filesystem::path& folder);

}  // namespace pole::test
