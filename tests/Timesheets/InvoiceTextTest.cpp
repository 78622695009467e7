/*
 * Checks the three text functions behind invoices: the validity rule, the escaping of XML
 * attributes and the name key of a template. They treat bad input differently: isValidInvoiceText
 * answers false, while the other two throw with a message. Lengths are counted in bytes
 * throughout, so accented letters count double.
 */
#include "Timesheets/InvoiceText.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace pole;

namespace {

// When empty text is not allowed, text of nothing but white space is refused as well. Control
// characters are refused even where empty text is allowed, and DEL counts as one.
TEST(InvoiceText, AppliesTheSharedTextRule) {
    const struct {
        std::string text;
        std::size_t max;
        bool emptyAllowed;
        bool valid;
    } cases[] = {
        {"abc", 3, false, true},
        {"abcd", 3, false, false},
        {"", 3, false, false},
        {"", 3, true, true},
        {" \r\n", 3, false, false},
        {"   ", 3, false, false},
        {"   ", 3, true, true},
        {"a\tb", 80, true, false},
        {std::string("a\0b", 3), 80, true, false},
        {"a\x7F", 80, true, false},
        {"a\x1F", 80, true, false},
        {"\xC3\xA9t\xC3\xA9", 5, false, true},  // UTF-8 counts in bytes
        {"\xC3\xA9t\xC3\xA9", 4, false, false},
        {"\xFF", 1, false, true},  // bytes from 0x80 up are not tested further
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidInvoiceText(c.text, c.max, c.emptyAllowed), c.valid) << '"' << c.text << '"';
    }
}

TEST(InvoiceText, EscapesAttributeValues) {
    // The result starts with a space, so attributes can be appended straight after an element name
    // or one another.
    EXPECT_EQ(escapeInvoiceText("label", ""), " label=\"\"");
    EXPECT_EQ(escapeInvoiceText("label", "A&B <c> \"d\" 'e'"), " label=\"A&amp;B &lt;c&gt; &quot;d&quot; 'e'\"");
    // An XML parser turns a literal tab or line break in an attribute into a space. Written as
    // character references they survive reading back.
    EXPECT_EQ(escapeInvoiceText("x", "a\tb\nc\rd\r\n"), " x=\"a&#9;b&#10;c&#13;d&#13;&#10;\"");
    EXPECT_EQ(escapeInvoiceText("x", "\xC3\xA9\x7F"), " x=\"\xC3\xA9\x7F\"");
}

// Two kinds of refusal are kept apart. Bytes that are not valid UTF-8 get one message; characters
// that decode well but are barred from XML, such as U+FFFE and U+FFFF, get the other.
TEST(InvoiceText, RefusesValuesNoXmlDocumentCanHold) {
    const struct {
        std::string value;
        const char* message;
    } cases[] = {
        {std::string("a\0b", 3), "Invalid XML control character."},
        {"\x01", "Invalid XML control character."},
        {"\x08", "Invalid XML control character."},
        {"\x0B", "Invalid XML control character."},
        {"\x0C", "Invalid XML control character."},
        {"\x0E", "Invalid XML control character."},
        {"\x1F", "Invalid XML control character."},
        {"\xEF\xBF\xBE", "Invalid XML control character."},
        {"\xEF\xBF\xBF", "Invalid XML control character."},
        {"\xFF", "Invalid UTF-8 invoice text."},
        {"\xC3", "Invalid UTF-8 invoice text."},
        {"\xED\xA0\x80", "Invalid UTF-8 invoice text."},  // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { escapeInvoiceText("x", c.value); }, test::ThrowsWithText(c.message))
            << testing::PrintToString(c.value);
    }
}

// White space is trimmed before the length is checked, so 84 bytes with four outer spaces still
// pass. Lower-casing covers letters beyond ASCII.
TEST(InvoiceTemplateNameKey, TrimsAndLowerCases) {
    const struct {
        std::string label;
        std::string key;
    } cases[] = {
        {"New Invoice", "new invoice"},
        {" \t New INVOICE \r\n", "new invoice"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ -> été
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},    // ΣΑ -> σα
        {"\xD0\x96", "\xD0\xB6"},                    // Ж -> ж
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},    // Deseret capital, outside the BMP
        {"ß", "ß"},
        {std::string(80, 'A'), std::string(80, 'a')},
        {"  " + std::string(80, 'B') + "  ", std::string(80, 'b')},  // 80 bytes after trimming
        {"a\xC2\xA0", "a\xC2\xA0"},                                  // a no-break space is not trimmed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(invoiceTemplateNameKey(c.label), c.key) << c.label;
    }
    // Labels that differ only in case or outer white space share a key, so comparing keys finds
    // duplicate names.
    EXPECT_EQ(invoiceTemplateNameKey("Rate Sheet"), invoiceTemplateNameKey("  rate sheet\t"));
}

// A tab is trimmed at the ends but refused inside the name. The label with one accented letter has
// 80 characters but 81 bytes, and so is too long. Broken UTF-8 has a message of its own.
TEST(InvoiceTemplateNameKey, RefusesInvalidNames) {
    const struct {
        std::string label;
        const char* message;
    } cases[] = {
        {"", "Enter a template name (1-80 UTF-8 bytes)."},
        {" \t\r\n", "Enter a template name (1-80 UTF-8 bytes)."},
        {std::string(81, 'a'), "Enter a template name (1-80 UTF-8 bytes)."},
        {std::string(40, 'a') + "\xC3\xA9" + std::string(39, 'a'), "Enter a template name (1-80 UTF-8 bytes)."},
        {"a\tb", "Enter a template name (1-80 UTF-8 bytes)."},
        {"a\x7F", "Enter a template name (1-80 UTF-8 bytes)."},
        {std::string("a\0", 2), "Enter a template name (1-80 UTF-8 bytes)."},
        {"\xFF", "Invalid template name text."},
        {"ab\xC3", "Invalid template name text."},
        {"\xC0\xAF", "Invalid template name text."},  // overlong
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { invoiceTemplateNameKey(c.label); }, test::ThrowsWithText<std::invalid_argument>(c.message))
            << testing::PrintToString(c.label);
    }
}

}  // namespace
