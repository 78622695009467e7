#include "Devices/NmeaFraming.h"

namespace pole {
namespace {

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::vector<std::string_view> splitNmeaSentence(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty() || line.front() != '$') return {};
    const std::size_t star = line.find('*');
    if (star == std::string_view::npos || star + 3 != line.size()) return {};
    const int high = hexValue(line[star + 1]);
    const int low = hexValue(line[star + 2]);
    if (high < 0 || low < 0) return {};
    const std::string_view body = line.substr(1, star - 1);
    unsigned checksum = 0;
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    if (checksum != static_cast<unsigned>(high * 16 + low)) return {};

    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = body.find(',', begin);
        if (comma == std::string_view::npos) {
            fields.push_back(body.substr(begin));
            return fields;
        }
        fields.push_back(body.substr(begin, comma - begin));
        begin = comma + 1;
    }
}

}  // namespace pole
