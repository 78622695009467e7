// Moving one inspection record between memory and its row of the inspections table.

#include "Records/Database.h"

#include "Configuration/CustomFieldLayout.h"
#include "Configuration/InspectionTimeZone.h"
#include "Configuration/TimeZones.h"
#include "Core/Clock.h"
#include "Core/FieldRules.h"
#include "Core/Guid.h"
#include "Core/HeaderValidation.h"
#include "Core/MediaFiles.h"
#include "Core/Text.h"
#include "Core/WeatherCondition.h"
#include "Records/CompletedCount.h"
#include "Records/DatabaseSafety.h"
#include "Records/RecordRows.h"
#include "Records/Schema.h"
#include "Records/Sql.h"

#include <sqlite3.h>

#include <fmt/format.h>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pole {

namespace {

constexpr int kFieldCount = static_cast<int>(kInspectionFieldNames.size());
// Four families of five slots, in the order customColumns lists them.
constexpr int kCustomCount = 20;

// Columns of a loaded record, in this order: identity and header, the 41
// fields, the two lists, the GPS fix and the custom slots. The image and
// drawing columns are not among them: a record is loaded without its bytes.
constexpr int kFirstField = static_cast<int>(schema::kIdentityColumns.size());
constexpr int kFirstList = kFirstField + kFieldCount;
constexpr int kFirstGps = kFirstList + 2;
constexpr int kFirstCustom = kFirstGps + static_cast<int>(schema::kGpsColumns.size());
// Only the number of columns is checked here. Two columns swapped in a list would still compile,
// so recordColumnList and readRecord must change together.
static_assert(kFirstCustom + kCustomCount == kRecordColumnCount);

// Parameters of the one UPDATE of savePole.
constexpr int kIdParameter = 1;
// The numbers run on without overlap. With 41 fields, the header takes 2 to 13, pole number, notes
// and failed flag 14 to 16, the fields 17 to 57, the lists 58 and 59, the custom slots 60 to 79,
// the drawing 80 and the GPS fix 81 to 89. The two optional parts come last, so leaving them out
// moves no other number.
constexpr int kHeaderParameter = 2;                            // twelve header columns
constexpr int kPoleParameter = kHeaderParameter + 12;          // pole_number, notes, the failed flag
constexpr int kFieldParameter = kPoleParameter + 3;            // the 41 fields
constexpr int kListParameter = kFieldParameter + kFieldCount;  // construction_codes, inspection_methods
constexpr int kCustomParameter = kListParameter + 2;           // the twenty custom slots
constexpr int kDrawingParameter = kCustomParameter + kCustomCount;
constexpr int kGpsParameter = kDrawingParameter + 1;  // the nine GPS columns

// SQLite takes a parameter without a binding as NULL, so an absent value clears its column. This
// needs a leased statement that carries no bindings over from its last use.
void bindOptionalInt(Statement& statement, int index, const std::optional<std::int32_t>& value) {
    if (value) statement.bindInt64(index, *value);
}

void bindOptionalDouble(Statement& statement, int index, const std::optional<double>& value) {
    if (value) statement.bindDouble(index, *value);
}

// Keeps a stored 0 apart from NULL, which means that no value was given.
std::optional<std::int32_t> columnOptionalInt(const Statement& statement, int column) {
    if (statement.columnIsNull(column)) return std::nullopt;
    return static_cast<std::int32_t>(statement.columnInt64(column));
}

std::optional<double> columnOptionalDouble(const Statement& statement, int column) {
    if (statement.columnIsNull(column)) return std::nullopt;
    return statement.columnDouble(column);
}

// "SELECT <the columns of a loaded record> FROM inspections " + the rest.
std::string recordQuery(std::string_view rest) {
    return "SELECT " + recordColumnList() + " FROM inspections " + std::string(rest);
}

// Reads nine columns from first on, in the order in which bindGps writes them; the two must change
// together. readRecord calls it only when both coordinates are stored.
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

// recordQuery for the home screen's card: NULL in place of the columns that
// lie behind the photographs and drawing in the row (EDM and the custom
// slots), which the card does not show. Reading them would read through the
// megabytes of a record with media to reach them.
std::string recordSummaryQuery(std::string_view rest) {
    // A column left out still takes its place as NULL, so readRecord finds the others at the same
    // indexes as after recordQuery. A record read this way must not go to savePole, which would
    // write NULL over the stored EDM and custom slots.
    std::string columns = schema::identityColumnList();
    for (const char* key : kInspectionFieldNames) {
        columns += std::string_view(key) == "EDM" ? ",NULL" : fmt::format(",{}", key);
    }
    columns += ",construction_codes,inspection_methods";
    for (const char* column : schema::kGpsColumns) columns += fmt::format(",{}", column);
    for (std::size_t slot = 0; slot < customColumns().size(); ++slot) columns += ",NULL";
    return "SELECT " + columns + " FROM inspections " + std::string(rest);
}

// The first record a recordQuery answers with, if any.
std::optional<Inspection> queryRecord(StatementCache& statements, const std::string& sql,
                                      std::optional<std::int64_t> parameter = std::nullopt) {
    // The statement is stepped once, so where several rows match, the query's ORDER BY decides
    // which one comes back.
    auto statement = statements.lease(sql);
    if (parameter) statement->bindInt64(1, *parameter);
    if (!statement->step()) return std::nullopt;
    return readRecord(*statement);
}

// The one UPDATE of savePole: header, pole number, notes, status, fields,
// lists and custom slots, with the drawing bytes and the GPS fix when given.
const std::string& savePoleStatement(bool withDrawing, bool withGps) {
    // The four texts are built once, on the first call. Bit 0 of the variant adds the drawing
    // column and bit 1 the GPS columns. A column that a text does not name keeps its stored value,
    // which is how a save leaves the drawing or the fix alone.
    static const std::array<std::string, 4> texts = [] {
        std::array<std::string, 4> result;
        for (int variant = 0; variant < 4; ++variant) {
            std::string sql = fmt::format(
                "UPDATE inspections SET customer=?{},inspector=?{},weather=?{},map_number=?{},location=?{},"
                "township=?{},township_direction=?{},range_number=?{},range_direction=?{},section=?{},side=?{},"
                "job_number=?{},pole_number=?{},notes=?{},status=CASE WHEN ?{} THEN 'Draft' ELSE status END",
                kHeaderParameter, kHeaderParameter + 1, kHeaderParameter + 2, kHeaderParameter + 3,
                kHeaderParameter + 4, kHeaderParameter + 5, kHeaderParameter + 6, kHeaderParameter + 7,
                kHeaderParameter + 8, kHeaderParameter + 9, kHeaderParameter + 10, kHeaderParameter + 11,
                kPoleParameter, kPoleParameter + 1, kPoleParameter + 2);
            for (int i = 0; i < kFieldCount; ++i) {
                sql += fmt::format(",{}=?{}", kInspectionFieldNames[static_cast<std::size_t>(i)], kFieldParameter + i);
            }
            sql += fmt::format(",construction_codes=?{},inspection_methods=?{}", kListParameter, kListParameter + 1);
            for (int i = 0; i < kCustomCount; ++i) {
                sql += fmt::format(",{}=?{}", customColumns()[static_cast<std::size_t>(i)], kCustomParameter + i);
            }
            if ((variant & 1) != 0) sql += fmt::format(",drawing_data=?{}", kDrawingParameter);
            if ((variant & 2) != 0) {
                for (std::size_t i = 0; i < schema::kGpsColumns.size(); ++i) {
                    sql += fmt::format(",{}=?{}", schema::kGpsColumns[i], kGpsParameter + static_cast<int>(i));
                }
            }
            sql += fmt::format(" WHERE id=?{}", kIdParameter);
            result[static_cast<std::size_t>(variant)] = std::move(sql);
        }
        return result;
    }();
    // The same bits as in the loop above: drawing and GPS together pick text 1 + 2 = 3.
    return texts[(withDrawing ? 1U : 0U) + (withGps ? 2U : 0U)];
}

// What savePole stores of the record's drawing.
struct DrawingToStore {
    // The drawing's path as this data folder keeps it: one into a copied or
    // moved data folder's media names the same place in this one.
    std::string path;
    // The bytes to store, or nothing when the row keeps the bytes it holds.
    std::optional<std::optional<std::vector<std::uint8_t>>> bytes;
};

// The drawing bytes savePole stores, or nothing when the row already holds
// the bytes of the same drawing (the stored path is the one of the previous
// save, or the same place in a data folder that has moved since). The bytes
// of the record's drawing file are kept in the row so that a backup carries
// the drawing even when the file is gone; only a file inside the media
// folder is read, any other path counts as a missing file (NULL).
// Throws "Record no longer exists" for an unknown id.
DrawingToStore drawingToStore(StatementCache& statements, const Inspection& record,
                              const std::filesystem::path& mediaFolder) {
    const std::string& given = inspectionFieldValue(record, "drawing_path");
    DrawingToStore result{settledMediaPath(mediaFolder, given), std::nullopt};
    {
        // typeof() reads only the column's type from the row's header; "IS NOT
        // NULL" would read the stored drawing to its end first.
        auto current = statements.lease(
            "SELECT (drawing_path=?1 OR drawing_path=?2) AND typeof(drawing_data)<>'null' FROM inspections "
            "WHERE id=?3");
        // The row may hold the path as the record gives it or as this data folder settles it, so
        // both forms count as the same drawing.
        current->bindText(1, given);
        current->bindText(2, result.path);
        current->bindInt64(3, record.id);
        if (!current->step()) throw std::runtime_error("Record no longer exists");
        // An empty path does not leave here, because bytes stored for an earlier drawing must then
        // be cleared.
        if (!given.empty() && current->columnInt64(0) != 0) return result;
    }
    // From here on the column is written. The outer optional is now set and the inner one empty,
    // which savePole stores as NULL; only a file that was read fills the inner one.
    result.bytes.emplace();
    if (given.empty()) return result;
    // A path that leads to no file in the media folder leaves NULL. When readImageFile throws, the
    // save ends before its UPDATE has run.
    if (const auto file = resolveMediaPath(mediaFolder, given)) *result.bytes = readImageFile(*file);
    return result;
}

// The first id a query answers with, if any.
std::optional<std::int64_t> queryId(StatementCache& statements, const std::string& sql,
                                    std::optional<std::int64_t> parameter = std::nullopt) {
    auto statement = statements.lease(sql);
    if (parameter) statement->bindInt64(1, *parameter);
    if (!statement->step()) return std::nullopt;
    return statement->columnInt64(0);
}

// Whether the stored record is Completed; false for a missing one.
bool storedAsCompleted(StatementCache& statements, std::int64_t id) {
    return queryId(statements, "SELECT status='Completed' FROM inspections WHERE id=?", id).value_or(0) != 0;
}

// The current time in the zone, from the UTC reading plus the zone's whole
// minutes: "YYYY-MM-DDTHH:MM:SS.mmm".
std::string localCreationTime(const std::string& timeZone) {
    using namespace std::chrono;
    const auto utc = time_point_cast<milliseconds>(currentTime());
    // The offset is asked for this very moment, because it changes with daylight saving time.
    const auto local = utc + minutes(toInspectionTimeZone(timeZone, utc));
    // Date and time of day are both taken from the shifted time: 02:30 UTC with an offset of -300
    // minutes gives 21:30 on the day before.
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(local - day);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count(), time.subseconds().count());
}

}  // namespace

