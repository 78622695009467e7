#include "SqliteTestSupport.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::test {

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

std::vector<fs::path> snapshotFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".pre-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

}  // namespace pole::test
