/*
 * Brings notes into their stored form in one pass over a copy, replacing characters one for one,
 * so the length never changes.
 */
#include "Inspection/Notes.h"

#include <stdexcept>

namespace pole {

namespace {

bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::u16string normalizeNotes(const std::u16string& text) {
    if (text.size() > 255) throw std::runtime_error("Notes cannot exceed 255 characters");
    std::u16string result = text;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const char16_t c = result[i];
        // This must come before the control character test, which would otherwise refuse line
        // breaks, as both are below 32.
        if (c == u'\r' || c == u'\n') {
            result[i] = u' ';
        } else if (c < 32 || c == u'`' || c == 127) {
            throw std::runtime_error("Notes cannot contain control characters or backticks");
        } else if (c == u'\'' || c == u'"') {
            // Steps back over blanks so that j - 1 is the last other character before the quote.
            // In "5 '" the quote is at 2, j stops at 1, and the digit at 0 makes it a prime.
            std::size_t j = i;
            while (j > 0 && result[j - 1] == u' ') --j;
            if (i + 1 < result.size() && isAsciiLetter(result[i + 1])) continue;
            if (j > 0 && isAsciiDigit(result[j - 1])) result[i] = c == u'\'' ? u'\u2032' : u'\u2033';
        }
    }
    return result;
}

}  // namespace pole
