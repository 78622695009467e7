#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

struct HttpsEndpoint {
    std::string host;
    std::string path;
    std::uint16_t port = 443;
};

// Splits "https://host[:port][/path]". No escaping or unescaping. Gives
// nothing for any other scheme, for a user name or password, a query or a
// fragment, and for text that is not such a URL.
std::optional<HttpsEndpoint> splitHttpsEndpoint(std::string_view url);

}  // namespace pole
