/*
 * Parses the text of an invoice calculation into a tree of nodes by recursive descent, checking it
 * on the way. checkCalculationText sets up a cursor and calls parseCalculation for sums, which
 * calls parseProduct, which calls parseOperand; a parenthesis or function argument leads back to
 * parseCalculation. The one cursor passed along holds the position and the node count, so the node
 * limit covers the whole text. The first fault ends the parse by an exception. orderVariables
 * stands apart from the parser and looks for cycles in a reference map it is given.
 */
#include "Timesheets/InvoiceCalculation.h"

#include "Core/Text.h"
#include "Timesheets/InvoiceFields.h"

#include <algorithm>
#include <stdexcept>

namespace pole {

namespace {

// Bounds the recursion. The outermost level is 0, so 24 nested parentheses pass and the 25th
// fails.
constexpr int kMaxLevel = 24;
constexpr int kMaxNodes = 256;
constexpr std::size_t kMaxTextBytes = 512;
constexpr std::int64_t kMaxWholeNumber = 1'000'000'000;
// One billion units in millionths, the same bound as kMaxWholeNumber.
constexpr std::int64_t kMaxMillionths = 1'000'000'000'000'000;
constexpr int kMaxDecimals = 6;

[[noreturn]] void fail(const std::string& message) { throw std::invalid_argument(message); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool atEnd(const CalculationCursor& cursor) { return cursor.position >= cursor.size; }
// The '\0' at the end matches no digit, letter or operator, so the scanning loops stop there
// without a test of their own. A zero byte inside the text looks the same; atEnd tells the two
// apart.
char peek(const CalculationCursor& cursor) { return atEnd(cursor) ? '\0' : cursor.bytes[cursor.position]; }

void skipBlanks(CalculationCursor& cursor) {
    while (!atEnd(cursor) && isBlank(peek(cursor))) ++cursor.position;
}

// Every node must be made here, or it escapes the limit: the 257th throws. Parentheses and a unary
// plus make none.
CalculationNode makeNode(CalculationCursor& cursor, std::int32_t kind) {
    if (++cursor.nodes > kMaxNodes) fail("Calculation is too complex.");
    CalculationNode node;
    node.kind = kind;
    return node;
}

struct FunctionShape {
    const char* name;
    std::size_t minArgs;
    std::size_t maxArgs;
};

constexpr FunctionShape kFunctions[] = {
    {"count", 0, 0}, {"sum", 1, 1}, {"avg", 1, 1},   {"min", 1, 2},  {"max", 1, 2},
    {"round", 1, 2}, {"abs", 1, 1}, {"floor", 1, 1}, {"ceil", 1, 1},
};

// sum and avg always, min and max with one argument: the argument is a field.
bool isAggregateCall(const CalculationNode& call) {
    if (call.text == "sum" || call.text == "avg") return true;
    return (call.text == "min" || call.text == "max") && call.children.size() == 1;
}

// Reads a number without floating point, so no rounding occurs: "2.5" gives whole 2 and fraction
// 5, padded to 500000, and the value 2500000. ".5" and "5." are accepted, a lone "." is not.
CalculationNode parseNumber(CalculationCursor& cursor) {
    std::int64_t whole = 0;
    bool wholeDigits = false;
    while (isDigit(peek(cursor))) {
        wholeDigits = true;
        whole = whole * 10 + (peek(cursor) - '0');
        // Tested after each digit, which keeps the next multiplication by ten far from overflowing
        // however long the digits run.
        if (whole > kMaxWholeNumber) fail("Number is too large.");
        ++cursor.position;
    }
    std::int64_t fraction = 0;
    if (peek(cursor) == '.') {
        ++cursor.position;
        int decimals = 0;
        while (isDigit(peek(cursor))) {
            if (++decimals > kMaxDecimals) fail("Use at most six decimal places.");
            fraction = fraction * 10 + (peek(cursor) - '0');
            ++cursor.position;
        }
        if (!wholeDigits && decimals == 0) fail("Enter a number after the decimal point.");
        for (; decimals < kMaxDecimals; ++decimals) fraction *= 10;
    }
    CalculationNode node = makeNode(cursor, CalculationNode::Number);
    // Needed besides the test on the whole part: 1000000000 passes, 1000000000.000001 does not.
    node.value = checkCalculationUnits(whole * 1'000'000 + fraction);
    return node;
}

// A name becomes a call when "(" follows, blanks between them allowed; otherwise it is a Name
// node, even for "sum". Whether a plain name exists is not checked here.
CalculationNode parseNameOrCall(CalculationCursor& cursor, int level) {
    const std::size_t start = cursor.position;
    while (isLetter(peek(cursor)) || isDigit(peek(cursor)) || peek(cursor) == '_') ++cursor.position;
    const std::string name = asciiLower(std::string_view(cursor.bytes + start, cursor.position - start));
    skipBlanks(cursor);
    if (peek(cursor) != '(') {
        CalculationNode node = makeNode(cursor, CalculationNode::Name);
        node.text = name;
        return node;
    }
    ++cursor.position;
    std::vector<CalculationNode> arguments;
    skipBlanks(cursor);
    if (peek(cursor) == ')') {
        ++cursor.position;
    } else {
        for (;;) {
            // After a comma another argument is required: in "min(a,)" the operand parser meets
            // ")" and fails.
            arguments.push_back(parseCalculation(cursor, level + 1));
            skipBlanks(cursor);
            if (peek(cursor) == ',') {
                ++cursor.position;
                continue;
            }
            if (peek(cursor) == ')') {
                ++cursor.position;
                break;
            }
            fail("Missing function closing parenthesis.");
        }
    }
    const auto shape = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                    [&](const FunctionShape& f) { return name == f.name; });
    // Looked up after the arguments are parsed, so a fault inside them is reported before an
    // unknown function name.
    if (shape == std::end(kFunctions) || arguments.size() < shape->minArgs || arguments.size() > shape->maxArgs) {
        fail("Unknown calculation function or wrong argument count: " + name);
    }
    CalculationNode call = makeNode(cursor, CalculationNode::Call);
    call.text = name;
    call.children = std::move(arguments);
    // Must follow the count check above, which makes sure that an aggregate has a first child to
    // look at. "sum(a+b)" fails here, while "min(a+b, 2)" is no aggregate and passes.
    if (isAggregateCall(call) && call.children[0].kind != CalculationNode::Name) {
        fail("Aggregate functions require a numeric field name.");
    }
    return call;
}

// Signs bind tighter than "*" and "/", so "-2*3" is (-2)*3. Each sign goes one level deeper, which
// bounds a long run of signs just like nested parentheses.
CalculationNode parseOperand(CalculationCursor& cursor, int level) {
    if (level > kMaxLevel) fail("Calculation nesting is too deep.");
    skipBlanks(cursor);
    const char c = peek(cursor);
    if (!atEnd(cursor) && c == '+') {
        ++cursor.position;
        return parseOperand(cursor, level + 1);
    }
    if (!atEnd(cursor) && c == '-') {
        ++cursor.position;
        CalculationNode operand = parseOperand(cursor, level + 1);
        CalculationNode negation = makeNode(cursor, CalculationNode::Negation);
        negation.text = "-";
        negation.children.push_back(std::move(operand));
        return negation;
    }
    if (!atEnd(cursor) && c == '(') {
        ++cursor.position;
        CalculationNode inner = parseCalculation(cursor, level + 1);
        skipBlanks(cursor);
        if (peek(cursor) != ')' || atEnd(cursor)) fail("Missing closing parenthesis.");
        ++cursor.position;
        return inner;
    }
    if (!atEnd(cursor) && (isDigit(c) || c == '.')) return parseNumber(cursor);
    if (!atEnd(cursor) && (isLetter(c) || c == '_')) return parseNameOrCall(cursor, level);
    fail("Expected a number, field, variable or parenthesis in calculation.");
}

CalculationNode combine(CalculationCursor& cursor, char op, CalculationNode left, CalculationNode right) {
    CalculationNode node = makeNode(cursor, CalculationNode::Operator);
    node.text = std::string(1, op);
    node.children.push_back(std::move(left));
    node.children.push_back(std::move(right));
    return node;
}

// The loop groups from the left: "8/4/2" becomes (8/4)/2. Recursing for the right side would turn
// it into 8/(4/2).
CalculationNode parseProduct(CalculationCursor& cursor, int level) {
    CalculationNode left = parseOperand(cursor, level);
    for (;;) {
        skipBlanks(cursor);
        const char op = peek(cursor);
        if (atEnd(cursor) || (op != '*' && op != '/')) return left;
        ++cursor.position;
        CalculationNode right = parseOperand(cursor, level);
        left = combine(cursor, op, std::move(left), std::move(right));
    }
}

// Walks depth first: open holds the names on the current path, finished those fully explored. With
// a referring to b and b to a, the walk enters a, then b, and meets a still open, so the message
// names a. A name that refers to itself fails the same way.
void visitVariable(const std::string& name, const std::map<std::string, std::set<std::string>>& references,
                   const std::set<std::string>& names, std::set<std::string>& open, std::set<std::string>& finished) {
    if (finished.count(name) != 0) return;
    if (open.count(name) != 0) fail("Circular variable reference: " + name);
    open.insert(name);
    const auto refs = references.find(name);
    if (refs != references.end()) {
        for (const std::string& referred : refs->second) {
            // A reference outside names, such as a catalogue field, has no calculation to follow
            // and is passed over without an error.
            if (names.count(referred) != 0) visitVariable(referred, references, names, open, finished);
        }
    }
    open.erase(name);
    finished.insert(name);
}

}  // namespace

// The parser does not read this list but kFunctions, so a new function has to be added to both.
const std::vector<std::string>& invoiceReservedNames() {
    static const std::vector<std::string> names = {"count", "sum",   "avg",   "min", "max",
                                                   "abs",   "round", "floor", "ceil"};
    return names;
}

// Handles the loosest operators, so "2+3*4" becomes a sum of 2 and a product. It stops at the
// first other character and leaves it unread for the caller, which expects a ")", a comma or the
// end.
CalculationNode parseCalculation(CalculationCursor& cursor, int level) {
    CalculationNode left = parseProduct(cursor, level);
    for (;;) {
        skipBlanks(cursor);
        const char op = peek(cursor);
        if (atEnd(cursor) || (op != '+' && op != '-')) return left;
        ++cursor.position;
        CalculationNode right = parseProduct(cursor, level);
        left = combine(cursor, op, std::move(left), std::move(right));
    }
}

CalculationCheck checkCalculationText(std::string_view text) {
    // Text of blanks alone gets past this test and fails in parseOperand instead.
    if (text.empty() || text.size() > kMaxTextBytes) {
        fail("Calculation must contain 1-512 characters.");
    }
    CalculationCursor cursor{text.data(), text.size(), 0, 0};
    CalculationCheck check;
    check.root = parseCalculation(cursor, 0);
    skipBlanks(cursor);
    // Catches what the parser left unread, such as the 3 in "2 3" or the parenthesis in "1)".
    if (!atEnd(cursor)) fail("Unexpected character in calculation.");
    collectFieldReferences(check.root, check);
    return check;
}

// An aggregate's field goes into the aggregates alone: "sum(a)+round(b)" gives aggregates {a} and
// names {b}. Function names are not collected.
void collectFieldReferences(const CalculationNode& node, CalculationCheck& check) {
    if (node.kind == CalculationNode::Name) {
        check.names.insert(node.text);
        return;
    }
    if (node.kind == CalculationNode::Call && isAggregateCall(node)) {
        check.aggregates.insert(node.children[0].text);
        return;
    }
    for (const CalculationNode& child : node.children) collectFieldReferences(child, check);
}

// Compares exactly, so the caller must lower-case first: "Sum" gives false. The lookup reports an
// unknown key by throwing, which here is the ordinary answer for a free name.
bool isInvoiceReservedName(std::string_view name) {
    const auto& reserved = invoiceReservedNames();
    if (std::find(reserved.begin(), reserved.end(), name) != reserved.end()) return true;
    try {
        lookupInvoiceField(name);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// Hands back no order; returning without a throw is the whole result. Starting from every name
// also finds a cycle that the others do not lead to.
void orderVariables(const std::set<std::string>& names,
                    const std::map<std::string, std::set<std::string>>& references) {
    std::set<std::string> open;
    std::set<std::string> finished;
    for (const std::string& name : names) visitVariable(name, references, names, open, finished);
}

std::int64_t checkCalculationUnits(std::int64_t millionths) {
    if (millionths > kMaxMillionths || millionths < -kMaxMillionths) {
        fail("Calculation exceeds one billion units.");
    }
    return millionths;
}

}  // namespace pole