// Binds twelve parameters from first on, in the column order shared by the UPDATEs of saveHeader
// and savePole. Empty texts are stored as empty texts, while an absent township, range or section
// is left unbound and becomes NULL.
void bindHeader(Statement& statement, int first, const Header& header) {
    statement.bindText(first, header.customer);
    statement.bindText(first + 1, header.inspector);
    statement.bindText(first + 2, header.weather);
    statement.bindText(first + 3, header.mapNumber);
    statement.bindText(first + 4, header.location);
    bindOptionalInt(statement, first + 5, header.township);
    statement.bindText(first + 6, header.townshipDirection);
    bindOptionalInt(statement, first + 7, header.rangeNumber);
    statement.bindText(first + 8, header.rangeDirection);
    bindOptionalInt(statement, first + 9, header.section);
    statement.bindText(first + 10, header.side);
    statement.bindText(first + 11, header.jobNumber);
}

// Binds up to nine parameters from first on: 1 to 9 in setLocation, and those from kGpsParameter
// on in savePole. What the fix lacks stays unbound, so it clears the column rather than leaving
// the value of an earlier fix beside new coordinates.
void bindGps(Statement& statement, int first, const GpsReading& fix) {
    statement.bindDouble(first, fix.latitude);
    statement.bindDouble(first + 1, fix.longitude);
    if (!fix.utcTime.empty()) statement.bindText(first + 2, fix.utcTime);
    bindOptionalDouble(statement, first + 3, fix.horizontalAccuracy);
    bindOptionalInt(statement, first + 4, fix.fixQuality);
    bindOptionalInt(statement, first + 5, fix.satellitesUsed);
    bindOptionalDouble(statement, first + 6, fix.hdop);
    if (fix.positionSource != 0) statement.bindInt64(first + 7, fix.positionSource);
    bindOptionalInt(statement, first + 8, fix.accuracyMethod);
}

