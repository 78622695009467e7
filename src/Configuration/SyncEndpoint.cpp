/*
 * Takes an https URL apart by hand and refuses whatever it does not fully recognise, rather than
 * repairing it. The text is narrowed in steps: forbidden bytes, scheme, query or fragment, then
 * the authority, which is split into host and port. The host and path are copied as written into
 * the result, and the port keeps its default unless one is given.
 */
#include "Configuration/SyncEndpoint.h"

#include "Core/Text.h"

#include <algorithm>

namespace pole {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHostNameByte(char c) {
    // Where char is signed, UTF-8 bytes are negative; the unsigned copy makes the comparison with
    // 0x80 work.
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.' || c == '_' ||
           u >= 0x80;  // international names arrive as UTF-8
}

// Tests single characters, not how the groups of an address are arranged.
bool isIpv6Byte(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

std::optional<std::uint16_t> parsePort(std::string_view text) {
    // Five digits at most keep the sum below 100000, far from overflow. Leading zeros count as
    // digits: "00443" gives 443, "000443" is refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<HttpsEndpoint> splitHttpsEndpoint(std::string_view url) {
    // Blanks and control characters have no place in a request line.
    if (std::any_of(url.begin(), url.end(), [](char c) {
            // Without the cast, a signed char would make UTF-8 bytes negative and they would be
            // refused as control characters.
            const auto u = static_cast<unsigned char>(c);
            return u <= 0x20 || u == 0x7F;
        })) {
        return std::nullopt;
    }
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || asciiLower(url.substr(0, schemeEnd)) != "https") {
        return std::nullopt;
    }
    const std::string_view rest = url.substr(schemeEnd + 3);
    // A query or a fragment anywhere is refused, not dropped.
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;

    const std::size_t pathStart = rest.find('/');
    const std::string_view authority = rest.substr(0, pathStart);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;  // credentials

    HttpsEndpoint endpoint;
    std::string_view host;
    std::string_view afterHost;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        // The opening bracket is at 0, so a closing one at 1 means the empty literal "[]".
        if (close == std::string_view::npos || close < 2) return std::nullopt;
        const std::string_view literal = authority.substr(1, close - 1);
        if (!std::all_of(literal.begin(), literal.end(), isIpv6Byte)) return std::nullopt;
        // The brackets stay part of the host: "[::1]:8443" has close at 4 and gives host "[::1]"
        // and afterHost ":8443".
        host = authority.substr(0, close + 1);
        afterHost = authority.substr(close + 1);
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        // afterHost keeps its colon, so "host:" is not taken for a host without a port: it reaches
        // parsePort as empty text and is refused.
        afterHost = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isHostNameByte)) return std::nullopt;
    }
    if (!afterHost.empty()) {
        if (afterHost.front() != ':') return std::nullopt;
        const auto port = parsePort(afterHost.substr(1));
        if (!port) return std::nullopt;
        endpoint.port = *port;
    }
    endpoint.host = std::string(host);
    // The path keeps its leading slash. A URL that ends after the authority leaves it empty, while
    // one ending in "/" gives "/".
    if (pathStart != std::string_view::npos) endpoint.path = std::string(rest.substr(pathStart));
    return endpoint;
}

}  // namespace pole
