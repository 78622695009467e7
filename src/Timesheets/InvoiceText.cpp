#include "Timesheets/InvoiceText.h"

#include "Core/Text.h"

#include <QChar>

#include <stdexcept>

namespace pole {

namespace {

bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// U+FFFE and U+FFFF are valid UTF-8 but not XML characters.
bool holdsNonCharacter(std::string_view value) {
    return value.find("\xEF\xBF\xBE") != std::string_view::npos || value.find("\xEF\xBF\xBF") != std::string_view::npos;
}

}  // namespace

bool isValidInvoiceText(std::string_view text, std::size_t maxBytes, bool emptyAllowed) {
    if (text.size() > maxBytes) return false;
    if (!emptyAllowed && trimWhitespace(text).empty()) return false;
    for (const char c : text) {
        if (isControlByte(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string escapeInvoiceText(std::string_view name, std::string_view value) {
    std::string out;
    out.reserve(name.size() + value.size() + 4);
    out += ' ';
    out += name;
    out += "=\"";
    for (const char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // A reader turns literal tabs and line breaks in attributes into blanks.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    throw std::runtime_error("Invalid XML control character.");
                }
                out += c;
        }
    }
    out += '"';
    // Checked after the control bytes so that those keep their own message.
    if (holdsNonCharacter(value)) throw std::runtime_error("Invalid XML control character.");
    if (!isValidUtf8(value)) throw std::runtime_error("Invalid UTF-8 invoice text.");
    return out;
}

std::string invoiceTemplateNameKey(std::string_view label) {
    const std::string trimmed = trimWhitespace(label);
    if (!isValidInvoiceText(trimmed, 80, false)) {
        throw std::invalid_argument("Enter a template name (1-80 UTF-8 bytes).");
    }
    if (!isValidUtf8(trimmed)) throw std::invalid_argument("Invalid template name text.");
    const std::u16string wide = toUtf16(trimmed);
    std::u16string lowered;
    lowered.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        if (QChar::isHighSurrogate(cp) && i + 1 < wide.size()) {
            cp = QChar::surrogateToUcs4(wide[i], wide[i + 1]);
            ++i;
        }
        const char32_t lower = QChar::toLower(cp);
        if (QChar::requiresSurrogates(lower)) {
            lowered += static_cast<char16_t>(QChar::highSurrogate(lower));
            lowered += static_cast<char16_t>(QChar::lowSurrogate(lower));
        } else {
            lowered += static_cast<char16_t>(lower);
        }
    }
    return toUtf8(lowered);
}

}  // namespace pole