// The place of a slot is family * 5 + slot, so slot 3 of family 2 is at index 13. savePole and
// readRecord count on the families being whole numbers, floating-point numbers, texts and flags,
// in this order, at offsets 0, 5, 10 and 15.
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

// The set yields its items sorted and without duplicates, so equal sets give equal text: B and A
// become "A,B". An item must not contain a comma, or splitCommaList would read it back as two.
std::string joinCommaList(const std::set<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += ',';
        text += item;
    }
    return text;
}

// Pieces are trimmed, and blank or repeated ones dropped: "B, ,A,B" gives the set of A and B.
// Empty text gives an empty set.
std::set<std::string> splitCommaList(std::string_view text) {
    std::set<std::string> items;
    for (const auto& piece : splitFields(text, ',')) {
        std::string item = trimWhitespace(piece);
        if (!item.empty()) items.insert(std::move(item));
    }
    return items;
}

// Decides whether savePole binds a field. One that is refused here is stored as NULL, even when
// the record holds a value for it.
bool isStorableField(const Inspection& record, const std::string& key, bool draft) {
    if (!isInspectionFieldName(key)) return false;
    // These three are kept only while the record is a Draft; completeInspection sets them to NULL
    // as well.
    if (key == "header_township" || key == "header_range" || key == "header_section") return draft;
    // The flag is stored only when it is "1" and no count stands beside it. With boron "1" and
    // boron_count "4", just the count is stored and the boron column becomes NULL.
    if (key == "boron" || key == "superfume") {
        const auto flag = record.fields.find(key);
        return flag != record.fields.end() && flag->second == "1" &&
               inspectionFieldValue(record, key + "_count").empty();
    }
    return true;
}

