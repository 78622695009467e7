#include "Core/XmlEscape.h"

#include <stdexcept>

namespace pole {

void appendXmlEscaped(std::string& out, std::string_view text, const XmlEscaping& rules) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                if (!rules.quote) break;
                out += "&quot;";
                continue;
            case '\'':
                if (!rules.apostrophe) break;
                out += "&apos;";
                continue;
            case '\t':
            case '\n':
            case '\r':
                if (!rules.lineBreakReferences) break;
                out += "&#";
                out += std::to_string(byte);
                out += ';';
                continue;
            default:
                if (rules.controlSentence == nullptr) break;
                if (byte < 0x20) throw std::runtime_error(rules.controlSentence);
                // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
                if (rules.refuseNonCharacters && byte == 0xEF && i + 2 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                    (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                    throw std::runtime_error(rules.controlSentence);
                }
        }
        out += c;
    }
}

std::string xmlEscaped(std::string_view text, const XmlEscaping& rules) {
    std::string out;
    out.reserve(text.size());
    appendXmlEscaped(out, text, rules);
    return out;
}

}  // namespace pole
