/*
 * Checks the rewriting of free-text notes: quotes after a number become prime marks, line breaks
 * become spaces, and text with forbidden characters or more than 255 units is refused with an
 * exception.
 */
#include "Inspection/Notes.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace pole;

namespace {

// A quote becomes a prime only after a digit, with spaces allowed between, and not when an x
// follows. A hyphen or an accented letter after it does not stop the change. CR and LF each become
// one space, so a quote on the line after 12 still converts.
TEST(NormalizeNotes, QuotesAndLineBreaks) {
    const struct {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"5'6\"", u"5\u20326\u2033"},
        {u"5 'x", u"5 'x"},
        {u"'6", u"'6"},
        {u"12  \"", u"12  \u2033"},
        {u"12\"x", u"12\"x"},
        {u"12\"-", u"12\u2033-"},
        {u"A'B", u"A'B"},
        {u"it's", u"it's"},
        {u"12\r\n\"", u"12  \u2033"},
        {u"line\rone\nline two", u"line one line two"},
        {u"12\"\u00e9", u"12\u2033\u00e9"},
        {u"", u""},
        {u"\u00e9t\u00e9 \U0001F600", u"\u00e9t\u00e9 \U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeNotes(c.in), c.out);
}

TEST(NormalizeNotes, Refusals) {
    // The text with a NUL needs its length of 5 given, since a plain literal would end at that
    // character.
    const std::u16string refused[] = {u"tab\there", u"back`tick", u"del\x7f", std::u16string(u"nul\0x", 5), u"\x1b"};
    for (const auto& text : refused) {
        EXPECT_THAT([&] { normalizeNotes(text); },
                    test::ThrowsWithText("Notes cannot contain control characters or backticks"));
    }
    EXPECT_NO_THROW(normalizeNotes(std::u16string(255, u'a')));
    EXPECT_THAT([&] { normalizeNotes(std::u16string(256, u'a')); },
                test::ThrowsWithText("Notes cannot exceed 255 characters"));
    // Units, not characters: 128 faces are 256 units.
    std::u16string faces;
    for (int i = 0; i < 128; ++i) faces += u"\U0001F600";
    EXPECT_THROW(normalizeNotes(faces), std::runtime_error);
}

}  // namespace