// The order of this list is what gives readRecord its indexes: identity and header, fields, the
// two lists, GPS, custom slots. recordSummaryQuery repeats it and must follow any change.
const std::string& recordColumnList() {
    static const std::string list = [] {
        std::string text = schema::identityColumnList();
        for (const char* key : kInspectionFieldNames) text += fmt::format(",{}", key);
        text += ",construction_codes,inspection_methods";
        for (const char* column : schema::kGpsColumns) text += fmt::format(",{}", column);
        for (const auto& column : customColumns()) text += fmt::format(",{}", column);
        return text;
    }();
    return list;
}

// Turns the current row of a recordQuery or recordSummaryQuery into a record. The statement must
// stand on a row, and the fixed indexes 0 to 17 must match the order of schema::kIdentityColumns.
Inspection readRecord(const Statement& statement) {
    Inspection record;
    record.id = statement.columnInt64(0);
    record.uuid = statement.columnText(1);
    record.createdLocal = statement.columnText(2);
    // Any stored status other than "Completed" is read as Draft.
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
    // The job number comes after the pole number and the notes here, although bindHeader binds it
    // directly after the side.
    header.jobNumber = statement.columnText(17);
    for (int i = 0; i < kFieldCount; ++i) {
        // A NULL column leaves no entry in the map, while an empty text leaves an empty one.
        // savePole writes the two back the same way, so the difference survives a load and a save.
        if (!statement.columnIsNull(kFirstField + i)) {
            record.fields[kInspectionFieldNames[static_cast<std::size_t>(i)]] = statement.columnText(kFirstField + i);
        }
    }
    record.constructionCodes = splitCommaList(statement.columnText(kFirstList));
    record.inspectionMethods = splitCommaList(statement.columnText(kFirstList + 1));
    // A fix needs both coordinates; with one of them missing the record has none, whatever the
    // other GPS columns hold.
    if (!statement.columnIsNull(kFirstGps) && !statement.columnIsNull(kFirstGps + 1)) {
        record.gps = readGpsColumns(statement, kFirstGps);
    }
    // One pass reads the same slot of all four families, which lie five columns apart. A NULL
    // leaves the slot empty, so a stored 0 or false stays different from no value.
    for (int slot = 0; slot < 5; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        const int c = kFirstCustom + slot;
        if (!statement.columnIsNull(c)) record.extInt[s] = statement.columnInt64(c);
        if (!statement.columnIsNull(c + 5)) record.extFloat[s] = statement.columnDouble(c + 5);
        if (!statement.columnIsNull(c + 10)) record.extText[s] = statement.columnText(c + 10);
        if (!statement.columnIsNull(c + 15)) record.extBool[s] = statement.columnInt64(c + 15) != 0;
    }
    return record;
}

