/*
 * Times the program's Excel and GeoPackage exports beside a Python script and ogr2ogr that write
 * the same content. The records are read from the generated database once and shared by one Excel
 * and two GeoPackage measurements, which work in one scratch folder. Each measurement first turns
 * the records into an input file for its peer, JSON cells or a CSV, outside the timed part. It
 * then hands measureTimed two callbacks, each of which makes one file, deletes it and returns the
 * seconds taken.
 */
#include "ExportBench.h"

#include "Process.h"
#include "ScratchFolder.h"

#include "Configuration/ExportDefinitions.h"
#include "Records/Database.h"
#include "Reports/ExcelWorkbook.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/ImageExportSource.h"
#include "Reports/InspectionSource.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole::bench {

namespace {

// Debian's interpreter, which has python3-openpyxl, whatever else PATH finds first.
constexpr const char* kPython = "/usr/bin/python3";

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character below. As unsigned it is 195 and is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            // JSON allows no raw control characters inside a string: a line feed, byte 10, becomes
            // a backslash and u000a.
            out += fmt::format("\\u{:04x}", byte);
        } else {
            out += c;
        }
    }
    out += '"';
}

// A text the workbook stores as a number: digits without a leading zero.
bool isPlainInteger(const std::string& text) {
    // "0" and "120" pass; "", "007", "-5" and "1.5" stay text. The size is tested before the first
    // character is looked at.
    return !text.empty() && (text.size() == 1 || text[0] != '0') &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The cells of the table for the peer: what the program's workbook holds,
// the EDM column's numbers as numbers.
void writeCells(const ExportTable& table, const fs::path& file) {
    const std::vector<ExportField>& fields = table.definition.fields;
    std::string json = "{\"name\":";
    appendJsonString(json, table.definition.name);
    json += ",\"widths\":[";
    for (std::size_t i = 0; i < fields.size(); ++i) json += fmt::format("{}{}", i == 0 ? "" : ",", fields[i].width);
    json += fmt::format("],\"freeze\":{},\"filter\":", table.definition.freezeHeader ? "true" : "false");
    // The filter's range takes in the heading row: 3 fields and 10 records end at column index 2
    // and row 11. An empty string tells the peer that there is no filter.
    appendJsonString(json, table.definition.autoFilter
                               ? fmt::format("A1:{}{}", excelColumnName(fields.size() - 1), table.rows.size() + 1)
                               : std::string());
    json += ",\"rows\":[";
    const auto appendRow = [&](const std::vector<std::string>& row, bool heading) {
        json += '[';
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i != 0) json += ',';
            // Cells and fields run in parallel, so a row must not have more cells than there are
            // fields. The heading of the EDM column stays a string. A number goes in without
            // quotes, which is valid JSON only because isPlainInteger refuses leading zeros.
            if (!heading && fields[i].source == "EDM" && isPlainInteger(row[i])) {
                json += row[i];
            } else {
                appendJsonString(json, row[i]);
            }
        }
        json += ']';
    };
    // The heading is always there, so every record's row can start with a comma, and a table
    // without records still gives valid JSON.
    appendRow(table.columnNames, true);
    for (const std::vector<std::string>& row : table.rows) {
        json += ',';
        appendRow(row, false);
    }
    json += "]}";
    std::ofstream(file, std::ios::binary) << json;
}

void measureExcel(const Options& options, const Runs& runs, const std::vector<Inspection>& records,
                  const fs::path& out) {
    const std::string name = "Excel export of all records";
    if (!selected(options, name)) return;
    const ExportDefinition definition = loadExportDefinition(executableFolder() / "ExcelExportFields.xml", 0);
    const fs::path cells = out / "cells.json";
    writeCells(buildExportTable(records, definition), cells);
    const fs::path ours = out / "export.xlsx";
    const fs::path theirs = out / "openpyxl.xlsx";
    const std::string script = (fs::path(ORLANTIC_BENCH_SOURCE_DIR) / "openpyxl_peer.py").string();
    measureTimed(
        options, name, runs.heavy,
        [&] {
            // saveExcelExport's table takes over the records it is built from. Copying them before
            // the clock starts keeps the copy out of the figure and leaves the shared records
            // whole for the next run.
            std::vector<Inspection> copy = records;
            const double seconds =
                secondsOf([&] { saveExcelExport(ours, buildExportTable(std::move(copy), definition)); });
            fs::remove(ours);
            return seconds;
        },
        "python3-openpyxl in write-only mode writing the same cells",
        [&] {
            // The time is the number the script prints, not the duration of the process seen from
            // here; output that does not start with a number makes std::stod throw.
            const double seconds = std::stod(runProgram({kPython, script, cells.string(), theirs.string()}));
            fs::remove(theirs);
            return seconds;
        },
        0.2);
    fs::remove(cells);
}

