// Stored rows turned into records (a records file can come from someone else):
// whatever values the columns of an inspections row hold, the record reads,
// lists, places and checks without fault, failures are std::runtime_error with
// a sentence, and a record that was read saves back and reads again the same.
// Input: lines "<column>=<type><value>", the type one of i (integer), r (real),
// t (text), x (the rest as a blob) and n (NULL); unknown columns are ignored.
#include "Core/FieldRules.h"
#include "Core/Text.h"
#include "FuzzSupport.h"
#include "Records/Database.h"

#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Store {
    std::unique_ptr<pole::Database> database;
    sqlite3* raw = nullptr;
    std::set<std::string> columns;
};

Store& store() {
    static Store made = [] {
        Store s;
        const fs::path folder = pole::fuzz::scratchPath("records");
        fs::create_directories(folder);
        const fs::path file = folder / "inspections.sqlite3";
        s.database = std::make_unique<pole::Database>(file, "Dana Reyes", "Eastern Standard Time", false);
        if (sqlite3_open(file.c_str(), &s.raw) != SQLITE_OK) std::abort();
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(s.raw, "SELECT name FROM pragma_table_info('inspections')", -1, &info, nullptr);
        while (sqlite3_step(info) == SQLITE_ROW) {
            s.columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
        }
        sqlite3_finalize(info);
        return s;
    }();
    return made;
}

struct Value {
    std::string column;
    char type;
    std::string text;
};

// Binds one typed value; false when the type is unknown.
bool bind(sqlite3_stmt* statement, int index, const Value& value) {
    switch (value.type) {
        case 'i':
            return sqlite3_bind_int64(statement, index, std::strtoll(value.text.c_str(), nullptr, 10)) == SQLITE_OK;
        case 'r':
            return sqlite3_bind_double(statement, index, std::strtod(value.text.c_str(), nullptr)) == SQLITE_OK;
        case 't':
            return sqlite3_bind_text64(statement, index, value.text.data(), value.text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8) == SQLITE_OK;
        case 'x':
            return sqlite3_bind_blob64(statement, index, value.text.data(), value.text.size(), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        case 'n':
            return sqlite3_bind_null(statement, index) == SQLITE_OK;
        default:
            return false;
    }
}

// Replaces the table's rows with the one the input describes (the first
// value of a column counts; uuid, created_local and customer have defaults);
// its id, or 0 when the table refused the row.
std::int64_t storeRow(const std::vector<Value>& values) {
    sqlite3* raw = store().raw;
    sqlite3_exec(raw, "DELETE FROM inspections", nullptr, nullptr, nullptr);
    std::vector<Value> row;
    std::set<std::string> seen;
    for (const Value& value : values) {
        if (store().columns.count(value.column) != 0 && seen.insert(value.column).second) row.push_back(value);
    }
    const Value defaults[] = {{"uuid", 't', "{0A000000-0000-4000-8000-000000000001}"},
                              {"created_local", 't', "2024-01-01T00:00:00.000"},
                              {"customer", 't', "C"}};
    for (const Value& value : defaults) {
        if (seen.insert(value.column).second) row.push_back(value);
    }
    std::string names;
    std::string marks;
    for (const Value& value : row) {
        names += (names.empty() ? "" : ",") + value.column;
        marks += marks.empty() ? "?" : ",?";
    }
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(raw, ("INSERT INTO inspections(" + names + ") VALUES(" + marks + ")").c_str(), -1, &insert,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(insert);
        return 0;
    }
    bool bound = true;
    for (std::size_t i = 0; i < row.size(); ++i) bound = bound && bind(insert, static_cast<int>(i + 1), row[i]);
    const bool stored = bound && sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    return stored ? sqlite3_last_insert_rowid(raw) : 0;
}

std::vector<Value> parse(const std::string& input) {
    std::vector<Value> values;
    for (const std::string& line : pole::splitFields(input, '\n')) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals + 1 >= line.size()) continue;
        values.push_back({line.substr(0, equals), line[equals + 1], line.substr(equals + 2)});
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::int64_t id = storeRow(parse(fuzz::inputText(data, size)));
    if (id == 0) return 0;
    Database& database = *store().database;
    try {
        const Inspection record = database.loadInspection(id);
        FUZZ_CHECK(record.id == id);
        FUZZ_CHECK(database.searchInspections("").size() == 1);
        FUZZ_CHECK(database.recordPlace(id).record.has_value());
        database.startupRecord();
        for (std::int32_t slot = 1; slot <= 3; ++slot) {
            if (database.hasPhotoData(id, slot)) database.photo(id, slot);
        }
        (void)validateInspection(record);
        (void)checkEffectiveCircumference(record, 50, 1);
        database.circumferenceReference(record);
        database.groundlineDimensionCheck(record);

        // What was read saves back, and then reads the same again.
        database.savePole(record);
        const Inspection again = database.loadInspection(id);
        database.savePole(again);
        FUZZ_CHECK(database.loadInspection(id).fields == again.fields);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
