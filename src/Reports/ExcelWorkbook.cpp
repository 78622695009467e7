#include "Reports/ExcelWorkbook.h"

#include "Core/Files.h"
#include "Core/StoredZip.h"
#include "Core/Text.h"
#include "Core/XmlEscape.h"
#include "Reports/ExportOutput.h"
#include "Reports/TemporaryOutput.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <system_error>

namespace pole {

namespace {

constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

const std::string kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const std::string kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"" +
    std::string(kRelationshipTypes) +
    "/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

const std::string kWorkbookRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"" +
    std::string(kRelationshipTypes) +
    "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"" +
    std::string(kRelationshipTypes) +
    "/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Style 0: text format, regular font; style 1 (the heading row): text format,
// bold white on green.
const std::string kStyles =
    "<styleSheet xmlns=\"" + std::string(kMainNamespace) +
    "\">"
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><color rgb=\"FFFFFFFF\"/></font>"
    "</fonts>"
    "<fills count=\"3\">"
    "<fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF147337\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
    "<cellXfs count=\"2\">"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"2\" borderId=\"0\" applyFont=\"1\" applyFill=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Appends the escaped text (rules of escapeXlsxText).
void appendEscaped(std::string& out, std::string_view text) {
    static constexpr XmlEscaping kCellText{.quote = true,
                                           .controlSentence = "A field contains an unsupported XML control character.",
                                           .refuseNonCharacters = true};
    if (!isValidUtf8(text)) throw std::runtime_error("Invalid UTF-8 export text.");
    appendXmlEscaped(out, text, kCellText);
}

// Digits with an optional minus sign and an optional fraction, of a finite
// value: the texts a spreadsheet reads as a number. Anything else in a
// number cell would make the workbook unreadable.
bool isPlainDecimal(std::string_view text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i != text.size()) return false;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

void appendNumber(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A column width with six significant digits in the shortest general form.
std::string widthText(double width) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, width, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string worksheet(const ExportTable& table, ProgressSteps& steps) {
    const ExportDefinition& definition = table.definition;
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + std::string(kMainNamespace) + "\">";
    if (definition.freezeHeader) {
        sheet +=
            "<sheetViews><sheetView workbookViewId=\"0\">"
            "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
            "</sheetView></sheetViews>";
    }
    // An empty cols element is not allowed; a table without columns has none.
    if (!definition.fields.empty()) {
        sheet += "<cols>";
        for (std::size_t i = 0; i < definition.fields.size(); ++i) {
            sheet += "<col min=\"";
            appendNumber(sheet, i + 1);
            sheet += "\" max=\"";
            appendNumber(sheet, i + 1);
            sheet += "\" width=\"" + widthText(definition.fields[i].width) + "\" customWidth=\"1\"/>";
        }
        sheet += "</cols>";
    }
    sheet += "<sheetData>";
    writeXlsxRow(sheet, table.columnNames, 1, table);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        writeXlsxRow(sheet, table.rows[i], static_cast<std::uint32_t>(i + 2), table);
        steps.advance(i + 1, table.rows.size());
    }
    sheet += "</sheetData>";
    if (definition.autoFilter && !table.columnNames.empty()) {
        sheet += "<autoFilter ref=\"A1:" + excelColumnName(table.columnNames.size() - 1);
        appendNumber(sheet, table.rows.size() + 1);
        sheet += "\"/>";
    }
    sheet += "</worksheet>";
    return sheet;
}

}  // namespace

std::string excelColumnName(std::size_t index) {
    std::string letters;
    for (std::size_t n = index + 1; n != 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

std::string escapeXlsxText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

void writeXlsxRow(std::string& sheet, const std::vector<std::string>& texts, std::uint32_t rowNumber,
                  const ExportTable& table) {
    const std::vector<ExportField>& fields = table.definition.fields;
    sheet += "<row r=\"";
    appendNumber(sheet, rowNumber);
    if (texts.empty()) {
        sheet += "\"/>";
        return;
    }
    sheet += "\">";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        const bool number = rowNumber > 1 && i < fields.size() && fields[i].source == "EDM" && isPlainDecimal(text);
        sheet += "<c r=\"";
        sheet += excelColumnName(i);
        appendNumber(sheet, rowNumber);
        if (number) {
            sheet += "\"><v>";
            sheet += text;
            sheet += "</v></c>";
            continue;
        }
        if (utf16Length(text) > kExcelMaxCellUnits) {
            throw std::runtime_error("A field exceeds Excel's 32767-character cell limit.");
        }
        sheet += rowNumber == 1 ? "\" t=\"inlineStr\" s=\"1\"><is>" : "\" t=\"inlineStr\"><is>";
        if (text.empty()) {
            sheet += "<t xml:space=\"preserve\"/>";
        } else {
            sheet += "<t xml:space=\"preserve\">";
            appendEscaped(sheet, text);
            sheet += "</t>";
        }
        sheet += "</is></c>";
    }
    sheet += "</row>";
}

namespace {

// The workbook's parts: the worksheet row by row as one step, the package as
// the next.
void writeWorkbook(const std::filesystem::path& path, const ExportTable& table, ProgressSteps& steps) {
    if (std::max(table.columnNames.size(), table.definition.fields.size()) > kExcelMaxColumns ||
        table.rows.size() > kExcelMaxDataRows) {
        throw std::runtime_error("Data exceeds Excel worksheet limits.");
    }
    steps.next();
    const std::string sheet = worksheet(table, steps);
    steps.next();
    const std::string workbook = "<workbook xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" +
                                 kRelationshipTypes + "\"><sheets><sheet name=\"" +
                                 escapeXlsxText(table.definition.name) +
                                 "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    writeStoredZip(
        path,
        {{"[Content_Types].xml", kContentTypes},
         {"_rels/.rels", kPackageRelationships},
         {"xl/workbook.xml", workbook},
         {"xl/_rels/workbook.xml.rels", kWorkbookRelationships},
         {"xl/styles.xml", kStyles},
         {"xl/worksheets/sheet1.xml", sheet}},
        {.tooLarge = "Excel export exceeds the supported file size.", .cannotWrite = "Cannot write Excel file."});
}

}  // namespace

void saveExcelExport(const std::filesystem::path& target, const ExportTable& table, const Progress& progress) {
    // The rows take most of the time; the package is one write.
    ProgressSteps steps(progress, {90, 9, 1});
    removeStaleTemporaries(target);
    const TemporaryOutputFile temporary(makeTempSibling(target));
    writeWorkbook(temporary.path(), table, steps);
    steps.next();
    replaceOutputFile(temporary.path(), target);
    steps.finish();
}

}  // namespace pole
