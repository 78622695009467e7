// Moving one inspection record between memory and its row of the inspections table.

#include "Records/Database.h"

#include "Configuration/CustomFieldLayout.h"
#include "Configuration/InspectionTimeZone.h"
#include "Configuration/TimeZones.h"
#include "Core/FieldRules.h"
#include "Core/Guid.h"
#include "Core/MediaFiles.h"
#include "Core/Text.h"
#include "Inspection/HeaderValidation.h"
#include "Records/Schema.h"
#include "Records/Sql.h"
#include "Weather/WeatherCondition.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <stdexcept>

namespace pole {

namespace {

constexpr int kFieldCount = static_cast<int>(kInspectionFieldNames.size());
constexpr int kListParameter = kFieldCount + 1;        // construction_codes; inspection_methods follows
constexpr int kCustomParameter = kFieldCount + 3;      // first of the twenty custom slots
constexpr int kIdParameter = kCustomParameter + 20;    // 64

// The twenty custom columns in slot order: integers, decimals, texts, yes/no.
const std::vector<std::string>& customColumns() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (std::uint64_t family = 0; family < 4; ++family) {
            for (std::uint64_t slot = 0; slot < 5; ++slot) result.push_back(extensionColumnName(family, slot));
        }
        return result;
    }();
    return names;
}

std::string joinCommaList(const std::set<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += ',';
        text += item;
    }
    return text;
}

// Splits a stored list at ",", trims each piece and keeps the non-empty ones as a set.
std::set<std::string> splitCommaList(std::string_view text) {
    std::set<std::string> items;
    for (const auto& piece : splitFields(text, ',')) {
        std::string item = trimWhitespace(piece);
        if (!item.empty()) items.insert(std::move(item));
    }
    return items;
}

void bindOptionalInt(Statement& statement, int index, const std::optional<std::int32_t>& value) {
    if (value) statement.bindInt64(index, *value);
}

void bindOptionalDouble(Statement& statement, int index, const std::optional<double>& value) {
    if (value) statement.bindDouble(index, *value);
}

std::optional<std::int32_t> columnOptionalInt(const Statement& statement, int column) {
    if (statement.columnIsNull(column)) return std::nullopt;
    return static_cast<std::int32_t>(statement.columnInt64(column));
}

std::optional<double> columnOptionalDouble(const Statement& statement, int column) {
    if (statement.columnIsNull(column)) return std::nullopt;
    return statement.columnDouble(column);
}

// Whether the map's value of a key is written to its column.
bool isStorableField(const Inspection& record, const std::string& key, bool draft) {
    if (!isInspectionFieldName(key)) return false;
    if (key == "header_township" || key == "header_range" || key == "header_section") return draft;
    if (key == "boron" || key == "superfume") {
        const auto flag = record.fields.find(key);
        return flag != record.fields.end() && flag->second == "1" &&
               inspectionFieldValue(record, key + "_count").empty();
    }
    return true;
}

void writeFieldColumns(sqlite3* connection, const Inspection& record, bool draft) {
    std::string sql = "UPDATE inspections SET ";
    for (const char* key : kInspectionFieldNames) sql += fmt::format("{}=?,", key);
    sql += "construction_codes=?,inspection_methods=?";
    for (const auto& column : customColumns()) sql += fmt::format(",{}=?", column);
    sql += " WHERE id=?";

    Statement statement(connection, sql);
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string key = kInspectionFieldNames[static_cast<std::size_t>(i)];
        const auto found = record.fields.find(key);
        if (found != record.fields.end() && isStorableField(record, key, draft)) {
            statement.bindText(i + 1, found->second);
        }
    }
    statement.bindText(kListParameter, joinCommaList(record.constructionCodes));
    statement.bindText(kListParameter + 1, joinCommaList(record.inspectionMethods));
    for (int slot = 0; slot < 5; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        if (record.extInt[s]) statement.bindInt64(kCustomParameter + slot, *record.extInt[s]);
        if (record.extFloat[s]) statement.bindDouble(kCustomParameter + 5 + slot, *record.extFloat[s]);
        if (record.extText[s]) statement.bindText(kCustomParameter + 10 + slot, *record.extText[s]);
        if (record.extBool[s]) statement.bindInt64(kCustomParameter + 15 + slot, *record.extBool[s] ? 1 : 0);
    }
    statement.bindInt64(kIdParameter, record.id);
    statement.stepDone();
}

