#include "Records/DatabaseSafety.h"

#include "Records/Sql.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {

namespace {

// The progress handler runs once per this many steps.
constexpr int kStepsPerCall = 1000;
// What any file may take, and what each KiB of it adds.
constexpr std::uint64_t kBaseSteps = 100'000'000;
constexpr std::uint64_t kStepsPerKibibyte = 20'000;

void configure(sqlite3* connection, int option, int value) {
    if (sqlite3_db_config(connection, option, value, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(connection));
    }
}

std::uint64_t sizeOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

void hardenConnection(sqlite3* connection) {
    configure(connection, SQLITE_DBCONFIG_DEFENSIVE, 1);
    configure(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
}

bool hasForeignSchemaObjects(sqlite3* connection) {
    Statement statement(connection,
                        "SELECT 1 FROM sqlite_master WHERE type IN ('trigger','view') OR "
                        "(type='table' AND sql LIKE 'CREATE VIRTUAL TABLE%') LIMIT 1");
    return statement.step();
}

void requireRegularDatabaseFiles(const fs::path& file, const char* text) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        struct stat info {};
        const fs::path path(file.native() + suffix);
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw std::runtime_error(text);
    }
}

std::uint64_t workAllowance(const fs::path& file) {
    const std::uint64_t bytes = sizeOf(file) + sizeOf(fs::path(file.native() + "-wal"));
    return kBaseSteps + (bytes / 1024 + 1) * kStepsPerKibibyte;
}

WorkLimit::WorkLimit(sqlite3* connection, std::uint64_t steps) noexcept
    : connection_(connection), calls_(steps / kStepsPerCall + 1) {
    sqlite3_progress_handler(connection_, kStepsPerCall, &WorkLimit::onProgress, this);
}

WorkLimit::~WorkLimit() { sqlite3_progress_handler(connection_, 0, nullptr, nullptr); }

int WorkLimit::onProgress(void* context) noexcept {
    auto* limit = static_cast<WorkLimit*>(context);
    if (limit->calls_ == 0) {
        limit->exhausted_ = true;
        return 1;
    }
    --limit->calls_;
    return 0;
}

}  // namespace pole
