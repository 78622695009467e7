#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The small arithmetic language of invoice calculations: numbers, names,
// + - * /, unary signs, parentheses and a few functions. Calculations are
// parsed and checked here, never evaluated.

struct CalculationNode {
    enum Kind : std::int32_t { Number = 0, Name = 1, Negation = 2, Operator = 3, Call = 4 };

    std::int32_t kind = Number;
    std::int64_t value = 0;  // a number in millionths
    std::string text;        // lower-cased name or function; "+", "-", "*", "/"
    std::vector<CalculationNode> children;
};

struct CalculationCheck {
    CalculationNode root;
    std::set<std::string> names;       // names referred to outside an aggregate
    std::set<std::string> aggregates;  // field names inside sum, avg, min(x), max(x)
};

// Where the parser stands in one text.
struct CalculationCursor {
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    int nodes = 0;
};

// The nine function names: count, sum, avg, min, max, abs, round, floor, ceil.
const std::vector<std::string>& invoiceReservedNames();

// Parses and checks a whole calculation of 1 to 512 bytes and collects what it
// refers to. Throws std::invalid_argument with the first fault's sentence.
CalculationCheck checkCalculationText(std::string_view text);

// Parses one sum at the cursor at this nesting level and advances the cursor.
CalculationNode parseCalculation(CalculationCursor& cursor, int level);

// Adds the node's names and aggregate fields to the check's two sets.
void collectFieldReferences(const CalculationNode& node, CalculationCheck& check);

// True for a function name or a key the field catalogue knows (lower-cased).
bool isInvoiceReservedName(std::string_view name);

// Refuses a cycle among named calculations: references maps each variable
// name (lower-cased) to the names its calculation refers to. Throws
// std::invalid_argument "Circular variable reference: " + the first variable
// entered twice.
void orderVariables(const std::set<std::string>& names, const std::map<std::string, std::set<std::string>>& references);

// The value when its magnitude is at most one billion whole units, else throws
// "Calculation exceeds one billion units.".
std::int64_t checkCalculationUnits(std::int64_t millionths);

}  // namespace pole
