#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole::weather {

// One blocking HTTPS GET as the weather client asks for it.
struct NwsRequest {
    std::string url;                       // absolute https:// address
    std::vector<std::string> headerLines;  // "Name: value", without line ends
    std::string userAgent;
    std::chrono::milliseconds resolveTimeout{0};
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    // The whole request, whatever moves meanwhile (0: no such limit).
    std::chrono::milliseconds totalTimeout{0};
    std::size_t replyLimit = 0;  // body bytes; a longer body is not read on
    // When set, the request ends as soon as the flag is (a failed exchange).
    const std::atomic<bool>* cancel = nullptr;
};

// What came back: the status (0 when none could be read), the header fields
// and the body, cut after replyLimit bytes with bodyOverLimit set.
struct NwsReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool bodyOverLimit = false;

    // The value of the first header field of that name (any letter case).
    std::optional<std::string> header(std::string_view name) const;
};

// A request that got no reply, or a body that could not be read. The text
// says what happened, in words for the diagnostic log.
class TransportFailure : public std::runtime_error {
public:
    enum class Stage {
        Connect,   // the connection could not be opened
        Exchange,  // sending the request or receiving the reply failed
        Read,      // reading the body failed
    };
    TransportFailure(Stage stage, long code, const std::string& what)
        : std::runtime_error(what), stage_(stage), code_(code) {}
    Stage stage() const noexcept { return stage_; }
    long code() const noexcept { return code_; }

private:
    Stage stage_;
    long code_;
};

// Carries the weather client's requests: HTTPS with certificate checks, and a
// redirect is returned as a reply, never followed.
class NwsTransport {
public:
    virtual ~NwsTransport() = default;
    // Blocks until the reply has been read; throws TransportFailure.
    virtual NwsReply get(const NwsRequest& request) = 0;
};

}  // namespace pole::weather
