#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pole {

// Names a PEM file of certificate authorities that are trusted IN ADDITION to
// the system's store (tests point it at their own loopback CA). Verification
// of the chain and of the host name stays on; a file that cannot be loaded
// fails the request instead of being skipped.
inline constexpr const char* kExtraCaFileVariable = "ORLANTIC_EXTRA_CA_FILE";

// Time limits of one request. Name resolution and connecting share one limit
// (their sum); sending and receiving end when no byte moves for their time.
// While the body goes out, what moves is what the link takes (the bytes the
// server acknowledged), not what the system accepted into its send queue:
// the wait for the reply, under the receive limit, begins only when the
// server has taken the whole body. A transfer kept alive with a byte now and
// then is ended by the other two: the whole request ends at totalMs (0: no
// such limit), and sending the body or receiving the reply ends when fewer
// than floorBytes moved over one span of its time limit (0: no floor). The
// wait between the body and the first line of the reply, while the server
// works, knows only the receive limit.
struct HttpsTimeouts {
    int resolveMs = 30'000;
    int connectMs = 30'000;
    int sendMs = 120'000;
    int receiveMs = 120'000;
    int totalMs = 0;
    std::uint64_t floorBytes = 0;
};

struct HttpsRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string host;            // a name, an IPv4 address or "[IPv6]"
    std::uint16_t port = 443;
    std::string target = "/";  // path and query, sent as written
    std::string userAgent;
    // Whole lines "Name: value", no line breaks. A line with nothing after
    // the colon is sent as the field with an empty value.
    std::vector<std::string> headers;
    std::string body;                // the POST body when bodyFile is empty
    std::filesystem::path bodyFile;  // else the body is streamed from this file:
    std::uint64_t bodyFileSize = 0;  // exactly this many of its first bytes
    HttpsTimeouts timeouts;
    std::size_t replyLimit = 0;  // largest reply body accepted, in bytes
    // Unset, a body past replyLimit fails the request (ReplyTooLarge). Set,
    // the reply is returned with its body cut at the limit and bodyOverLimit
    // set; the rest is dropped unread. For a caller that reads the body of
    // some statuses only and still needs the status and header fields of the
    // others.
    bool keepReplyOverLimit = false;
    // When given, setting the flag ends the transfer within about a second,
    // whatever its stage; the request then fails at the stage it had reached.
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpsReply {
    int status = 0;
    std::string body;
    // The header fields of the final response, in order: names as sent,
    // values without the surrounding blanks.
    std::vector<std::pair<std::string, std::string>> headers;
    // The body passed replyLimit and was cut (keepReplyOverLimit only).
    bool bodyOverLimit = false;
};

// Where a request failed, so that each caller can say it in its own words.
enum class HttpsStage {
    Setup,          // the transfer could not be set up
    Send,           // name resolution, connection, certificate or request sending
    Upload,         // the body stopped part way
    BodySource,     // the body file could not be read to the stated length
    Response,       // no response arrived after the request was sent
    Status,         // the response had no status code
    Download,       // the reply body stopped part way
    ReplyTooLarge,  // the reply body passed replyLimit
};

// Why the server's certificate was refused (HttpsStage::Send, error 60).
enum class CertificateProblem {
    None,                // not refused, or for another reason than those below
    Expired,             // its time has passed, or this computer's clock is wrong
    NotYetValid,         // its time has not begun, or this computer's clock is wrong
    OtherName,           // issued for another name than the host asked for
    UntrustedAuthority,  // not signed by an authority this computer trusts
};

class HttpsFailure : public std::runtime_error {
public:
    HttpsFailure(HttpsStage stage, int code, CertificateProblem certificate = CertificateProblem::None,
                 std::string host = {});
    HttpsStage stage() const noexcept { return stage_; }
    // The transfer library's error number (28 for a time limit), or errno
    // for a body file that could not be opened.
    int code() const noexcept { return code_; }
    CertificateProblem certificateProblem() const noexcept { return certificate_; }
    // The host the request was for.
    const std::string& host() const noexcept { return host_; }

private:
    HttpsStage stage_;
    int code_;
    CertificateProblem certificate_;
    std::string host_;
};

// One HTTPS request, blocking until the whole reply has arrived: run it on a
// worker thread, never on the UI thread. HTTPS only; certificate and host
// name checks are always on; redirects are never followed (a 3xx reply is
// returned like any other); nothing is logged. The body is streamed (a file
// is never held in memory) and the reply is refused as soon as it passes the
// limit. A proxy is taken from the environment (https_proxy, no_proxy) as
// the system's other programs do. Every status the server sends is a reply;
// failures throw
// HttpsFailure, and a header line holding a line break std::invalid_argument.
HttpsReply httpsRequest(const HttpsRequest& request);

}  // namespace pole
