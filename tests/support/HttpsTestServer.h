#pragma once

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pole::test {

// One request as the test server received it.
struct ServerRequest {
    std::string op;  // the "op" of the query
    std::string method;
    std::string path;                            // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::uint64_t bodyLength = 0;
    std::string bodySha256;  // lower-case hex
    std::string bodyHead;    // first 16 bytes, lower-case hex
    // When the server had read the body (or the client had given up on it).
    std::chrono::steady_clock::time_point bodyReadAt;
    std::optional<std::map<std::string, std::string>> fields;  // a sync message body
};

// The loopback HTTPS server of tests/support/https_test_server.py, with a
// certificate authority of its own made when it starts; see the script for
// the operations it serves and the replies a script can ask of it. The
// server's process ends with the object. Proxies from the environment are
// switched off meanwhile.
class HttpsTestServer {
public:
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The PEM file of the server's certificate authority.
    std::filesystem::path caFile() const { return state_ / "ca.pem"; }
    // Replaces the script (JSON text) that later requests follow.
    void setScript(const std::string& json) const;
    // Every request received so far, in order.
    std::vector<ServerRequest> requests() const;

private:
    TempDir state_;
    ScopedEnv noProxy_{"no_proxy", "*"};
    ScopedEnv noProxyUpper_{"NO_PROXY", "*"};
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace pole::test