// Two digits per byte, the high half first: 0x4F becomes "4f".
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// Every field is quoted, so commas and line breaks in a text stay inside it; a quote in the text
// is doubled, as in a""b for a"b.
void appendCsvField(std::string& line, const std::string& text) {
    line += '"';
    for (const char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// The rows of the table as a CSV, one column per field named by its source;
// the pictures' bytes in hexadecimal, as a CSV can only carry text. The first
// row is one with a position, an EDM and every picture: ogr2ogr takes the
// columns' types (and which is the geometry) from the first row it reads. Returns the number of
// pictures written.
std::size_t writeCsv(const ExportTable& table, const Database& database, const fs::path& file) {
    const std::vector<ExportField>& fields = table.definition.fields;
    std::vector<std::vector<std::string>> pictures(table.rows.size());
    std::size_t count = 0;
    // The number of rows stands for "none found yet", which also makes an empty table end in the
    // error below.
    std::size_t first = table.rows.size();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        bool complete = true;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string& source = fields[i].source;
            if (!isImageExportSource(source)) {
                // The columns the statement below turns into NULL when empty.
                const bool nullable =
                    source == "longitude" || source == "latitude" || source == "record_id" || source == "EDM";
                complete = complete && (!nullable || !table.rows[r][i].empty());
            } else if (loadImageExportSource(database, table.records[r], fields[i].source)) {
                ++count;
            } else {
                complete = false;
            }
        }
        // Only the first complete row is kept, but the loop goes on to the end because the
        // pictures of every row must be counted.
        if (complete && first == table.rows.size()) first = r;
    }
    if (first == table.rows.size()) throw std::runtime_error("No record has a position, an EDM and every picture");

    std::ofstream csv(file, std::ios::binary);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) line += ',';
        appendCsvField(line, fields[i].source);
    }
    csv << line << '\n';
    const auto writeRow = [&](std::size_t r) {
        line.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i != 0) line += ',';
            if (isImageExportSource(fields[i].source)) {
                // The picture is read again instead of being kept from the counting pass, so that
                // memory holds the text of one row and not the pictures of all records. A missing
                // one becomes an empty field, which ogrSelect turns into NULL.
                const auto image = loadImageExportSource(database, table.records[r], fields[i].source);
                appendCsvField(line, image ? hex(image->bytes) : std::string());
            } else {
                appendCsvField(line, table.rows[r][i]);
            }
        }
        csv << line << '\n';
    };
    writeRow(first);
    // The other rows keep their order: with four rows and first at 2, the file holds 2, 0, 1, 3.
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (r != first) writeRow(r);
    }
    // A stream that has failed stays failed, so this one test covers the earlier writes as well.
    if (!csv.flush()) throw std::runtime_error("Cannot write " + file.string());
    return count;
}

std::string sqlName(const std::string& identifier) { return "\"" + identifier + "\""; }

// ogr2ogr's statement over the CSV layer: the record id and EDM as integers,
// the pictures back from hexadecimal to bytes, and a WGS 84 point where the
// record has a position.
std::string ogrSelect(const ExportDefinition& definition, const std::string& layer) {
    std::string sql =
        "SELECT CASE WHEN longitude <> '' THEN MakePoint(CAST(longitude AS REAL), CAST(latitude AS "
        "REAL), 4326) END AS geom";
    for (const ExportField& field : definition.fields) {
        const std::string column = sqlName(field.source);
        if (isImageExportSource(field.source)) {
            // The 1 makes CastToBlob read the text as hexadecimal digits, undoing hex(). The
            // column keeps its name, by which the check of the result finds it.
            sql += ",CastToBlob(NULLIF(" + column + ",''),1) AS " + column;
        } else if (field.source == "record_id" || field.source == "EDM") {
            sql += ",CAST(NULLIF(" + column + ",'') AS INTEGER) AS " + column;
        } else {
            sql += "," + column;
        }
    }
    return sql + " FROM " + sqlName(layer);
}