void writeDrawingData(sqlite3* connection, std::int64_t id, const std::vector<std::uint8_t>* bytes) {
    Statement statement(connection, "UPDATE inspections SET drawing_data=? WHERE id=?");
    if (bytes) statement.bindBlob(1, bytes->data(), bytes->size());
    statement.bindInt64(2, id);
    statement.stepDone();
}

// Keeps the bytes of the record's drawing file in the row, so that a backup
// carries the drawing even when the file is gone. Only a file inside the media
// folder is read; any other path counts as a missing file.
void storeDrawingData(sqlite3* connection, const Inspection& record, const std::filesystem::path& mediaFolder) {
    const std::string& path = inspectionFieldValue(record, "drawing_path");
    if (path.empty()) {
        writeDrawingData(connection, record.id, nullptr);
        return;
    }
    {
        Statement current(connection,
                          "SELECT 1 FROM inspections WHERE id=? AND drawing_path=? AND drawing_data IS NOT NULL");
        current.bindInt64(1, record.id);
        current.bindText(2, path);
        if (current.step()) return;
    }
    const auto file = resolveMediaPath(mediaFolder, path);
    if (!file) {
        writeDrawingData(connection, record.id, nullptr);
        return;
    }
    const std::vector<std::uint8_t> bytes = readImageFile(*file);
    writeDrawingData(connection, record.id, &bytes);
}

void writeGpsColumns(sqlite3* connection, std::int64_t id, const GpsReading& fix) {
    Statement statement(connection,
                        "UPDATE inspections SET latitude=?,longitude=?,GPSDateTimeUTC=?,GPSHorizontalAccuracy=?,"
                        "GPSFixQuality=?,GPSSatellitesUsed=?,GPSHDOP=?,GPSPositionSource=?,GPSAccuracyMethod=? "
                        "WHERE id=?");
    statement.bindDouble(1, fix.latitude);
    statement.bindDouble(2, fix.longitude);
    if (!fix.utcTime.empty()) statement.bindText(3, fix.utcTime);
    bindOptionalDouble(statement, 4, fix.horizontalAccuracy);
    bindOptionalInt(statement, 5, fix.fixQuality);
    bindOptionalInt(statement, 6, fix.satellitesUsed);
    bindOptionalDouble(statement, 7, fix.hdop);
    if (fix.positionSource != 0) statement.bindInt64(8, fix.positionSource);
    bindOptionalInt(statement, 9, fix.accuracyMethod);
    statement.bindInt64(10, id);
    statement.stepDone();
}

GpsReading readGpsColumns(const Statement& statement, int first) {
    GpsReading fix;
    fix.latitude = statement.columnDouble(first);
    fix.longitude = statement.columnDouble(first + 1);
    fix.utcTime = statement.columnText(first + 2);
    fix.horizontalAccuracy = columnOptionalDouble(statement, first + 3);
    fix.fixQuality = columnOptionalInt(statement, first + 4);
    fix.satellitesUsed = columnOptionalInt(statement, first + 5);
    fix.hdop = columnOptionalDouble(statement, first + 6);
    fix.positionSource = static_cast<std::int32_t>(statement.columnInt64(first + 7));
    fix.accuracyMethod = columnOptionalInt(statement, first + 8);
    return fix;
}

void readInspectionColumns(sqlite3* connection, Inspection& record) {
    std::string sql = "SELECT ";
    for (const char* key : kInspectionFieldNames) sql += fmt::format("{},", key);
    sql += "construction_codes,inspection_methods";
    for (const char* column : schema::kGpsColumns) sql += fmt::format(",{}", column);
    for (const auto& column : customColumns()) sql += fmt::format(",{}", column);
    sql += " FROM inspections WHERE id=?";

    Statement statement(connection, sql);
    statement.bindInt64(1, record.id);
    if (!statement.step()) throw std::runtime_error("Inspection not found");
    for (int i = 0; i < kFieldCount; ++i) {
        if (!statement.columnIsNull(i)) {
            record.fields[kInspectionFieldNames[static_cast<std::size_t>(i)]] = statement.columnText(i);
        }
    }
    record.constructionCodes = splitCommaList(statement.columnText(kFieldCount));
    record.inspectionMethods = splitCommaList(statement.columnText(kFieldCount + 1));
    const int gps = kFieldCount + 2;
    if (!statement.columnIsNull(gps) && !statement.columnIsNull(gps + 1)) {
        record.gps = readGpsColumns(statement, gps);
    }
    const int custom = gps + static_cast<int>(schema::kGpsColumns.size());
    for (int slot = 0; slot < 5; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        if (!statement.columnIsNull(custom + slot)) record.extInt[s] = statement.columnInt64(custom + slot);
        if (!statement.columnIsNull(custom + 5 + slot)) record.extFloat[s] = statement.columnDouble(custom + 5 + slot);
        if (!statement.columnIsNull(custom + 10 + slot)) record.extText[s] = statement.columnText(custom + 10 + slot);
        if (!statement.columnIsNull(custom + 15 + slot)) record.extBool[s] = statement.columnInt64(custom + 15 + slot) != 0;
    }
}

