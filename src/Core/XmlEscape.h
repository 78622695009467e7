#pragma once

#include <string>
#include <string_view>

namespace pole {

// What one XML format escapes and refuses beside "&", "<" and ">", which are
// always written as entities. Every byte not named here is copied.
struct XmlEscaping {
    bool quote = false;       // '"' as &quot; (text that may stand in a double-quoted attribute)
    bool apostrophe = false;  // '\'' as &apos;
    // Tab, line feed and carriage return as &#9;, &#10; and &#13;, so that a
    // reader gives them back unchanged (it folds CR LF and blanks line breaks
    // in attributes); otherwise they are copied.
    bool lineBreakReferences = false;
    // When set, the std::runtime_error thrown for any other byte below 0x20,
    // which XML cannot carry; when null such bytes are copied.
    const char* controlSentence = nullptr;
    // With a control sentence: U+FFFE and U+FFFF, no XML characters either,
    // throw it too.
    bool refuseNonCharacters = false;
};

// Appends the text escaped by the rules to out. What out held before a
// refused byte stays; the escaped part may be left half written.
void appendXmlEscaped(std::string& out, std::string_view text, const XmlEscaping& rules);

// The text escaped by the rules.
std::string xmlEscaped(std::string_view text, const XmlEscaping& rules);

}  // namespace pole
