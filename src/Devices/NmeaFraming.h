#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Longest candidate sentence line, the leading '$' included.
inline constexpr std::size_t kNmeaLineLimit = 1024;

// Assembles candidate sentence lines from received bytes into buffer (empty:
// no sentence open) and calls onLine(const std::string&) for every completed
// one. A '$' always opens a new line; a line ends at CR or LF; a control or
// non-ASCII byte, or a printable byte beyond kNmeaLineLimit, drops the open
// line. Lines handed on begin with '$', hold 2 to 1024 printable characters.
template <typename OnLine>
void assembleNmeaLines(std::string& buffer, std::string_view bytes, OnLine&& onLine) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '$') {
            buffer.assign(1, '$');
        } else if (buffer.empty()) {
            // Bytes between sentences, such as the LF after a CR.
        } else if (b == '\r' || b == '\n') {
            if (buffer.size() > 1) onLine(static_cast<const std::string&>(buffer));
            buffer.clear();
        } else if (b >= 0x20 && b <= 0x7E) {
            if (buffer.size() < kNmeaLineLimit) {
                buffer.push_back(c);
            } else {
                buffer.clear();
            }
        } else {
            buffer.clear();
        }
    }
}

// Checks the framing ('$' first, "*hh" last) and the XOR checksum of one line
// and splits its body at every comma. Element 0 is the address field; empty
// fields are kept. Empty when the line is rejected. The views point into line.
std::vector<std::string_view> splitNmeaSentence(std::string_view line);

}  // namespace pole
