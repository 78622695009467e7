#include "Timesheets/InvoiceText.h"

#include "Core/Text.h"
#include "Core/XmlEscape.h"

#include <QChar>

#include <stdexcept>

namespace pole {

namespace {

bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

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
    // A reader turns literal tabs and line breaks in attributes into blanks.
    static constexpr XmlEscaping kInvoiceAttribute{.quote = true,
                                                   .lineBreakReferences = true,
                                                   .controlSentence = "Invalid XML control character.",
                                                   .refuseNonCharacters = true};
    std::string out;
    out.reserve(name.size() + value.size() + 4);
    out += ' ';
    out += name;
    out += "=\"";
    appendXmlEscaped(out, value, kInvoiceAttribute);
    out += '"';
    // Checked after the control bytes so that those keep their own message.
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
