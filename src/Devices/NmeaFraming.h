#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Longest candidate sentence line, the leading '$' included.
inline constexpr std::size_t kNmeaLineLimit = 1024;

// The first byte in [at, end) that is '$', a control or not ASCII; end when
// none is. Looks at 16 bytes at a time where the processor allows it.
const char* findNmeaLineBreak(const char* at, const char* end) noexcept;

// Assembles candidate sentence lines from received bytes into buffer (empty:
// no sentence open) and calls onLine(const std::string&) for every completed
// one. A '$' always opens a new line; a line ends at CR or LF; a control or
// non-ASCII byte, or a printable byte beyond kNmeaLineLimit, drops the open
// line. Lines handed on begin with '$', hold 2 to 1024 printable characters.
template <typename OnLine>
void assembleNmeaLines(std::string& buffer, std::string_view bytes, OnLine&& onLine) {
    // Runs of line characters are found first and appended whole: a receiver
    // sends a few kilobytes a second, and a byte at a time would cost more
    // than everything done with the sentences afterwards.
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at != end) {
        if (buffer.empty()) {
            // Bytes between sentences, such as the LF after a CR: usually one
            // or two, looked at before searching further.
            if (*at != '$' && ++at != end && *at != '$') {
                at = static_cast<const char*>(std::memchr(at, '$', static_cast<std::size_t>(end - at)));
                if (at == nullptr) return;
            }
            if (at == end) return;
            buffer.assign(1, '$');
            ++at;
            continue;
        }
        const char* run = findNmeaLineBreak(at, end);
        if (static_cast<std::size_t>(run - at) > kNmeaLineLimit - buffer.size()) {
            buffer.clear();
        } else {
            buffer.append(at, run);
        }
        at = run;
        if (at == end || buffer.empty()) continue;
        if (*at == '$') {
            buffer.assign(1, '$');
        } else {
            // A line end hands the line on; a control or non-ASCII byte drops it.
            if ((*at == '\r' || *at == '\n') && buffer.size() > 1) onLine(static_cast<const std::string&>(buffer));
            buffer.clear();
        }
        ++at;
    }
}

// Checks the framing ('$' first, "*hh" last) and the XOR checksum of one line
// and splits its body at every comma. Element 0 is the address field; empty
// fields are kept. Empty when the line is rejected. The views point into line.
std::vector<std::string_view> splitNmeaSentence(std::string_view line);

// The same into fields, which is cleared first and keeps its capacity, so
// that a reader splitting sentence after sentence allocates nothing. False,
// with fields empty, when the line is rejected.
bool splitNmeaSentence(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace pole