// The first id a query answers with, if any.
std::optional<std::int64_t> queryId(sqlite3* connection, const std::string& sql,
                                    std::optional<std::int64_t> parameter = std::nullopt) {
    Statement statement(connection, sql);
    if (parameter) statement.bindInt64(1, *parameter);
    if (!statement.step()) return std::nullopt;
    return statement.columnInt64(0);
}

// The current time in the zone, from the UTC reading plus the zone's whole
// minutes: "YYYY-MM-DDTHH:MM:SS.mmm".
std::string localCreationTime(const std::string& timeZone) {
    using namespace std::chrono;
    const auto utc = time_point_cast<milliseconds>(system_clock::now());
    const auto local = utc + minutes(toInspectionTimeZone(timeZone, utc));
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(local - day);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count(), time.subseconds().count());
}

}  // namespace

std::filesystem::path Database::mediaFolder() const { return path().parent_path() / "media"; }

Inspection Database::createInspection(std::optional<std::int64_t> templateId) {
    Inspection record;
    if (!templateId) templateId = queryId(connection_, "SELECT id FROM inspections ORDER BY id DESC LIMIT 1");
    if (templateId) record.header = loadInspection(*templateId).header;

    record.header.inspector = inspector_;
    record.header.weather = weatherCondition(record.header.weather);
    if (weatherText) record.header.weather = weatherText(record.header);
    record.header.location.clear();

    try {
        record.uuid = newGuidText();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create record UUID");
    }
    record.createdLocal = localCreationTime(timeZone_);

    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    execWithText(connection_, "INSERT INTO inspections(uuid,created_local,customer) VALUES(?,?,?)",
                 {record.uuid, record.createdLocal, record.header.customer});
    record.id = sqlite3_last_insert_rowid(connection_);
    saveHeader(record);
    savepoint.commit();
    return record;
}

Inspection Database::loadInspection(std::int64_t id) const {
    Statement statement(connection_,
                        "SELECT id,uuid,created_local,status,customer,inspector,weather,map_number,location,township,"
                        "township_direction,range_number,range_direction,section,side,pole_number,notes,job_number "
                        "FROM inspections WHERE id=?");
    statement.bindInt64(1, id);
    if (!statement.step()) throw std::runtime_error("Inspection not found");
    Inspection record;
    record.id = statement.columnInt64(0);
    record.uuid = statement.columnText(1);
    record.createdLocal = statement.columnText(2);
    record.status = statement.columnText(3) == "Completed" ? kStatusCompleted : kStatusDraft;
    Header& header = record.header;
    header.customer = statement.columnText(4);
    header.inspector = statement.columnText(5);
    header.weather = statement.columnText(6);
    header.mapNumber = statement.columnText(7);
    header.location = statement.columnText(8);
    header.township = columnOptionalInt(statement, 9);
    header.townshipDirection = statement.columnText(10);
    header.rangeNumber = columnOptionalInt(statement, 11);
    header.rangeDirection = statement.columnText(12);
    header.section = columnOptionalInt(statement, 13);
    header.side = statement.columnText(14);
    record.poleNumber = statement.columnText(15);
    record.notes = statement.columnText(16);
    header.jobNumber = statement.columnText(17);
    readInspectionColumns(connection_, record);
    return record;
}

void Database::saveHeader(const Inspection& record) {
    const Header& header = record.header;
    Statement statement(connection_,
                        "UPDATE inspections SET customer=?, inspector=?, weather=?, map_number=?, location=?, "
                        "township=?, township_direction=?, range_number=?, range_direction=?, section=?, side=?, "
                        "job_number=? WHERE id=?");
    statement.bindText(1, header.customer);
    statement.bindText(2, header.inspector);
    statement.bindText(3, header.weather);
    statement.bindText(4, header.mapNumber);
    statement.bindText(5, header.location);
    bindOptionalInt(statement, 6, header.township);
    statement.bindText(7, header.townshipDirection);
    bindOptionalInt(statement, 8, header.rangeNumber);
    statement.bindText(9, header.rangeDirection);
    bindOptionalInt(statement, 10, header.section);
    statement.bindText(11, header.side);
    statement.bindText(12, header.jobNumber);
    statement.bindInt64(13, record.id);
    statement.stepDone();
    if (sqlite3_changes(connection_) != 1) throw std::runtime_error("Record no longer exists");
}

