#include "Calculators/DecayPlanText.h"

#include <fmt/format.h>
#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace pole::decay {

namespace {

constexpr std::string_view kWord = "ZUNO1";

// Hands out the whitespace-separated tokens of a text one at a time.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
        if (position_ == text_.size()) return std::nullopt;
        const std::size_t start = position_;
        while (position_ < text_.size() && !isBlank(text_[position_])) ++position_;
        return text_.substr(start, position_ - start);
    }

    // The next token when it is a whole decimal integer (an optional sign,
    // then digits) that fits 32 bits.
    std::optional<std::int32_t> nextInteger() {
        const auto token = next();
        if (!token) return std::nullopt;
        // from_chars takes a minus sign but not a plus sign.
        const bool plus = token->front() == '+';
        const std::string_view digits = plus ? token->substr(1) : *token;
        if (plus && !digits.empty() && digits.front() == '-') return std::nullopt;
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    std::string_view text_;
    std::size_t position_ = 0;
};

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

bool isKnownKind(std::int32_t kind) {
    return kind >= static_cast<std::int32_t>(Kind::ShellRot) && kind <= static_cast<std::int32_t>(Kind::HeartRot);
}

}  // namespace

std::string serializeDecayPlan(const Input& input) {
    std::string text = fmt::format("{} {} {} {}", kWord, input.original, input.tableOneE ? 1 : 0, input.areas.size());
    for (const Area& area : input.areas) {
        text += fmt::format(" {} {} {} {} {}", static_cast<std::int32_t>(area.kind), area.first, area.second,
                            area.coverage, area.side);
    }
    return text;
}

Input decodeCalculatorInput(const std::string& text) {
    Input input;
    if (text.empty()) return input;

    Tokens tokens(text);
    const auto word = tokens.next();
    const auto original = tokens.nextInteger();
    const auto flag = tokens.nextInteger();
    const auto count = tokens.nextInteger();
    if (!word || *word != kWord || !original || *original < 14 || *original > 120 || !flag ||
        (*flag != 0 && *flag != 1) || !count || *count < 0 || *count > static_cast<std::int32_t>(kMaximumDecayAreas)) {
        fail("Unsupported or damaged calculator data.");
    }
    input.original = *original;
    input.tableOneE = *flag == 1;

    input.areas.reserve(static_cast<std::size_t>(*count));
    for (std::int32_t i = 0; i < *count; ++i) {
        const auto kind = tokens.nextInteger();
        const auto first = tokens.nextInteger();
        const auto second = tokens.nextInteger();
        const auto coverage = tokens.nextInteger();
        const auto side = tokens.next();
        if (!kind || !isKnownKind(*kind) || !first || !second || !coverage || !side || side->size() != 1) {
            fail("Invalid calculator area.");
        }
        input.areas.push_back(Area{static_cast<Kind>(*kind), *first, *second, *coverage, side->front()});
    }
    if (tokens.next()) fail("Unexpected calculator data.");
    return input;
}

}  // namespace pole::decay
