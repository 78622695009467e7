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
    // A receiver's sentences have at most a few dozen fields: one allocation holds them.
    std::vector<std::string_view> fields;
    fields.reserve(24);
    splitNmeaSentence(line, fields);
    return fields;
}

bool splitNmeaSentence(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // '$', the body, '*' and two hex digits.
    if (line.size() < 4 || line.front() != '$' || line[line.size() - 3] != '*') return false;
    const int high = hexValue(line[line.size() - 2]);
    const int low = hexValue(line[line.size() - 1]);
    if (high < 0 || low < 0) return false;
    const std::string_view body = line.substr(1, line.size() - 4);

    // One pass for the checksum and the fields.
    unsigned checksum = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        checksum ^= static_cast<unsigned char>(c);
        if (c == ',') {
            fields.push_back(body.substr(begin, i - begin));
            begin = i + 1;
        } else if (c == '*') {
            fields.clear();
            return false;  // the checksum follows the first '*'
        }
    }
    if (checksum != static_cast<unsigned>(high * 16 + low)) {
        fields.clear();
        return false;
    }
    fields.push_back(body.substr(begin));
    return true;
}

}  // namespace pole
