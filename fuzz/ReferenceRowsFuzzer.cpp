// The reference rows of a records file (it can come from someone else's
// backup) as the circumference advice, the groundline dimension check and the
// cadastral check read them: whatever the rows hold, each answers a status of
// 0, 1 or 2 with a sentence, and distances are never negative.
// Input: lines of "|"-separated values, the first naming the row:
//   s|category|version|verification                      a reference set
//   c|set|species|class|height|six|top|depth|table|page|source   a circumference row
//   d|set|species|class|height|location|minimum          a dimension row
//   f|id|set|township|tdir|range|rdir|section|side|geometry      a cadastral feature
//   v|feature|sequence|latitude|longitude                a vertex
//   r|species|class|height|original|township|tdir|range|rdir|section|side|lat|lon|tolerance
// Values are bound as text, so the columns' own types decide what is stored.
#include "Core/Text.h"
#include "Devices/CadastralCheck.h"
#include "FuzzSupport.h"
#include "Records/Database.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Store {
    std::unique_ptr<pole::Database> database;
    sqlite3* raw = nullptr;
};

Store& store() {
    static Store made = [] {
        Store s;
        const fs::path folder = pole::fuzz::scratchPath("reference");
        fs::create_directories(folder);
        const fs::path file = folder / "inspections.sqlite3";
        s.database = std::make_unique<pole::Database>(file, "Dana Reyes", "Eastern Standard Time", false);
        if (sqlite3_open(file.c_str(), &s.raw) != SQLITE_OK) std::abort();
        return s;
    }();
    return made;
}

void insert(const char* sql, const std::vector<std::string>& parts, std::size_t count) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(store().raw, sql, -1, &statement, nullptr) == SQLITE_OK) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& value = i + 1 < parts.size() ? parts[i + 1] : std::string();
            sqlite3_bind_text64(statement, static_cast<int>(i + 1), value.data(), value.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
        }
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
}

std::optional<std::int32_t> number(const std::string& text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

double real(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    sqlite3_exec(store().raw,
                 "DELETE FROM cadastral_vertices;DELETE FROM cadastral_features;DELETE FROM pole_dimensions;"
                 "DELETE FROM circumference_references;DELETE FROM reference_sets WHERE id>6;",
                 nullptr, nullptr, nullptr);
    Inspection record;
    double tolerance = 100;
    for (const std::string& line : splitFields(fuzz::inputText(data, size), '\n')) {
        const std::vector<std::string> parts = splitFields(line, '|');
        const std::string& kind = parts[0];
        if (kind == "s") {
            insert("INSERT INTO reference_sets(category,version,provenance,verification) VALUES(?,?,'fuzz',?)", parts,
                   3);
        } else if (kind == "c") {
            insert("INSERT INTO circumference_references VALUES(?,?,?,?,?,?,?,?,?,?)", parts, 10);
        } else if (kind == "d") {
            insert("INSERT INTO pole_dimensions VALUES(?,?,?,?,?,?)", parts, 6);
        } else if (kind == "f") {
            insert(
                "INSERT INTO cadastral_features(id,set_id,township,township_direction,range_number,range_direction,"
                "section,side,geometry_type) VALUES(?,?,?,?,?,?,?,?,?)",
                parts, 9);
        } else if (kind == "v") {
            insert("INSERT INTO cadastral_vertices VALUES(?,?,?,?)", parts, 4);
        } else if (kind == "r" && parts.size() >= 15) {
            record.fields["species"] = parts[1];
            record.fields["class"] = parts[2];
            record.fields["height"] = parts[3];
            record.fields["original"] = parts[4];
            record.header.township = number(parts[5]);
            record.header.townshipDirection = parts[6];
            record.header.rangeNumber = number(parts[7]);
            record.header.rangeDirection = parts[8];
            record.header.section = number(parts[9]);
            record.header.side = parts[10];
            GpsReading fix;
            fix.latitude = real(parts[11]);
            fix.longitude = real(parts[12]);
            record.gps = fix;
            tolerance = real(parts[13]);
        }
    }

    const Database& database = *store().database;
    try {
        for (const ReferenceCheck& check :
             {database.circumferenceReference(record), database.groundlineDimensionCheck(record)}) {
            FUZZ_CHECK(check.status >= 0 && check.status <= 2);
            FUZZ_CHECK(!check.message.empty());
        }
        const CadastralCheckOutcome outcome = checkCadastralLocation(database, record, true, tolerance);
        FUZZ_CHECK(outcome.result.status >= 0 && outcome.result.status <= 2);
        FUZZ_CHECK(!outcome.result.message.empty());
        if (record.gps) {
            for (const CadastralFeature& feature : database.cadastralFeatures()) {
                FUZZ_CHECK(!(distanceToPolyline(feature, record.gps->latitude, record.gps->longitude) < 0));
            }
        }
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
