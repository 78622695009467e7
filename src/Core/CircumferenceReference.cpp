/*
 * Loads a table of pole sizes from a CSV file, taking all of it or throwing. The file is read into
 * memory under a size limit, hashed for the version, then checked line by line: header first, then
 * rows through parseRow, which converts the fields and tests them against fixed lists and ranges.
 * The loader itself refuses repeated sizes and a file without rows.
 */
#include "Core/CircumferenceReference.h"

#include "Core/Files.h"
#include "Core/Fnv1a.h"
#include "Core/Text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace pole {

namespace {

constexpr std::array<std::string_view, 10> kSpecies{"SP", "DF", "WC", "EC", "YC", "WL", "JP", "LP", "WP", "NP"};
// Entries are compared as text, so "04" is not class "4". Class "8" is not in the list and refuses
// the file.
constexpr std::array<std::string_view, 15> kClasses{"1",  "2",  "3",  "4",  "5",  "6",  "7", "9",
                                                    "10", "H1", "H2", "H3", "H4", "H5", "H6"};
constexpr std::array<std::string_view, 2> kSources{"UEP_Bulletin_1728F-700.pdf", "REA-Bulletin-1728F-700_1993.pdf"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& allowed, std::string_view value) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Being marked noreturn, it tells the compiler that code after a failed check is not reached, as
// in positiveNumber, where the value is read right after the test.
[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// An optional "-" and decimal digits, the whole field, within 32 bits.
std::optional<std::int32_t> parseInt32(std::string_view field) {
    bool negative = false;
    if (!field.empty() && field.front() == '-') {
        negative = true;
        field.remove_prefix(1);
    }
    // Catches both an empty field and a lone "-".
    if (field.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The bound is one above the 32-bit maximum, 2147483648, because that is the size of the
        // smallest negative number. Testing after each digit also keeps the 64-bit value from
        // overflowing on a long field.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // The sign is now applied: "-2147483648" passes, while "2147483648" got through the loop and
    // is refused here.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t positiveNumber(std::string_view field) {
    const auto value = parseInt32(field);
    if (!value || *value < 1) fail("Invalid circumference reference number.");
    return *value;
}

// Tests mostly upper limits, since positiveNumber has already refused values below 1. Lengths are
// in hundredths except the height: for a 40 ft pole the depth is compared with 40 * 100 = 4000, so
// a depth of 600 means 6 ft.
bool isSupported(const CircumferenceReferenceRow& row) {
    return oneOf(kSpecies, row.species) && oneOf(kClasses, row.poleClass) && oneOf(kSources, row.sourceFile) &&
           row.heightFt >= 20 && row.heightFt <= 125 && row.heightFt % 5 == 0 && row.sixFootMinHundredths <= 12000 &&
           row.sixFootMinHundredths >= row.topMinHundredths && row.groundlineDepthHundredthsFt <= 1200 &&
           static_cast<std::int64_t>(row.groundlineDepthHundredthsFt) < static_cast<std::int64_t>(row.heightFt) * 100 &&
           row.tableNumber <= 9 && row.pdfPage <= 48;
}

CircumferenceReferenceRow parseRow(const std::string& line) {
    std::string_view text = line;
    // A comma at the end of a line adds no field.
    if (!text.empty() && text.back() == ',') text.remove_suffix(1);
    const std::vector<std::string> fields = splitFields(text, ',');
    // The count must be checked before the fields are indexed. One trailing comma was removed
    // above; a second one would leave an empty tenth field and fail here.
    if (fields.size() != 9) fail("Invalid circumference CSV row.");

    CircumferenceReferenceRow row;
    row.species = fields[0];
    row.poleClass = fields[1];
    row.sourceFile = fields[8];
    row.heightFt = positiveNumber(fields[2]);
    row.sixFootMinHundredths = positiveNumber(fields[3]);
    row.topMinHundredths = positiveNumber(fields[4]);
    row.groundlineDepthHundredthsFt = positiveNumber(fields[5]);
    row.tableNumber = positiveNumber(fields[6]);
    row.pdfPage = positiveNumber(fields[7]);
    if (!isSupported(row)) fail("Unsupported circumference reference row.");
    return row;
}

}  // namespace

bool readCsvLine(std::istream& in, std::string& line) {
    // A last line without LF still counts as read; getline fails once nothing is left to extract.
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

CircumferenceReferenceSet loadCircumferenceReference(const std::filesystem::path& path) {
    const FileDescriptor file = openRegularFile(path);
    if (!file.valid()) fail("Cannot open circumference reference CSV.");
    const std::optional<FileBytes> read = readOpenFile(file.get(), kCircumferenceFileLimit);
    if (!read) fail("Cannot open circumference reference CSV.");
    if (read->tooLarge) fail("Circumference reference CSV too large.");
    // Refers into read, which lives to the end of the function, so the contents are not copied
    // here.
    const std::string& bytes = read->bytes;

    CircumferenceReferenceSet set;
    // The hash covers the raw bytes, before any CR is dropped, so a change in line ends or blank
    // lines alters the version although the rows stay the same.
    set.version = "usda-local-v1-" + std::to_string(fnv1a64(bytes));
    set.provenance = kCircumferenceProvenance;

    std::istringstream in(bytes);
    std::string line;
    // The header must match exactly, which fixes the column order that parseRow relies on.
    if (!readCsvLine(in, line) || line != kCircumferenceHeader) fail("Invalid circumference CSV header.");

    std::set<std::string> keys;
    while (readCsvLine(in, line)) {
        if (line.empty()) continue;
        CircumferenceReferenceRow row = parseRow(line);
        // Species, class and height identify a size, for example "SP|4|40". The source is not part
        // of the key, so the same size from both bulletins is a duplicate. parseRow has already
        // checked species and class against its lists, so neither can contain the separator.
        const std::string key = row.species + "|" + row.poleClass + "|" + std::to_string(row.heightFt);
        if (!keys.insert(key).second) fail("Duplicate circumference reference row.");
        // The row is moved from, so the key has to be built before this step.
        set.rows.push_back(std::move(row));
    }
    if (set.rows.empty()) fail("Empty circumference reference CSV.");
    return set;
}

}  // namespace pole
