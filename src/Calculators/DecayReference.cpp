#include "Calculators/DecayReference.h"

#include "Core/Files.h"
#include "Core/Fnv1a.h"
#include "Core/Text.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_set>

namespace pole::decay {

namespace {

constexpr std::array<std::string_view, 5> kTables{"T1D", "T1E", "T2", "T3", "T4"};
constexpr std::string_view kHeader = "table,low,high,a,b,value";

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

int tenthsField(std::string_view field) {
    const auto value = parseTenths(field);
    if (!value) fail("Invalid decay reference values.");
    return *value;
}

int wholeInches(std::string_view field) {
    const int tenths = tenthsField(field);
    if (tenths % 10 != 0) fail("Invalid decay reference values.");
    return tenths / 10;
}

DecayReferenceCell parseCell(std::string_view line) {
    std::vector<std::string> fields = splitFields(line, ',');
    // One comma after the sixth field is tolerated.
    if (fields.size() == 7 && fields.back().empty()) fields.pop_back();
    if (fields.size() != 6 || fields[5].empty()) fail("Invalid decay reference row.");

    DecayReferenceCell cell;
    if (std::find(kTables.begin(), kTables.end(), fields[0]) == kTables.end()) fail("Invalid decay reference values.");
    cell.table = fields[0];
    cell.low = wholeInches(fields[1]);
    cell.high = wholeInches(fields[2]);
    if (cell.low > cell.high) fail("Invalid decay reference values.");
    cell.a = tenthsField(fields[3]);
    cell.b = tenthsField(fields[4]);
    if (fields[5] != "-") cell.value = tenthsField(fields[5]);
    return cell;
}

bool covers(const DecayReferenceCell& cell, std::string_view table, int circumference) {
    return cell.table == table && cell.low <= circumference && circumference <= cell.high;
}

int roundUpToInch(int tenths) { return ((tenths + 9) / 10) * 10; }

int roundDownToInch(int tenths) { return (tenths / 10) * 10; }

std::string_view tableFor(Kind kind) {
    switch (kind) {
        case Kind::ExteriorPocket:
            return "T2";
        case Kind::EnclosedPocket:
            return "T4";
        case Kind::HeartRot:
            return "T3";
        case Kind::ShellRot:
            break;
    }
    return {};
}

}  // namespace

DecayReferenceSet parseDecayReference(const std::string& text) {
    DecayReferenceSet set;
    set.version = fmt::format("ZUNO1-{:x}", fnv1a64LineText(text));

    bool headerSeen = false;
    std::set<std::tuple<std::string, int, int, int, int>> keys;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!headerSeen) {
            if (line != kHeader) fail("Invalid decay reference header.");
            headerSeen = true;
            continue;
        }
        DecayReferenceCell cell = parseCell(line);
        if (!keys.emplace(cell.table, cell.low, cell.high, cell.a, cell.b).second) {
            fail("Duplicate decay reference cell.");
        }
        set.cells.push_back(std::move(cell));
    }
    if (set.cells.empty()) fail("Decay reference data unavailable.");
    return set;
}

DecayReferenceSet loadDecayReference(const std::filesystem::path& file) {
    // What could not be read (a FIFO or folder is never read) is no table at all.
    std::string text;
    const FileDescriptor in = openRegularFile(file);
    if (in.valid()) {
        std::optional<FileBytes> read = readOpenFile(in.get(), kConfigurationFileLimit);
        if (read && read->tooLarge) fail("Decay reference file is too large.");
        if (read) text = std::move(read->bytes);
    }
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    return parseDecayReference(lines);
}

std::optional<std::int32_t> lookupDecayReference(const std::vector<DecayReferenceCell>& cells, std::string_view table,
                                                 std::int32_t circumference, std::int32_t a, std::int32_t b) {
    std::optional<std::int32_t> best;
    for (const DecayReferenceCell& cell : cells) {
        if (!covers(cell, table, circumference) || cell.a != a || cell.b != b) continue;
        if (!cell.value) return std::nullopt;
        if (!best || *cell.value > *best) best = cell.value;
    }
    return best;
}

std::optional<std::int32_t> lookupDecayReference(const DecayReferenceSet& set, std::string_view table,
                                                 std::int32_t circumference, std::int32_t a, std::int32_t b) {
    return lookupDecayReference(set.cells, table, circumference, a, b);
}

