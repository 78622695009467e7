#include "SqliteTestSupport.h"

#include "support/TempDir.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace pole::test {

RawConnection::RawConnection(const fs::path& path) {
    if (sqlite3_open(path.c_str(), &connection_) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(connection_);
        sqlite3_close(connection_);
        throw std::runtime_error("test open failed: " + message);
    }
}

RawConnection::~RawConnection() { sqlite3_close(connection_); }

void RawConnection::run(std::string_view script) const {
    char* error = nullptr;
    const std::string text(script);
    if (sqlite3_exec(connection_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("test script failed: " + message);
    }
}

std::string RawConnection::query(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error("test query failed: " + std::string(sqlite3_errmsg(connection_)));
    }
    std::string out;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!out.empty()) out += '\n';
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (column > 0) out += '|';
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            out += text != nullptr ? std::string(text, sqlite3_column_bytes(statement, column))
                                   : std::string("NULL");
        }
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw std::runtime_error("test query failed: " + sql);
    return out;
}

void buildFixture(const fs::path& database, std::string_view fixture, std::string_view extraSql) {
    const std::string script = readFile(testDataPath("Records/fixtures/" + std::string(fixture)));
    RawConnection connection(database);
    connection.run(script);
    if (!extraSql.empty()) connection.run(extraSql);
    connection.run("PRAGMA journal_mode=WAL");
}

std::string sqliteShell(const fs::path& database, const std::string& argument) {
    // Test paths come from mkdtemp and hold no quote.
    const std::string command = "sqlite3 '" + database.string() + "' '" + argument + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run sqlite3");
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("sqlite3 failed: " + command);
    }
    return out;
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<fs::path> snapshotFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".pre-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

unsigned permissionBits(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
    return info.st_mode & 07777;
}

}  // namespace pole::test
