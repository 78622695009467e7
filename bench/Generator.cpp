#include "Generator.h"

#include "SampleImages.h"

#include "Configuration/CustomFieldLayout.h"
#include "Core/FieldRules.h"
#include "Core/Files.h"
#include "Core/Guid.h"
#include "Core/HeaderValidation.h"
#include "Records/Database.h"
#include "Records/RecordRows.h"
#include "Records/Schema.h"
#include "Records/Sql.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::bench {

namespace {

constexpr const char* kDatabaseName = "inspections.sqlite3";

template <typename T>
const T& pick(std::mt19937_64& random, const std::vector<T>& items) {
    return items[random() % items.size()];
}

std::string creationTime(std::size_t index) {
    // Twelve inspections a working day, from the first of March 2024 on.
    const std::size_t day = index / 12;
    const std::size_t minute = 7 * 60 + (index % 12) * 37;
    const int month = static_cast<int>(3 + (day / 28) % 10);
    const int year = static_cast<int>(2024 + day / 280);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", year, month, 1 + day % 28, minute / 60, minute % 60,
                       (index * 7) % 60, (index * 131) % 1000);
}

// One INSERT with every column that createInspection, savePole, setPhoto and
// completeInspection write; the parameters follow this column order.
std::string insertStatement() {
    std::vector<std::string> columns{
        "uuid",       "created_local", "status",     "customer",           "inspector",    "weather",
        "map_number", "location",      "township",   "township_direction", "range_number", "range_direction",
        "section",    "side",          "job_number", "pole_number",        "notes"};
    for (const char* key : kInspectionFieldNames) columns.emplace_back(key);
    columns.emplace_back("construction_codes");
    columns.emplace_back("inspection_methods");
    for (const char* column : schema::kGpsColumns) columns.emplace_back(column);
    columns.emplace_back("drawing_data");
    for (int slot = 1; slot <= 3; ++slot) {
        columns.push_back(fmt::format("image_{}_mime", slot));
        columns.push_back(fmt::format("image_{}_data", slot));
    }
    for (const auto& column : customColumns()) columns.push_back(column);
    std::string names;
    std::string marks;
    for (const auto& column : columns) {
        names += (names.empty() ? "" : ",") + column;
        marks += marks.empty() ? "?" : ",?";
    }
    return "INSERT INTO inspections(" + names + ") VALUES(" + marks + ")";
}

struct Media {
    std::array<std::vector<std::uint8_t>, 3> photos;
    std::vector<std::uint8_t> drawing;
};

// Binds one record as the program stores it and steps the INSERT.
std::int64_t insertRecord(sqlite3* connection, Statement& insert, const Inspection& record, const Media* media) {
    sqlite3_reset(insert.handle());
    sqlite3_clear_bindings(insert.handle());
    const bool failed = !validateHeader(record, true).empty() || !validateInspection(record).empty();
    const bool completed = record.status == kStatusCompleted && !failed;
    const bool draft = !completed;
    int n = 1;
    insert.bindText(n++, record.uuid);
    insert.bindText(n++, record.createdLocal);
    insert.bindText(n++, completed ? "Completed" : "Draft");
    bindHeader(insert, n, record.header);
    n += 12;
    insert.bindText(n++, record.poleNumber);
    insert.bindText(n++, record.notes);
    for (const char* key : kInspectionFieldNames) {
        const auto found = record.fields.find(key);
        if (found != record.fields.end() && isStorableField(record, key, draft)) insert.bindText(n, found->second);
        ++n;
    }
    insert.bindText(n++, joinCommaList(record.constructionCodes));
    insert.bindText(n++, joinCommaList(record.inspectionMethods));
    if (record.gps) bindGps(insert, n, *record.gps);
    n += static_cast<int>(schema::kGpsColumns.size());
    if (media != nullptr && !inspectionFieldValue(record, "drawing_path").empty()) {
        insert.bindBlob(n, media->drawing.data(), media->drawing.size());
    }
    ++n;
    for (std::size_t slot = 0; slot < 3; ++slot) {
        if (media != nullptr) {
            insert.bindText(n, "image/jpeg");
            insert.bindBlob(n + 1, media->photos[slot].data(), media->photos[slot].size());
        }
        n += 2;
    }
    for (std::size_t slot = 0; slot < kCustomSlotsPerFamily; ++slot) {
        if (record.extInt[slot]) insert.bindInt64(n + static_cast<int>(slot), *record.extInt[slot]);
        if (record.extFloat[slot]) insert.bindDouble(n + 5 + static_cast<int>(slot), *record.extFloat[slot]);
        if (record.extText[slot]) insert.bindText(n + 10 + static_cast<int>(slot), *record.extText[slot]);
        if (record.extBool[slot]) insert.bindInt64(n + 15 + static_cast<int>(slot), *record.extBool[slot] ? 1 : 0);
    }
    insert.stepDone();
    return sqlite3_last_insert_rowid(connection);
}