std::optional<std::int32_t> decayAreaTableValue(int original, const Area& area, const DecayReferenceSet& set) {
    const std::string_view table = tableFor(area.kind);
    if (table.empty()) return std::nullopt;
    // The tables are laid out in whole inches (a heart rot's shell in half
    // inches): the row of the dimensions rounded the conservative way decides
    // the area, so a fractional pocket is never deducted less than the next
    // whole size.
    std::optional<std::int32_t> rounded;
    switch (area.kind) {
        case Kind::ExteriorPocket:
            rounded = lookupDecayReference(set, table, original, roundUpToInch(area.first), roundUpToInch(area.second));
            break;
        case Kind::EnclosedPocket:
            rounded =
                lookupDecayReference(set, table, original, roundUpToInch(area.first), roundDownToInch(area.second));
            break;
        case Kind::HeartRot:
            // The shell rounded down to a half inch, at most 4.5 inches.
            rounded = lookupDecayReference(set, table, original, std::min((area.first / 5) * 5, 45), 0);
            break;
        case Kind::ShellRot:
            return std::nullopt;
    }
    if (rounded) return rounded;
    // Where the rounded row is missing or withdrawn, a row keyed with the
    // area's own fractional dimensions still decides it: the picker offers
    // those keys, and an area it offered must not end without a value.
    const std::int32_t b = area.kind == Kind::HeartRot ? 0 : area.second;
    return lookupDecayReference(set, table, original, area.first, b);
}

bool hasDecayReference(int original, const Area& area, const DecayReferenceSet& set) {
    if (!validateDecayInput(original, area).empty()) return false;
    switch (area.kind) {
        case Kind::ShellRot:
            return true;
        case Kind::HeartRot:
            // Shells of 1.0 and 1.5 inches are decided by the thin-shell rule, not a table.
            if (area.first == 10 || area.first == 15) return true;
            return lookupDecayReference(set, "T3", original, area.first, 0).has_value();
        case Kind::ExteriorPocket:
            return lookupDecayReference(set, "T2", original, area.first, area.second).has_value();
        case Kind::EnclosedPocket:
            return lookupDecayReference(set, "T4", original, area.first, area.second).has_value();
    }
    return false;
}

std::vector<int> decayValueChoices(int original, Kind kind, int dimension, int otherValue,
                                   const DecayReferenceSet& set) {
    if (kind == Kind::ShellRot || (dimension != 0 && dimension != 1) || (kind == Kind::HeartRot && dimension == 1)) {
        return {};
    }
    const std::string_view table = tableFor(kind);
    if (table.empty()) return {};

    // The keys a "-" cell withdraws for this circumference, gathered once:
    // the table may hold hundreds of thousands of cells.
    std::unordered_set<std::uint64_t> withdrawn;
    const auto key = [](const DecayReferenceCell& cell) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.a)) << 32) |
               static_cast<std::uint32_t>(cell.b);
    };
    for (const DecayReferenceCell& cell : set.cells) {
        if (!cell.value && covers(cell, table, original)) withdrawn.insert(key(cell));
    }

    std::set<int> choices;
    for (const DecayReferenceCell& cell : set.cells) {
        if (!covers(cell, table, original) || !cell.value) continue;
        // A heart rot is looked up by its shell alone (b 0); a row with another
        // b is never found, so its shell would be offered and then refused.
        if (kind == Kind::HeartRot && cell.b != 0) continue;
        const int choice = dimension == 0 ? cell.a : cell.b;
        if (choices.count(choice) != 0) continue;  // offered already: the checks below cost most
        if (kind != Kind::HeartRot && otherValue != 0 && otherValue != (dimension == 0 ? cell.b : cell.a)) continue;
        if (withdrawn.count(key(cell)) != 0) continue;
        if (decayInputProblem(original, Area{kind, cell.a, cell.b, 4, 'N'}) != nullptr) continue;
        choices.insert(choice);
    }
    if (kind == Kind::HeartRot) {
        for (const int thin : {10, 15}) {
            if (validateDecayInput(original, Area{Kind::HeartRot, thin, 0, 4, 'N'}).empty()) choices.insert(thin);
        }
    }
    return {choices.begin(), choices.end()};
}

}  // namespace pole::decay
