// Restore's media extraction from a backup made elsewhere: whatever paths and
// bytes its assets and records hold, a restore either fails with a sentence
// and leaves the live records and media as they were, or every media path of
// every record names a file of the one new restored folder holding the right
// bytes, and nothing outside the data folder is written.
// Input: lines of "|"-separated values:
//   a|path|bytes                                     an asset
//   r|drawing_path|photo1|photo2|photo3|drawing      a record (drawing bytes; "-" for none)
// A path that a record names and no asset holds gets an asset of its own,
// so that most inputs pass the backup's checks.
#include "Core/Text.h"
#include "FuzzSupport.h"
#include "Records/Backup.h"
#include "Records/Database.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Place {
    fs::path root;
    fs::path data;
    fs::path templateBackup;
    std::unique_ptr<pole::Database> live;
};

Place& place() {
    static Place made = [] {
        Place p;
        p.root = pole::fuzz::scratchPath("restore");
        p.data = p.root / "data";
        fs::create_directories(p.data / "media");
        std::ofstream(p.root / "outside.jpg") << "outside";
        p.live = std::make_unique<pole::Database>(p.data / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time",
                                                  false);
        p.templateBackup = p.root / "template.veskbackup";
        p.live->backup(p.templateBackup, 17);
        return p;
    }();
    return made;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Record {
    std::string drawingPath, photos[3];
    bool hasDrawing = false;
    std::string drawing;
};

void run(sqlite3* db, const char* sql, const std::vector<std::string>& texts, const std::string* blob = nullptr) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) std::abort();
    int index = 1;
    for (const std::string& text : texts) {
        sqlite3_bind_text64(statement, index++, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (blob != nullptr) sqlite3_bind_blob64(statement, index, blob->data(), blob->size(), SQLITE_TRANSIENT);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

// Every entry below the folder, as relative paths.
std::set<std::string> entriesBelow(const fs::path& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries.insert(entry.path().lexically_relative(folder).string());
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    Place& p = place();
    std::map<std::string, std::string> assets;
    std::vector<Record> records;
    for (const std::string& line : splitFields(fuzz::inputText(data, size), '\n')) {
        std::vector<std::string> parts = splitFields(line, '|');
        parts.resize(std::max<std::size_t>(parts.size(), 6));
        if (parts[0] == "a") {
            assets.emplace(parts[1], parts[2]);
        } else if (parts[0] == "r" && records.size() < 20) {
            Record record{parts[1], {parts[2], parts[3], parts[4]}, parts[5] != "-", parts[5]};
            records.push_back(record);
        }
    }
    for (const Record& record : records) {
        for (const std::string& photo : record.photos) {
            if (!photo.empty()) assets.emplace(photo, "auto " + photo);
        }
        if (!record.drawingPath.empty() && !record.hasDrawing) assets.emplace(record.drawingPath, "auto drawing");
    }

    const fs::path backup = p.root / "in.veskbackup";
    fs::copy_file(p.templateBackup, backup, fs::copy_options::overwrite_existing);
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(backup.c_str(), &db) != SQLITE_OK) std::abort();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& [path, bytes] : assets) {
            run(db, "INSERT OR IGNORE INTO vesk_backup_assets(path,data) VALUES(?,?)", {path}, &bytes);
        }
        int n = 0;
        for (const Record& record : records) {
            const std::string uuid =
                "{0A000000-0000-4000-8000-" + std::string(10, '0') + std::to_string(10 + n++) + "}";
            run(db,
                "INSERT INTO inspections(uuid,created_local,customer,drawing_path,photo1,photo2,photo3,drawing_data) "
                "VALUES(?,'2024-01-01T00:00:00.000','C',?,?,?,?,?)",
                {uuid, record.drawingPath, record.photos[0], record.photos[1], record.photos[2]},
                record.hasDrawing ? &record.drawing : nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    const std::set<std::string> before = entriesBelow(p.data / "media");
    try {
        p.live->restore(backup, p.data);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
        FUZZ_CHECK(entriesBelow(p.data / "media") == before);
        return 0;
    }

    // One restored folder, and every path names one of its files.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(p.data / "media")) folders.push_back(entry.path());
    FUZZ_CHECK(folders.size() == 1);
    const fs::path restored = folders.front();
    FUZZ_CHECK(restored.filename().string().rfind("restored-", 0) == 0);
    sqlite3* live = nullptr;
    if (sqlite3_open((p.data / "inspections.sqlite3").c_str(), &live) != SQLITE_OK) std::abort();
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(live, "SELECT drawing_path,photo1,photo2,photo3,drawing_data FROM inspections ORDER BY id", -1,
                       &rows, nullptr);
    for (std::size_t index = 0; sqlite3_step(rows) == SQLITE_ROW; ++index) {
        FUZZ_CHECK(index < records.size());
        for (int column = 0; column < 4; ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, column));
            if (text == nullptr || *text == '\0') continue;
            const fs::path file(text);
            FUZZ_CHECK(file.parent_path() == restored);
            FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(file)));
            if (column == 0 && sqlite3_column_type(rows, 4) == SQLITE_BLOB) {
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(rows, 4));
                FUZZ_CHECK(contents(file) ==
                           std::string(blob, static_cast<std::size_t>(sqlite3_column_bytes(rows, 4))));
            } else if (column > 0) {
                // A photograph's file holds the asset of the path the record named.
                FUZZ_CHECK(contents(file) == assets.at(records[index].photos[column - 1]));
            }
        }
    }
    sqlite3_finalize(rows);
    sqlite3_close(live);
    for (const std::string& name : entriesBelow(p.root)) {
        FUZZ_CHECK(name == "outside.jpg" || name == "template.veskbackup" || name == "in.veskbackup" ||
                   name.rfind("data", 0) == 0);
    }
    FUZZ_CHECK(contents(p.root / "outside.jpg") == "outside");
    return 0;
}
