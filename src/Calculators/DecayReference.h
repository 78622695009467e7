#pragma once

#include "Calculators/DecayInput.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole::decay {

// One row of decay-v1.csv: the table value for keys a and b (tenths) on poles
// whose original circumference lies in low..high (whole inches); no value for
// a "-" cell, which withdraws the combination for its range.
struct DecayReferenceCell {
    std::string table;
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::optional<std::int32_t> value;
};

struct DecayReferenceSet {
    std::vector<DecayReferenceCell> cells;
    // "ZUNO1-" and the FNV-1a hash of the text in lower-case hexadecimal.
    std::string version;
};

// Parses the whole text of decay-v1.csv; throws std::runtime_error with the
// sentence of the first fault.
DecayReferenceSet parseDecayReference(const std::string& text);

// Reads the whole file, CR LF taken as LF, and parses it. A file that cannot
// be read counts as empty, which gives "Decay reference data unavailable.";
// one above 24 MiB gives "Decay reference file is too large.".
DecayReferenceSet loadDecayReference(const std::filesystem::path& file);

// The largest value among the cells of the table whose range holds the
// circumference and whose keys equal a and b; no value when none matches or
// when a matching cell is a "-" cell.
std::optional<std::int32_t> lookupDecayReference(const std::vector<DecayReferenceCell>& cells, std::string_view table,
                                                 std::int32_t circumference, std::int32_t a, std::int32_t b);
std::optional<std::int32_t> lookupDecayReference(const DecayReferenceSet& set, std::string_view table,
                                                 std::int32_t circumference, std::int32_t a, std::int32_t b);

// The value of the table that decides the area (T2, T4, or T3 for a heart
// rot): the row of the dimensions as the tables are laid out (a pocket's
// width or diameter rounded up to whole inches, its depth up and its shell
// down; a heart rot's shell down to a half inch, at most 4.5) where it holds
// a value; otherwise the row keyed with the area's own, possibly fractional,
// dimensions, the very row for which hasDecayReference accepted the area. No
// value when neither gives one.
std::optional<std::int32_t> decayAreaTableValue(int original, const Area& area, const DecayReferenceSet& set);

// Whether the calculator can evaluate the area as given: it passes the area
// check and, where a table decides it, the table holds a value for its own
// dimensions.
bool hasDecayReference(int original, const Area& area, const DecayReferenceSet& set);

// The table values a dimension of an area may take (tenths, ascending, each
// once); dimension 0 is the area's first, 1 its second; otherValue is the
// other dimension, 0 while it is not chosen.
std::vector<int> decayValueChoices(int original, Kind kind, int dimension, int otherValue,
                                   const DecayReferenceSet& set);

}  // namespace pole::decay