void measureGeoPackage(const Options& options, const Runs& runs, const std::vector<Inspection>& records,
                       const Database& database, const fs::path& out, bool pictures) {
    const std::string name = pictures ? "GeoPackage export, with pictures" : "GeoPackage export, without pictures";
    if (!selected(options, name)) return;
    ExportDefinition definition = loadExportDefinition(executableFolder() / "AccessExportFields.xml", 1);
    if (!pictures) {
        // Done on the local definition before anything is derived from it, so the CSV, the
        // statement, the expected count and the program's own export all leave out the same
        // fields.
        std::erase_if(definition.fields, [](const ExportField& field) { return isImageExportSource(field.source); });
    }
    const fs::path csv = out / "rows.csv";
    std::cerr << "writing the CSV for ogr2ogr ..." << std::endl;
    const std::size_t pictureCount = writeCsv(buildExportTable(records, definition), database, csv);
    // What both files must hold: a feature per record and every picture as bytes.
    std::string pictureSum = "0";
    // Each comparison is 1 for a blob and 0 for NULL, so the sum over the rows counts pictures.
    // The leading 0 keeps the expression valid when no picture field is left.
    for (const ExportField& field : definition.fields) {
        if (isImageExportSource(field.source)) pictureSum += "+(typeof(" + sqlName(field.source) + ")='blob')";
    }
    const std::string contents = fmt::format("SELECT count(*), sum({}) FROM {}", pictureSum, sqlName(definition.name));
    // Written as the sqlite3 shell prints a row, with a bar between columns and a line end: 500
    // records with 3 pictures each give 500|1500.
    const std::string expected = fmt::format("{}|{}\n", records.size(), pictureCount);
    const auto check = [&](const fs::path& file) {
        const std::string found = runProgram({"sqlite3", file.string(), contents});
        if (found != expected) {
            throw std::runtime_error(
                fmt::format("{} holds {} features and pictures, not {}", file.string(), found, expected));
        }
    };
    const fs::path ours = out / "export.gpkg";
    const fs::path theirs = out / "ogr2ogr.gpkg";
    // No line limit: a record's pictures make a line of about 10 MB.
    const std::vector<std::string> ogr2ogr{"ogr2ogr",
                                           "-f",
                                           "GPKG",
                                           theirs.string(),
                                           csv.string(),
                                           "-oo",
                                           "MAX_LINE_SIZE=-1",
                                           "-nln",
                                           definition.name,
                                           "-nlt",
                                           "POINT",
                                           "-a_srs",
                                           "EPSG:4326",
                                           "-lco",
                                           "SPATIAL_INDEX=NO",
                                           "-dialect",
                                           "SQLite",
                                           "-sql",
                                           ogrSelect(definition, csv.stem().string())};
    measureTimed(
        options, name, runs.heavy,
        [&] {
            // As the application exports: the records read from the database a batch at a time.
            const double seconds =
                secondsOf([&] { exportGeoPackage(ours, definition, DatabaseInspections(database), database); });
            fs::remove(ours);
            return seconds;
        },
        pictures ? "ogr2ogr from a CSV of the same rows, pictures in hexadecimal"
                 : "ogr2ogr from a CSV of the same rows",
        [&] {
            // The whole process is timed, its start included. The check comes after the clock has
            // stopped and before the file is deleted; a mismatch throws, so no time is reported
            // for an incomplete file.
            const double seconds = secondsOf([&] { runProgram(ogr2ogr, true); });
            check(theirs);
            fs::remove(theirs);
            return seconds;
        },
        1.0);
    fs::remove(csv);
}

}  // namespace

void measureExports(const Options& options, const Runs& runs, const GeneratedFolder& folder) {
    // The names must match those in measureExcel and measureGeoPackage letter for letter. With
    // none selected, this returns before the scratch folder is made and the records are read.
    if (!selected(options, "Excel export of all records") && !selected(options, "GeoPackage export, with pictures") &&
        !selected(options, "GeoPackage export, without pictures")) {
        return;
    }
    const ScratchFolder out(options.work / "exports");
    Database database(folder.database, "Jordan Ellery", "", false);
    const std::vector<Inspection> records = database.searchInspections("");
    measureExcel(options, runs, records, out.path());
    measureGeoPackage(options, runs, records, database, out.path(), false);
    measureGeoPackage(options, runs, records, database, out.path(), true);
}

}  // namespace pole::bench