Media sampleMedia(std::size_t index) {
    Media media;
    for (int slot = 0; slot < 3; ++slot) media.photos[static_cast<std::size_t>(slot)] = samplePhoto(slot, index);
    media.drawing = sampleDrawing(index);
    return media;
}

void writeFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("Cannot write " + file.string());
    flushFile(file);
}

fs::path drawingFile(const fs::path& mediaFolder, std::size_t index) {
    // The drawing screen's place: media/<record id>/drawing-a.bmp; ids start at 1.
    return mediaFolder / std::to_string(index + 1) / "drawing-a.bmp";
}

struct RawDatabase {
    explicit RawDatabase(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(connection);
            throw std::runtime_error("Cannot open " + file.string());
        }
    }
    ~RawDatabase() { sqlite3_close(connection); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;
    sqlite3* connection = nullptr;
};

// Every column of every row: type and bytes.
std::vector<std::string> tableCells(const fs::path& file) {
    RawDatabase database(file);
    Statement rows(database.connection, "SELECT * FROM inspections ORDER BY id");
    std::vector<std::string> cells;
    while (rows.step()) {
        for (int column = 0; column < sqlite3_column_count(rows.handle()); ++column) {
            const int type = sqlite3_column_type(rows.handle(), column);
            const auto* data = static_cast<const char*>(sqlite3_column_blob(rows.handle(), column));
            const int size = sqlite3_column_bytes(rows.handle(), column);
            cells.push_back(fmt::format("{} {} {}", sqlite3_column_name(rows.handle(), column), type,
                                        data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : ""));
        }
    }
    return cells;
}

}  // namespace

bool carriesMedia(std::size_t index) { return index % 20 == 0; }

std::string samplePoleNumber(std::size_t index) { return fmt::format("DV-{:05}", 10000 + index); }