std::filesystem::path Database::mediaFolder() const { return path().parent_path() / "media"; }

// Everything that can fail without the table, such as the UUID, is done before the savepoint
// opens. The row is then inserted with a few columns, and saveHeader fills in the rest under the
// id SQLite gave it.
Inspection Database::createInspection(std::optional<std::int64_t> templateId) {
    requireOpen();
    Inspection record;
    // Without a template the record with the highest id serves as one; in an empty table there is
    // none, and the header starts out blank.
    if (!templateId) templateId = queryId(*statements_, "SELECT id FROM inspections ORDER BY id DESC LIMIT 1");
    // Only the header is taken over. An unknown template id makes loadInspection throw before
    // anything is written.
    if (templateId) record.header = loadInspection(*templateId).header;

    record.header.inspector = inspector_;
    record.header.weather = weatherCondition(record.header.weather);
    record.header.location.clear();

    try {
        record.uuid = newGuidText();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create record UUID");
    }
    record.createdLocal = localCreationTime(timeZone_);

    // Insert and header belong together: if saveHeader throws, the savepoint is left without its
    // commit and no half-filled row remains.
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    CompletedCount::Write counted(*completed_);
    {
        auto insert = statements_->lease("INSERT INTO inspections(uuid,created_local,customer) VALUES(?,?,?)");
        insert->bindText(1, record.uuid);
        insert->bindText(2, record.createdLocal);
        insert->bindText(3, record.header.customer);
        insert->stepDone();
    }
    // Must be read before any other insert on this connection, which would replace the value.
    record.id = sqlite3_last_insert_rowid(connection_);
    saveHeader(record);
    savepoint.commit();
    counted.commit(0);  // a Draft
    return record;
}

Inspection Database::loadInspection(std::int64_t id) const {
    requireOpen();
    static const std::string sql = recordQuery("WHERE id=?");
    std::optional<Inspection> record = queryRecord(*statements_, sql, id);
    if (!record) throw std::runtime_error("Inspection not found");
    return std::move(*record);
}

