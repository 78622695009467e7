#include "Core/XmlEscape.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <string>

using namespace pole;

namespace {

// Each rule turned on alone, over one text that holds every byte a rule
// speaks of: the rule changes its own bytes and nothing else.
TEST(XmlEscape, EachRuleChangesOnlyItsOwnBytes) {
    const std::string text =
        std::string("a&b<c>d\"e'f\tg\nh\ri\x7F\xC3\xA9\x01", 21) + std::string(1, '\0') + "\xEF\xBF\xBE";
    const std::string tail = "\x7F\xC3\xA9\x01" + std::string(1, '\0') + "\xEF\xBF\xBE";
    const struct {
        const char* what;
        XmlEscaping rules;
        std::string escaped;
    } cases[] = {
        {"markup only", {}, "a&amp;b&lt;c&gt;d\"e'f\tg\nh\ri" + tail},
        {"quote", {.quote = true}, "a&amp;b&lt;c&gt;d&quot;e'f\tg\nh\ri" + tail},
        {"apostrophe", {.apostrophe = true}, "a&amp;b&lt;c&gt;d\"e&apos;f\tg\nh\ri" + tail},
        {"line breaks", {.lineBreakReferences = true}, "a&amp;b&lt;c&gt;d\"e'f&#9;g&#10;h&#13;i" + tail},
        // Refusing non-characters without a sentence to throw copies them.
        {"non-characters alone", {.refuseNonCharacters = true}, "a&amp;b&lt;c&gt;d\"e'f\tg\nh\ri" + tail},
    };
    for (const auto& c : cases) EXPECT_EQ(xmlEscaped(text, c.rules), c.escaped) << c.what;
}

TEST(XmlEscape, RefusesControlBytesAndNonCharactersWithTheFormatsSentence) {
    const XmlEscaping controls{.controlSentence = "No control bytes."};
    const XmlEscaping both{.controlSentence = "No control bytes.", .refuseNonCharacters = true};
    // Tab, line feed and carriage return are no control bytes to refuse:
    // copied or written as references, as the format says.
    EXPECT_EQ(xmlEscaped("\t\n\r", controls), "\t\n\r");
    EXPECT_EQ(xmlEscaped("\t\n\r", {.lineBreakReferences = true, .controlSentence = "x"}), "&#9;&#10;&#13;");
    // DEL and other bytes from 0x7F up are characters.
    EXPECT_EQ(xmlEscaped("\x7F\xC3\xA9\xEF\xBF\xBD", both), "\x7F\xC3\xA9\xEF\xBF\xBD");
    EXPECT_EQ(xmlEscaped("\xEF\xBF\xBE\xEF\xBF\xBF", controls), "\xEF\xBF\xBE\xEF\xBF\xBF");

    const struct {
        std::string text;
        bool refusedByControls;
    } refused[] = {
        {std::string("a\0b", 3), true}, {"\x01", true},           {"a\x0B", true},          {"\x1F", true},
        {"x\xEF\xBF\xBE", false},       {"\xEF\xBF\xBFy", false}, {"&\xEF\xBF\xBE", false},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(test::messageOf([&] { xmlEscaped(c.text, both); }), "No control bytes.");
        if (c.refusedByControls) EXPECT_EQ(test::messageOf([&] { xmlEscaped(c.text, controls); }), "No control bytes.");
    }
    // A half non-character at the end is copied (it is no UTF-8 either; the
    // formats check that themselves).
    EXPECT_EQ(xmlEscaped("\xEF\xBF", both), "\xEF\xBF");
}

TEST(XmlEscape, AppendsAfterWhatTheTextHeld) {
    std::string out = " name=\"";
    appendXmlEscaped(out, "a&b", {.quote = true});
    EXPECT_EQ(out, " name=\"a&amp;b");
}

}  // namespace
