// The exports' reading of the records (FuzzRecords.h gives the input's form),
// through definitions that name every source an export may take: the export
// table (the Excel one of all records, the Access and GeoPackage one of the
// Completed records), every worksheet row as well-formed XML whose cells read
// back as the texts (line ends as XML reads them), the EDM numbers, and a
// whole GeoPackage layer in memory that passes SQLite's checks with one
// feature per record; the pictures come from a records database in the
// scratch folder, whose media folder holds one photograph. Failures are
// std::runtime_error with a sentence.
#include "Configuration/CustomFieldLayout.h"
#include "Configuration/ExportDefinitions.h"
#include "Core/Text.h"
#include "FuzzRecords.h"
#include "FuzzSupport.h"
#include "Records/Database.h"
#include "Reports/EdmInteger.h"
#include "Reports/ExcelWorkbook.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/InspectionSource.h"

#include <QString>
#include <QXmlStreamReader>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pole;

ExportDefinition everySource(std::int32_t format) {
    ExportDefinition definition;
    definition.format = format;
    definition.records = format == kExcelExport ? "all" : "saved";
    std::vector<std::string> sources(kExportSourceColumns.begin(), kExportSourceColumns.end());
    sources.insert(sources.end(), {"uuid", "status", "EDM"});
    for (std::uint64_t family = 0; family < 4; ++family) {
        for (std::uint64_t slot = 0; slot < kCustomSlotsPerFamily; ++slot) {
            sources.push_back(extensionColumnName(family, slot));
        }
    }
    for (const std::string& source : sources) {
        if (format == kExcelExport && isImageExportSource(source)) continue;
        definition.fields.push_back({source, "Column " + source, 22.0});
    }
    return definition;
}

Database& database() {
    static const std::unique_ptr<Database> made = [] {
        const fs::path folder = fuzz::scratchPath("records");
        fs::create_directories(folder / "media");
        const std::string photo = "\xFF\xD8\xFF\xE0 photograph";
        fuzz::writeInput(reinterpret_cast<const std::uint8_t*>(photo.data()), photo.size(), "records/media/P1.jpg");
        return std::make_unique<Database>(folder / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
    }();
    return *made;
}

std::string readLinesAsXml(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The worksheet rows as XML, read back cell by cell.
void checkWorksheetRows(const ExportTable& table) {
    std::string sheet = "<sheetData>";
    try {
        writeXlsxRow(sheet, table.columnNames, 1, table);
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            writeXlsxRow(sheet, table.rows[i], static_cast<std::uint32_t>(i + 2), table);
        }
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(*error.what() != '\0');
        return;
    }
    sheet += "</sheetData>";

    QXmlStreamReader reader(QByteArray::fromStdString(sheet));
    std::vector<std::vector<std::string>> cells;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) continue;
        if (reader.name() == u"row") cells.emplace_back();
        if (reader.name() == u"t" || reader.name() == u"v")
            cells.back().push_back(reader.readElementText().toStdString());
    }
    FUZZ_CHECK(!reader.hasError());
    FUZZ_CHECK(cells.size() == table.rows.size() + 1);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        FUZZ_CHECK(cells[i + 1].size() == table.rows[i].size());
        for (std::size_t j = 0; j < table.rows[i].size(); ++j) {
            FUZZ_CHECK(cells[i + 1][j] == readLinesAsXml(table.rows[i][j]));
        }
    }
}

void checkEdm(const ExportTable& table) {
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        for (std::size_t j = 0; j < table.definition.fields.size(); ++j) {
            if (table.definition.fields[j].source != "EDM" || table.rows[i][j].empty()) continue;
            try {
                const std::int64_t value =
                    edmInteger(table.rows[i][j], std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), table.records[i].id, table.columnNames[j]);
                FUZZ_CHECK(value >= std::numeric_limits<std::int32_t>::min() &&
                           value <= std::numeric_limits<std::int32_t>::max());
            } catch (const std::runtime_error& error) {
                FUZZ_CHECK(*error.what() != '\0');
            }
        }
    }
}

std::int64_t count(sqlite3* connection, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_step(statement) == SQLITE_ROW);
    const std::int64_t value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// The GeoPackage export as the program runs it, of the records the table was
// built from: one feature per row of the table, in a sound file.
void checkGeoPackage(const ExportTable& table, const std::vector<Inspection>& records) {
    const fs::path file = fuzz::scratchPath("export.gpkg");
    try {
        exportGeoPackage(file, table.definition, ListedInspections(records), database());
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(*error.what() != '\0');
        return;
    }
    sqlite3* connection = nullptr;
    FUZZ_CHECK(sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK);
    FUZZ_CHECK(count(connection, "SELECT count(*) FROM " + quoteSqlIdentifier(table.definition.name)) ==
               static_cast<std::int64_t>(table.rows.size()));
    FUZZ_CHECK(count(connection, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check<>'ok'") == 0);
    FUZZ_CHECK(count(connection, "SELECT count(*) FROM pragma_foreign_key_check") == 0);
    sqlite3_close(connection);
    fs::remove(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Inspection> records = fuzz::parseRecords(fuzz::inputText(data, size));
    // A feature id is a record id: the database never holds two records of one id.
    std::set<std::int64_t> ids;
    std::erase_if(records, [&](const Inspection& record) { return !ids.insert(record.id).second; });

    for (const std::int32_t format : {kExcelExport, kAccessExport}) {
        const ExportDefinition definition = everySource(format);
        ExportTable table;
        try {
            table = buildExportTable(records, definition);
        } catch (const std::runtime_error& error) {
            FUZZ_CHECK(std::string(error.what()) == "Cannot format export number.");
            continue;
        }
        FUZZ_CHECK(table.rows.size() == table.records.size());
        FUZZ_CHECK(table.columnNames.size() == definition.fields.size());
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            FUZZ_CHECK(table.rows[i].size() == definition.fields.size());
            FUZZ_CHECK(i == 0 || table.records[i - 1].id < table.records[i].id);
            FUZZ_CHECK(format == kExcelExport || table.records[i].status == kStatusCompleted);
        }
        if (format == kExcelExport) {
            FUZZ_CHECK(table.rows.size() == records.size());
            checkWorksheetRows(table);
        } else {
            checkEdm(table);
            checkGeoPackage(table, records);
        }
    }
    return 0;
}