// A single UPDATE takes effect whole or not at all, so no savepoint is opened here.
// createInspection calls this inside its own.
void Database::saveHeader(const Inspection& record) {
    requireOpen();
    CompletedCount::Write counted(*completed_);
    auto statement = statements_->lease(
        "UPDATE inspections SET customer=?, inspector=?, weather=?, map_number=?, location=?, "
        "township=?, township_direction=?, range_number=?, range_direction=?, section=?, side=?, "
        "job_number=? WHERE id=?");
    bindHeader(*statement, 1, record.header);
    statement->bindInt64(13, record.id);
    statement->stepDone();
    // SQLite counts the rows the WHERE matched, even when their values stay the same, so 0 means
    // that no record has this id.
    if (sqlite3_changes(connection_) != 1) throw std::runtime_error("Record no longer exists");
    counted.commit(0);
}

// Checks the record, settles what becomes of its drawing, then writes everything with one UPDATE
// picked by whether drawing bytes and a GPS fix are to be stored. completeInspection calls it
// inside its own savepoint.
void Database::savePole(const Inspection& record) {
    requireOpen();
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    CompletedCount::Write counted(*completed_);
    // A failed check does not stop the save. It only sets the flag that turns the stored status
    // back to Draft.
    const bool failed = !validateHeader(record, true).empty() || !validateInspection(record).empty();
    // A record that fails counts as a Draft at once, so its header_township, header_range and
    // header_section are kept by this same save.
    const bool draft = record.status == kStatusDraft || failed;
    // A stored Completed record that fails its checks goes back to Draft.
    const bool uncompletes = failed && storedAsCompleted(*statements_, record.id);
    // A row with photographs and a drawing is megabytes long, and every
    // UPDATE of it reads and rewrites the whole row: one UPDATE writes it all.
    const DrawingToStore drawing = drawingToStore(*statements_, record, mediaFolder());
    // Without a fix, or with GPS switched off, the UPDATE does not name the GPS columns and the
    // stored fix stays.
    const bool withGps = gpsEnabled && record.gps.has_value();
    auto statement = statements_->lease(savePoleStatement(drawing.bytes.has_value(), withGps));
    statement->bindInt64(kIdParameter, record.id);
    bindHeader(*statement, kHeaderParameter, record.header);
    statement->bindText(kPoleParameter, record.poleNumber);
    statement->bindText(kPoleParameter + 1, record.notes);
    // With 1 the row becomes a Draft; with 0 it keeps the status it has. The status in the record
    // itself is not written, so a caller cannot complete a record by setting it there.
    statement->bindInt64(kPoleParameter + 2, failed ? 1 : 0);
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string key = kInspectionFieldNames[static_cast<std::size_t>(i)];
        const auto found = record.fields.find(key);
        // A field that the record lacks, or that isStorableField refuses, stays unbound. Its
        // column becomes NULL, so the row ends up with the record's fields and no older ones.
        if (found != record.fields.end() && isStorableField(record, key, draft)) {
            statement->bindText(kFieldParameter + i, key == "drawing_path" ? drawing.path : found->second);
        }
    }
    statement->bindText(kListParameter, joinCommaList(record.constructionCodes));
    statement->bindText(kListParameter + 1, joinCommaList(record.inspectionMethods));
    // The offsets 0, 5, 10 and 15 are the same as in readRecord; an empty slot stays unbound and
    // clears its column.
    for (int slot = 0; slot < 5; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        const int c = kCustomParameter + slot;
        if (record.extInt[s]) statement->bindInt64(c, *record.extInt[s]);
        if (record.extFloat[s]) statement->bindDouble(c + 5, *record.extFloat[s]);
        if (record.extText[s]) statement->bindText(c + 10, *record.extText[s]);
        if (record.extBool[s]) statement->bindInt64(c + 15, *record.extBool[s] ? 1 : 0);
    }
    // When the drawing column is written but no bytes were read, nothing is bound and the column
    // becomes NULL.
    if (drawing.bytes && *drawing.bytes) {
        statement->bindBlob(kDrawingParameter, (*drawing.bytes)->data(), (*drawing.bytes)->size());
    }
    if (withGps) bindGps(*statement, kGpsParameter, *record.gps);
    statement->stepDone();
    if (sqlite3_changes(connection_) != 1) throw std::runtime_error("Record no longer exists");
    savepoint.commit();
    // The count goes down only when a row stored as Completed was sent back to Draft. That was
    // read before the UPDATE, since afterwards the old status is gone.
    counted.commit(uncompletes ? -1 : 0);
}

