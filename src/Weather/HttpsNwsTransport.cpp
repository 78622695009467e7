#include "Weather/HttpsNwsTransport.h"

#include "Platform/HttpsClient.h"
#include "Platform/HttpsFailureReason.h"

#include <charconv>
#include <string_view>

namespace pole::weather {

namespace {

constexpr std::string_view kScheme = "https://";

// "https://host[:port]/target" into the parts of a request; false for
// anything else (the client only asks for addresses of that form).
bool splitAddress(std::string_view url, pole::HttpsRequest& request) {
    if (url.substr(0, kScheme.size()) != kScheme) return false;
    url.remove_prefix(kScheme.size());
    const std::size_t slash = url.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view authority = url.substr(0, slash);
    const std::size_t colon = authority.find(':');
    request.host = std::string(authority.substr(0, colon));
    if (request.host.empty() || authority.find('@') != std::string_view::npos) return false;
    request.port = 443;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), request.port);
        if (error != std::errc() || end != port.data() + port.size() || request.port == 0) return false;
    }
    request.target = std::string(url.substr(slash));
    return true;
}

}  // namespace

NwsReply HttpsNwsTransport::get(const NwsRequest& request) {
    pole::HttpsRequest https;
    if (!splitAddress(request.url, https)) {
        throw TransportFailure(TransportFailure::Stage::Connect, 0, "The address is not an https:// address.");
    }
    https.method = "GET";
    https.userAgent = request.userAgent;
    https.headers = request.headerLines;
    https.timeouts.resolveMs = static_cast<int>(request.resolveTimeout.count());
    https.timeouts.connectMs = static_cast<int>(request.connectTimeout.count());
    https.timeouts.sendMs = static_cast<int>(request.sendTimeout.count());
    https.timeouts.receiveMs = static_cast<int>(request.receiveTimeout.count());
    https.timeouts.totalMs = static_cast<int>(request.totalTimeout.count());
    https.replyLimit = request.replyLimit;
    // The client reads the body of a 200 only; a rate limit with a long page
    // still needs its status and Retry-After.
    https.keepReplyOverLimit = true;
    https.cancel = request.cancel;

    try {
        pole::HttpsReply reply = pole::httpsRequest(https);
        NwsReply result;
        result.status = reply.status;
        result.body = std::move(reply.body);
        result.headers = std::move(reply.headers);
        result.bodyOverLimit = reply.bodyOverLimit;
        return result;
    } catch (const pole::HttpsFailure& failure) {
        // What happened in words (a time limit, a closed connection, which
        // fault of the certificate), for the client to pass on.
        const std::string reason = pole::httpsFailureText(failure);
        switch (failure.stage()) {
            case HttpsStage::Setup:
                throw TransportFailure(TransportFailure::Stage::Connect, failure.code(), reason);
            case HttpsStage::Status:
                return NwsReply{};  // a response without a status
            case HttpsStage::Download:
            case HttpsStage::ReplyTooLarge:
                throw TransportFailure(TransportFailure::Stage::Read, failure.code(), reason);
            case HttpsStage::Send:
            case HttpsStage::Upload:
            case HttpsStage::BodySource:
            case HttpsStage::Response:
                break;
        }
        throw TransportFailure(TransportFailure::Stage::Exchange, failure.code(), reason);
    }
}

}  // namespace pole::weather
