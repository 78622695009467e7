#pragma once

#include "Platform/HttpsClient.h"

#include "support/HttpsTestServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pole::test {

inline constexpr const char* kApiKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// How the test server meets each new connection (see https_test_server.py):
// the certificate it shows and, when not 0, its receive buffer in bytes.
struct VeskConnection {
    std::string certificate = "good";
    int receiveBuffer = 0;
};

// A loopback VESK Server trusted through the test's own certificate
// authority, and a configuration folder of the user's own for the key of the
// stored sign-in, both for the object's life.
class VeskTestServer {
public:
    VeskTestServer() { setReplies("{}"); }

    // A sync.ini in the folder that names the server at that base path.
    void writeSyncIniIn(const std::filesystem::path& folder, const std::string& basePath = "/sync/") const {
        writeFile(folder / "sync.ini",
                  fmt::format("Endpoint=https://localhost:{}{}\nApiKey={}\n", server.port(), basePath, kApiKey));
    }

    // The server accepts the user DANA with the PIN 4321; conflicts and
    // replies are JSON objects as the test server's script takes them.
    void setReplies(const std::string& replies, const std::string& conflicts = "{}",
                    const VeskConnection& connection = {}) const {
        server.setScript(fmt::format(R"({{"apiKey": "{}", "username": "DANA", "pin": "4321",
            "realName": "Dana Reyes", "conflicts": {}, "replies": {},
            "certificate": "{}", "receive_buffer": {}}})",
                                     kApiKey, conflicts, replies, connection.certificate, connection.receiveBuffer));
    }

    // The operations the server was asked for, in order.
    std::vector<std::string> operations() const {
        std::vector<std::string> ops;
        for (const ServerRequest& request : server.requests()) ops.push_back(request.op);
        return ops;
    }

    HttpsTestServer server;
    TempDir config;
    ScopedEnv trust{kExtraCaFileVariable, server.caFile().c_str()};
    ScopedEnv configHome{"XDG_CONFIG_HOME", config.path().c_str()};
};

}  // namespace pole::test