// Runs the checks first and throws before opening a savepoint, then saves and completes as one
// change. savePole opens a savepoint of the same name inside this one; SQLite matches a name to
// the innermost, so its commit leaves the outer one open and a later failure still undoes the
// save.
void Database::completeInspection(const Inspection& record) {
    requireOpen();
    std::string refusal = validateHeader(record, true);
    for (const auto& message : validateInspection(record)) refusal += message + " ";
    if (!refusal.empty()) throw std::runtime_error(refusal);

    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    CompletedCount::Write counted(*completed_);
    savePole(record);
    // Must be asked before the status is set. savePole has not altered it, as the record passed
    // the same checks, so completing an already Completed record adds nothing to the count.
    const bool completes = !storedAsCompleted(*statements_, record.id);
    {
        // The three header fields may have been stored by savePole a moment ago if the record came
        // in as a Draft; a Completed record does not keep them.
        auto complete = statements_->lease(
            "UPDATE inspections SET status='Completed',header_township=NULL,header_range=NULL,header_section=NULL "
            "WHERE id=?");
        complete->bindInt64(1, record.id);
        complete->stepDone();
    }
    savepoint.commit();
    counted.commit(completes ? 1 : 0);
}

// The status is read by the same query that matches id and uuid, because after the DELETE nothing
// tells whether the count must go down.
bool Database::deleteInspection(std::int64_t id, const std::string& uuid) {
    requireOpen();
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    CompletedCount::Write counted(*completed_);
    bool wasCompleted = false;
    {
        auto match = statements_->lease("SELECT status='Completed' FROM inspections WHERE id=? AND uuid=?");
        match->bindInt64(1, id);
        match->bindText(2, uuid);
        // A uuid that does not belong to the id ends here, with nothing deleted and nothing
        // committed.
        if (!match->step()) return false;
        wasCompleted = match->columnInt64(0) != 0;
    }
    {
        auto remove = statements_->lease("DELETE FROM inspections WHERE id=?");
        remove->bindInt64(1, id);
        remove->stepDone();
    }
    savepoint.commit();
    // Told only after the savepoint has been committed, so that a failed delete does not change
    // the count.
    counted.commit(wasCompleted ? -1 : 0);
    return true;
}

// instr looks for the plain text, case-sensitively and without wildcards. The id must match as a
// whole: "12" finds pole number "A-120" and record 12, but not record 120 unless its pole number
// contains "12".
std::vector<Inspection> Database::searchInspections(const std::string& text) const {
    requireOpen();
    static const std::string sql =
        recordQuery("WHERE ?1='' OR instr(pole_number,?1)>0 OR CAST(id AS TEXT)=?1 ORDER BY id DESC");
    auto statement = statements_->lease(sql);
    // All three uses of ?1 in the query share this one binding.
    statement->bindText(1, text);
    std::vector<Inspection> records;
    while (statement->step()) records.push_back(readRecord(*statement));
    return records;
}