void Database::savePole(const Inspection& record) {
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    saveHeader(record);
    const bool failed = !validateHeader(record, true).empty() || !validateInspection(record).empty();
    {
        Statement statement(connection_,
                            "UPDATE inspections SET pole_number=?,notes=?,"
                            "status=CASE WHEN ? THEN 'Draft' ELSE status END WHERE id=?");
        statement.bindText(1, record.poleNumber);
        statement.bindText(2, record.notes);
        statement.bindInt64(3, failed ? 1 : 0);
        statement.bindInt64(4, record.id);
        statement.stepDone();
    }
    storeDrawingData(connection_, record, mediaFolder());
    writeFieldColumns(connection_, record, record.status == kStatusDraft || failed);
    if (gpsEnabled && record.gps) writeGpsColumns(connection_, record.id, *record.gps);
    savepoint.commit();
}

void Database::completeInspection(const Inspection& record) {
    std::string refusal = validateHeader(record, true);
    for (const auto& message : validateInspection(record)) refusal += message + " ";
    if (!refusal.empty()) throw std::runtime_error(refusal);

    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    savePole(record);
    const std::string id = std::to_string(record.id);
    execWithText(connection_, "UPDATE inspections SET status='Completed' WHERE id=?", {id});
    execWithText(connection_,
                 "UPDATE inspections SET header_township=NULL,header_range=NULL,header_section=NULL WHERE id=?",
                 {id});
    savepoint.commit();
}

bool Database::deleteInspection(std::int64_t id, const std::string& uuid) {
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    {
        Statement match(connection_, "SELECT 1 FROM inspections WHERE id=? AND uuid=?");
        match.bindInt64(1, id);
        match.bindText(2, uuid);
        if (!match.step()) return false;
    }
    Statement remove(connection_, "DELETE FROM inspections WHERE id=?");
    remove.bindInt64(1, id);
    remove.stepDone();
    savepoint.commit();
    return true;
}

std::vector<Inspection> Database::searchInspections(const std::string& text) const {
    std::vector<std::int64_t> ids;
    {
        Statement statement(connection_,
                            "SELECT id FROM inspections WHERE ?='' OR instr(pole_number,?)>0 OR CAST(id AS TEXT)=? "
                            "ORDER BY id DESC");
        for (int i = 1; i <= 3; ++i) statement.bindText(i, text);
        while (statement.step()) ids.push_back(statement.columnInt64(0));
    }
    std::vector<Inspection> records;
    records.reserve(ids.size());
    for (const auto id : ids) records.push_back(loadInspection(id));
    return records;
}

std::optional<Inspection> Database::latestDraft() const {
    const auto id = queryId(connection_, "SELECT id FROM inspections WHERE status='Draft' ORDER BY id DESC LIMIT 1");
    if (!id) return std::nullopt;
    return loadInspection(*id);
}

std::optional<Inspection> Database::previousInspection(std::int64_t id) const {
    const auto previous = queryId(connection_, "SELECT id FROM inspections WHERE id<? ORDER BY id DESC LIMIT 1", id);
    if (!previous) return std::nullopt;
    return loadInspection(*previous);
}

void Database::setLocation(std::int64_t id, const GpsReading& fix) {
    if (!gpsEnabled) throw std::runtime_error("GPS is disabled; coordinates were not changed.");
    if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude) || fix.latitude < -90 || fix.latitude > 90 ||
        fix.longitude < -180 || fix.longitude > 180) {
        throw std::invalid_argument("Invalid longitude or latitude.");
    }
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    if (!queryId(connection_, "SELECT 1 FROM inspections WHERE id=?", id)) {
        throw std::runtime_error("Record no longer exists.");
    }
    writeGpsColumns(connection_, id, fix);
    savepoint.commit();
}

void Database::setInspector(std::string inspector, std::string timeZone) {
    if (!isSupportedTimeZone(timeZone)) throw std::runtime_error("Select a supported US time zone.");
    inspector_ = std::move(inspector);
    timeZone_ = std::move(timeZone);
}

}  // namespace pole
