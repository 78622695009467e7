/*
 * Guards a database file before and while statements run on it. The file checks look at its kind
 * through stat and at its wholeness by comparing the header with the size, both read through the
 * connection's own file handle. The connection checks set SQLite options and search the schema for
 * triggers, views and virtual tables. The file's size also gives a budget of virtual-machine
 * steps, which a WorkLimit counts down in SQLite's progress handler until it interrupts the
 * running statement.
 */
#include "Records/DatabaseSafety.h"

#include "Records/Sql.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace pole {

namespace {

// The progress handler runs once per this many steps.
constexpr int kStepsPerCall = 1000;
// What any file may take, and what each KiB of it adds.
constexpr std::uint64_t kBaseSteps = 100'000'000;
constexpr std::uint64_t kStepsPerKibibyte = 20'000;
// The database header at the start of every SQLite file.
constexpr std::size_t kHeaderBytes = 100;

void configure(sqlite3* connection, int option, int value) {
    if (sqlite3_db_config(connection, option, value, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(connection));
    }
}

std::uint64_t sizeOf(const fs::path& file) {
    struct stat info {};
    // A missing file counts as 0 bytes, so a database without a write-ahead log adds nothing for
    // it.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

// Whether a file of this size is whole by its first 100 bytes (see
// holdsWholeDatabaseFile).
bool isWholeDatabaseFile(std::string_view header, std::uint64_t size) {
    constexpr std::string_view kMagic("SQLite format 3\0", 16);
    if (size < kHeaderBytes || header.size() < kHeaderBytes || header.substr(0, kMagic.size()) != kMagic) return false;
    // Header numbers are big-endian: the bytes 0x10 0x00 at offset 16 give 16 * 256 + 0 = 4096.
    // The cast to unsigned char keeps bytes above 0x7F from turning negative.
    const auto number = [&](std::size_t offset, std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(header[offset + i]);
        return value;
    };
    // 1 stands for 65536, which two bytes cannot hold.
    const std::uint32_t stored = number(16, 2);
    const std::uint64_t pageSize = stored == 1 ? 65536 : stored;
    // A power of two shares no bit with the number one below it, so 4096 passes and 5000 does not.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return false;
    const std::uint32_t pages = number(28, 4);
    // SQLite trusts the count only when the change counter and the
    // version-valid-for number agree; otherwise it counts the file's pages.
    const bool countHolds = pages != 0 && number(24, 4) == number(92, 4);
    // With 4096-byte pages and a count of 3 that holds, only a file of exactly 12288 bytes is
    // whole.
    return countHolds ? size == pageSize * pages : size % pageSize == 0;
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

bool holdsWholeDatabaseFile(sqlite3* connection) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr) {
        return false;
    }
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < static_cast<sqlite3_int64>(kHeaderBytes)) {
        return false;
    }
    std::array<char, kHeaderBytes> header{};
    if (file->pMethods->xRead(file, header.data(), static_cast<int>(header.size()), 0) != SQLITE_OK) return false;
    return isWholeDatabaseFile(std::string_view(header.data(), header.size()), static_cast<std::uint64_t>(size));
}

std::uint64_t workAllowance(const fs::path& file) {
    const std::uint64_t bytes = sizeOf(file) + sizeOf(fs::path(file.native() + "-wal"));
    // A file of 10 MiB without a log gets 100,000,000 + 10,241 * 20,000 = 304,820,000 steps.
    return kBaseSteps + (bytes / 1024 + 1) * kStepsPerKibibyte;
}

WorkLimit::WorkLimit(sqlite3* connection, std::uint64_t steps) noexcept
    : connection_(connection), calls_(steps / kStepsPerCall + 1) {
    // SQLite keeps the pointer to this object, so the destructor must take the handler off again.
    sqlite3_progress_handler(connection_, kStepsPerCall, &WorkLimit::onProgress, this);
}

WorkLimit::~WorkLimit() { sqlite3_progress_handler(connection_, 0, nullptr, nullptr); }

int WorkLimit::onProgress(void* context) noexcept {
    auto* limit = static_cast<WorkLimit*>(context);
    // The count stays at 0 once spent, so later statements that reach the handler are interrupted
    // too.
    if (limit->calls_ == 0) {
        limit->exhausted_ = true;
        return 1;
    }
    --limit->calls_;
    return 0;
}

}  // namespace pole