// Both ends are included. Ids in the range that no record has are skipped, and a first above last
// gives an empty list.
std::vector<Inspection> Database::inspectionsBetween(std::int64_t first, std::int64_t last) const {
    requireOpen();
    static const std::string sql = recordQuery("WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
    auto statement = statements_->lease(sql);
    statement->bindInt64(1, first);
    statement->bindInt64(2, last);
    std::vector<Inspection> records;
    while (statement->step()) records.push_back(readRecord(*statement));
    return records;
}

std::vector<std::int64_t> Database::inspectionIds() const {
    requireOpen();
    auto statement = statements_->lease("SELECT id FROM inspections ORDER BY id");
    std::vector<std::int64_t> ids;
    while (statement->step()) ids.push_back(statement->columnInt64(0));
    return ids;
}

std::optional<Inspection> Database::latestDraft() const {
    requireOpen();
    static const std::string sql = recordQuery("WHERE status='Draft' ORDER BY id DESC LIMIT 1");
    return queryRecord(*statements_, sql);
}

std::optional<Inspection> Database::previousInspection(std::int64_t id) const {
    requireOpen();
    static const std::string sql = recordQuery("WHERE id<? ORDER BY id DESC LIMIT 1");
    return queryRecord(*statements_, sql, id);
}

std::optional<Inspection> Database::startupRecord() const {
    requireOpen();
    // The two lookups share one allowance, taken from the file's present size. If it runs out, the
    // sentence below is thrown in place of SQLite's own message.
    return withinWorkLimit(connection_, workAllowance(path()),
                           "The records need far more work to read than their size explains; the database may be "
                           "damaged.",
                           [&] {
                               std::optional<Inspection> record = latestDraft();
                               // No Draft is left, so the highest id below the largest 64-bit
                               // number is asked for, which gives the newest record.
                               if (!record) record = previousInspection(std::numeric_limits<std::int64_t>::max());
                               return record;
                           });
}

RecordPlace Database::recordPlace(std::int64_t wantedId) const {
    requireOpen();
    static const std::string wanted = recordSummaryQuery("WHERE id=?");
    static const std::string oldest = recordSummaryQuery("ORDER BY id LIMIT 1");
    RecordPlace place;
    // One read transaction, so that the four answers describe one state of the table.
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    // Both lookups use the summary query, so the record lacks EDM and the custom slots;
    // loadInspection is needed before it is edited and saved.
    place.record = queryRecord(*statements_, wanted, wantedId);
    if (!place.record) place.record = queryRecord(*statements_, oldest);
    // The neighbours are those of the record found, not of the wanted id. With records 3, 5 and 9
    // and 4 wanted, record 3 is shown, with none before it and 5 after it.
    if (place.record) {
        place.previousId =
            queryId(*statements_, "SELECT id FROM inspections WHERE id<? ORDER BY id DESC LIMIT 1", place.record->id);
        place.nextId =
            queryId(*statements_, "SELECT id FROM inspections WHERE id>? ORDER BY id LIMIT 1", place.record->id);
    }
    place.completed = completed_->value();
    savepoint.commit();
    return place;
}

// Writes only the nine GPS columns, so changes to the record that are not yet saved are neither
// needed nor touched.
void Database::setLocation(std::int64_t id, const GpsReading& fix) {
    requireOpen();
    if (!gpsEnabled) throw std::runtime_error("GPS is disabled; coordinates were not changed.");
    // The finiteness test is needed because NaN compares false with every limit and would pass the
    // range checks.
    if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude) || fix.latitude < -90 || fix.latitude > 90 ||
        fix.longitude < -180 || fix.longitude > 180) {
        throw std::invalid_argument("Invalid longitude or latitude.");
    }
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    CompletedCount::Write counted(*completed_);
    // The row is looked up first, so the UPDATE below needs no check of how many rows it changed.
    if (!queryId(*statements_, "SELECT 1 FROM inspections WHERE id=?", id)) {
        throw std::runtime_error("Record no longer exists.");
    }
    {
        auto statement = statements_->lease(
            "UPDATE inspections SET latitude=?,longitude=?,GPSDateTimeUTC=?,GPSHorizontalAccuracy=?,"
            "GPSFixQuality=?,GPSSatellitesUsed=?,GPSHDOP=?,GPSPositionSource=?,GPSAccuracyMethod=? WHERE id=?");
        // All nine columns are replaced: a fix without hdop, for example, sets the stored GPSHDOP
        // to NULL.
        bindGps(*statement, 1, fix);
        statement->bindInt64(10, id);
        statement->stepDone();
    }
    savepoint.commit();
    counted.commit(0);
}

void Database::setInspector(std::string inspector, std::string timeZone) {
    // Checked before either member is assigned, so a refused zone leaves both as they were. Stored
    // records are not touched; createInspection uses the new values from its next call on.
    if (!isSupportedTimeZone(timeZone)) throw std::runtime_error("Select a supported US time zone.");
    inspector_ = std::move(inspector);
    timeZone_ = std::move(timeZone);
}

}  // namespace pole
