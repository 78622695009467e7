/*
 * Checks the text helpers with tables of accepted and refused input: decimal and digit parsing,
 * trimming, splitting, conversion between UTF-8 and UTF-16, and hex. The number parsers report bad
 * input as an empty optional, whereas the converting functions throw a fixed sentence.
 */
#include "Core/Text.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pole;

namespace {

// Shared by two tests: the expected number is in hundredths for parseDecimal and is the plain
// value for parseDigits.
struct DecimalCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

// The upper bound applies to the whole part alone: "100000.99" passes although "100001" does not.
// A lone point counts as 0, and a third decimal is refused.
TEST(ParseDecimal, FollowsTheGrammar) {
    const DecimalCase cases[] = {
        {"12", 1200},
        {"12.5", 1250},
        {"12.05", 1205},
        {".5", 50},
        {"7.", 700},
        {".", 0},
        {"100000.99", 10000099},
        {"0100000.00", 10000000},
        {"100000.5", 10000050},
        {"0", 0},
        {"00.01", 1},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1e3", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.234", std::nullopt},
        {"1.2.3", std::nullopt},
        {"100001", std::nullopt},
        {"+1", std::nullopt},
        {"1.a", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDecimal(c.text), c.expected) << '"' << c.text << '"';
    }
}

// 2147483647 is the largest 32-bit signed value; one more must be refused, not wrapped round.
TEST(ParseDigits, AcceptsOnlyWholeDigitTextsThatFit) {
    const DecimalCase cases[] = {
        {"0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDigits(c.text), c.expected) << '"' << c.text << '"';
    }
}

// Form feeds stay, and so do the two bytes of a non-breaking space: only space, tab, carriage
// return and line feed are trimmed, and only at the ends.
TEST(TrimWhitespace, RemovesOnlyTheFourBlanks) {
    EXPECT_EQ(trimWhitespace(" \t\r\nabc \t\r\n"), "abc");
    EXPECT_EQ(trimWhitespace(" \t\r\n"), "");
    EXPECT_EQ(trimWhitespace("a b"), "a b");
    EXPECT_EQ(trimWhitespace("\fx\f"), "\fx\f");
    EXPECT_EQ(trimWhitespace("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // non-breaking spaces kept
}

// The result has one field more than there are separators, so empty text still gives a single
// empty field.
TEST(SplitFields, KeepsEveryField) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitFields("a\t\tb\t", '\t'), (V{"a", "", "b", ""}));
    EXPECT_EQ(splitFields("", ','), (V{""}));
    EXPECT_EQ(splitFields(",", ','), (V{"", ""}));
    EXPECT_EQ(splitFields("abc", ','), (V{"abc"}));
}

TEST(Utf, ConvertsValidTextBothWays) {
    // The third sample is split into two literals because a hex escape takes in every hex digit
    // that follows; joined up, the "6" would become part of it.
    const std::string samples[] = {"",
                                   "plain",
                                   "5\xE2\x80\xB2"
                                   "6\xE2\x80\xB3",
                                   "\xF0\x9F\x98\x80 face",
                                   "\xC3\xA9t\xC3\xA9",
                                   std::string("nul\0byte", 8)};
    for (const auto& s : samples) {
        EXPECT_EQ(toUtf8(toUtf16(s)), s);
    }
    // A round trip alone would not notice two errors that cancel out, so this pins the units.
    // U+1F600 less 0x10000 is 0xF600, whose upper ten bits give D83D and lower ten DE00.
    EXPECT_EQ(toUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(Utf, RefusesInvalidUtf8) {
    const char* invalid[] = {
        "\x80",              // lone continuation byte
        "\xC3",              // truncated
        "\xC0\xAF",          // overlong
        "\xE0\x80\xAF",      // overlong three-byte
        "\xED\xA0\x80",      // encoded surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xFF",              // never valid
        "ab\xE2\x82",        // truncated at the end
    };
    for (const char* text : invalid) {
        // The converter and the validity check must agree on every one of these texts.
        EXPECT_THAT([&] { toUtf16(text); }, test::ThrowsWithText("Invalid UTF-8.")) << "accepted " << text;
        EXPECT_FALSE(isValidUtf8(text));
    }
}

// A character beyond U+FFFF counts as two units, so the last sample has length 3.
TEST(Utf, Utf16LengthCountsCodeUnits) {
    const std::string samples[] = {"", "abc", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80x"};
    for (const std::string& text : samples) {
        EXPECT_EQ(utf16Length(text), toUtf16(text).size()) << text;
    }
}

// The cases are a lone high half, a lone low half, a high half followed by a letter, and a pair in
// the wrong order.
TEST(Utf, RefusesUnpairedSurrogates) {
    const std::u16string invalid[] = {{0xD800}, {0xDC00}, {u'a', 0xD83D, u'b'}, {0xDE00, 0xD83D}};
    for (const auto& text : invalid) {
        EXPECT_THAT([&] { toUtf8(text); }, test::ThrowsWithText("Invalid Unicode in XML."));
    }
}

// Decoding takes digits in either case, while encoding gives lower case. An odd number of digits
// is refused, as are characters that are no hex digits.
TEST(Hex, EncodesAndDecodes) {
    EXPECT_EQ(toLowerHex(std::string("\x00\x0a\xff\x7f", 4)), "000aff7f");
    EXPECT_EQ(decodeHex("0A0b"), std::string("\x0a\x0b"));
    EXPECT_EQ(decodeHex(""), "");
    for (const char* bad : {"0G", "abc", "0", "  "}) {
        EXPECT_THAT([&] { decodeHex(bad); }, test::ThrowsWithText("Invalid hex data.")) << bad;
    }
}

}  // namespace
