#pragma once

#include <cstdint>
#include <string>

namespace pole {

// The sync endpoint read from sync.ini. Texts are UTF-8.
struct SyncSettings {
    std::string host;          // the URL's host name
    std::string basePath;      // the URL's path as written, possibly empty
    std::uint16_t port = 443;  // the written port, else 443
    std::string apiKey;        // the 64 hexadecimal digits exactly as written
    std::string sessionToken;  // empty until a sign-in sets it; never stored
};

}  // namespace pole
