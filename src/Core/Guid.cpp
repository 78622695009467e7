#include "Core/Guid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace pole {

std::string newGuidText() {
    std::array<unsigned char, 16> bytes{};
    // Straight from the kernel: a generator of the crypto library would keep
    // state in every thread-pool thread that names a temporary file.
    ssize_t got = -1;
    do {
        got = ::getrandom(bytes.data(), bytes.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("Cannot create temporary filename.");
    }
    // Version 4, variant 1 (RFC 4122), as a system GUID generator gives.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    out.push_back('}');
    return out;
}

bool isGuidText(const std::string& text) noexcept {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace pole