Inspection sampleRecord(std::size_t index, std::size_t count, const fs::path& mediaFolder) {
    std::mt19937_64 random(0x5EED0000ULL + index);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const auto between = [&](int low, int high) {
        return low + static_cast<int>(random() % static_cast<std::uint64_t>(high - low + 1));
    };

    Inspection record;
    record.uuid = newGuidText();
    record.createdLocal = creationTime(index);
    record.status = (index % 100 == 99 || index + 1 == count) ? kStatusDraft : kStatusCompleted;

    Header& h = record.header;
    const std::size_t job = index / 400;  // a job is a few weeks of poles
    h.customer = job % 3 == 2 ? "Harlow County Public Utility District" : kDefaultCustomer;
    h.inspector = "Jordan Ellery";
    h.weather = pick(random, std::vector<std::string>{"Clear", "Cloudy", "Partly cloudy", "Rain", "Snow", "Windy"});
    h.jobNumber = fmt::format("J24-{:03}", job + 1);
    // An inspector walks one stretch of line a day: the map, section and side
    // of the header stay for the day's poles, so a report page holds a day's work.
    const std::size_t stretch = index / 12;
    h.mapNumber = fmt::format("MAP {}-{:02}", 1100 + job, stretch % 37);
    h.location = pick(random, std::vector<std::string>{"Hwy 95 north of Cambria", "Old Mill Rd", "Quarry Ln feeder 3",
                                                       "Ridge Top substation tap", "Canal St alley", ""});
    h.township = 3 + static_cast<std::int32_t>(job % 9);
    h.townshipDirection = "N";
    h.rangeNumber = 1 + static_cast<std::int32_t>(job % 5);
    h.rangeDirection = job % 2 == 0 ? "W" : "E";
    h.section = 1 + static_cast<std::int32_t>(stretch % 36);
    static const std::vector<std::string> sides{"", "N", "S", "E", "W", "NE", "SW"};
    h.side = sides[stretch % sides.size()];

    record.poleNumber = samplePoleNumber(index);
    static const std::vector<std::string> phrases{
        "Shell rot at groundline on the road side.",  "Woodpecker holes above the cross-arm.",
        "Guy wire slack; reported to the line crew.", "Ground wire broken at the butt; repaired.",
        "Heavy vegetation around the base.",          "Top checked, cap missing.",
        "Pole leaning about five degrees.",           "Access through the east gate; dog on property.",
        "Internal decay found at two bore holes.",    "Treated with rods and wrapped."};
    const int sentences = between(0, 4);
    for (int s = 0; s < sentences; ++s) record.notes += (s == 0 ? "" : " ") + pick(random, phrases);

    auto& f = record.fields;
    f["vintage"] = std::to_string(between(1952, 2015));
    f["estimated"] = chance(20) ? "1" : "0";
    f["species"] = pick(random, std::vector<std::string>{"SP", "DF", "WC", "WL", "LP"});
    f["preservative"] = pick(random, std::vector<std::string>{"C", "P", "CCA", "CUN", "X"});
    f["class"] = std::to_string(between(1, 6));
    f["height"] = std::to_string(5 * between(7, 12));
    const int original = between(32, 60);
    const int decayThis = chance(30) ? between(1, 6) : 0;
    const int decayLast = chance(15) ? between(1, 3) : 0;
    f["original"] = std::to_string(original);
    f["decay_this"] = std::to_string(decayThis);
    f["decay_last"] = std::to_string(decayLast);
    f["effective"] = std::to_string(original - decayThis - decayLast);
    f["effective_basis"] = "manual";
    f["previous_treatment"] = fmt::format("INSP {:02}", between(5, 19));
    f["disposition"] = chance(3) ? "REJECT" : (chance(1) ? "DANGER" : "");
    f["internal_treat"] = decayThis > 0 ? "1" : "0";
    if (decayThis > 0) f["boron_count"] = std::to_string(between(3, 8));
    f["reading1"] = fmt::format("{}.{:02}", between(5, 150), between(0, 99));
    f["clearance"] = fmt::format("{}.{:02}", between(15, 40), between(0, 99));
    f["ground_wire"] = chance(5) ? "1" : "0";
    f["ground_rods"] = std::to_string(between(0, 2));
    f["guy_markers"] = std::to_string(between(0, 3));
    f["transformers"] = chance(25) ? "1" : "0";
    record.constructionCodes = chance(50) ? std::set<std::string>{"A1", "C2"} : std::set<std::string>{"B4"};
    f["construction_order"] = joinCommaList(record.constructionCodes);
    record.inspectionMethods =
        decayThis > 0 ? std::set<std::string>{"Sound & Bore", "Visual"} : std::set<std::string>{"Visual"};
    if (chance(60)) f["EDM"] = std::to_string(between(200, 19000));
    if (record.status == kStatusDraft) {
        f["header_township"] = fmt::format("{}{}", *h.township, h.townshipDirection);
        f["header_range"] = fmt::format("{}{}", *h.rangeNumber, h.rangeDirection);
        f["header_section"] = std::to_string(*h.section);
    }
    if (carriesMedia(index)) {
        f["drawing_strokes"] = sampleDrawingStrokes(index);
        f["drawing_path"] = pathToUtf8(drawingFile(mediaFolder, index));
    }

    GpsReading fix;
    fix.latitude = 43.2 + static_cast<double>(random() % 1'000'000) / 1e6;
    fix.longitude = -116.4 + static_cast<double>(random() % 1'000'000) / 1e6;
    fix.utcTime = record.createdLocal.substr(0, 19) + "Z";
    fix.horizontalAccuracy = 1.5 + static_cast<double>(random() % 300) / 100.0;
    fix.fixQuality = 1;
    fix.satellitesUsed = between(6, 14);
    fix.hdop = 0.6 + static_cast<double>(random() % 150) / 100.0;
    fix.positionSource = 1;
    fix.accuracyMethod = 1;
    if (!chance(3)) record.gps = fix;

    record.extInt[0] = between(0, 12);
    record.extFloat[0] = static_cast<double>(between(0, 4000)) / 100.0;
    record.extText[0] = pick(random, std::vector<std::string>{"crew B", "crew D", "contract"});
    record.extBool[0] = chance(50);
    return record;
}

GeneratedFolder generateDataFolder(const fs::path& root, std::size_t records, const fs::path& settingsSeed,
                                   bool withMedia) {
    if (fs::exists(root)) throw std::runtime_error("Folder exists already: " + root.string());
    GeneratedFolder folder;
    folder.root = root;
    folder.database = root / kDatabaseName;
    folder.records = records;
    const fs::path media = root / "media";
    // The program creates the file, its schema and its pragmas.
    { Database create(folder.database, "Jordan Ellery", "", false); }
    fs::create_directories(media);
    if (!settingsSeed.empty()) fs::copy_file(settingsSeed, root / "settings.xml");

    {
        RawDatabase database(folder.database);
        sqlite3* connection = database.connection;
        // The build itself needs no journal and no flushes; the file returns
        // to write-ahead-log mode and is flushed whole at the end.
        exec(connection, "PRAGMA journal_mode=DELETE");
        exec(connection, "PRAGMA synchronous=OFF");
        exec(connection, "PRAGMA cache_size=-262144");
        exec(connection, "BEGIN");
        Statement insert(connection, insertStatement());
        for (std::size_t index = 0; index < records; ++index) {
            Inspection record = sampleRecord(index, records, media);
            if (!withMedia) {
                record.fields.erase("drawing_path");
                record.fields.erase("drawing_strokes");
            }
            if (!withMedia || !carriesMedia(index)) {
                insertRecord(connection, insert, record, nullptr);
                continue;
            }
            const Media files = sampleMedia(index);
            writeFile(pathFromUtf8(inspectionFieldValue(record, "drawing_path")), files.drawing);
            const std::int64_t id = insertRecord(connection, insert, record, &files);
            if (id != static_cast<std::int64_t>(index + 1)) throw std::runtime_error("Unexpected record id");
            ++folder.recordsWithMedia;
        }
        exec(connection, "COMMIT");
        exec(connection, "PRAGMA journal_mode=WAL");
    }
    flushFile(folder.database);
    return folder;
}

void checkStoredForm(const fs::path& scratch) {
    fs::remove_all(scratch);
    const fs::path byProgram = scratch / "program";
    const fs::path byGenerator = scratch / "generator";
    const fs::path media = byProgram / "media";
    // A record with photographs, a drawing and a GPS fix, a Completed one, and a plain Draft.
    const std::size_t count = 100;
    std::vector<Inspection> samples{sampleRecord(0, count, media), sampleRecord(1, count, media),
                                    sampleRecord(99, count, media)};
    {
        Database database(byProgram / kDatabaseName, "Jordan Ellery", "", false);
        for (Inspection& sample : samples) {
            const Inspection created = database.createInspection(std::nullopt);
            const std::size_t index = static_cast<std::size_t>(&sample - samples.data());
            sample.id = created.id;
            sample.uuid = created.uuid;
            sample.createdLocal = created.createdLocal;
            const std::int32_t status = sample.status;
            sample.status = kStatusDraft;
            if (index == 0) {
                writeFile(pathFromUtf8(inspectionFieldValue(sample, "drawing_path")), sampleMedia(0).drawing);
                for (unsigned slot = 1; slot <= 3; ++slot) {
                    database.setPhoto(sample, slot,
                                      ImageData{"image/jpeg", samplePhoto(static_cast<int>(slot - 1), 0)});
                }
            }
            database.savePole(sample);
            if (status == kStatusCompleted) database.completeInspection(sample);
            sample.status = status;
        }
    }
    { Database create(byGenerator / kDatabaseName, "Jordan Ellery", "", false); }
    {
        RawDatabase database(byGenerator / kDatabaseName);
        Statement insert(database.connection, insertStatement());
        const Media files = sampleMedia(0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            insertRecord(database.connection, insert, samples[i], i == 0 ? &files : nullptr);
        }
    }
    const std::vector<std::string> expected = tableCells(byProgram / kDatabaseName);
    const std::vector<std::string> actual = tableCells(byGenerator / kDatabaseName);
    if (expected.size() != actual.size()) throw std::runtime_error("Generated rows differ from the program's rows");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            throw std::runtime_error("Generated column differs from the program's: " + expected[i].substr(0, 80) +
                                     " / " + actual[i].substr(0, 80));
        }
    }
    fs::remove_all(scratch);
}

}  // namespace pole::bench
