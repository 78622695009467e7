/*
 * Turns a failed request into one line for the user, which leads with the error number and puts
 * the reason, when there is one, in parentheses. httpsFailureText looks at the certificate problem
 * first, since it says more than the number does, and hands failures without one to
 * httpsFailureCodeText. That function tries the fixed table, then libcurl's own description, and
 * falls back to the bare number. The table is constant, so calls share no changing state and may
 * come in any order.
 */
#include "Platform/HttpsFailureReason.h"

#include <curl/curl.h>

#include <fmt/format.h>

#include <string_view>

namespace pole {

namespace {

// The words land inside parentheses after the number, so an entry has no capital and no full stop.
struct Reason {
    CURLcode code;
    const char* words;
};

// The failures an inspector meets in the field, in words that point at what
// to check: the network, the address, the clock and certificates, the server.
constexpr Reason kReasons[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, "the server address is not an HTTPS address"},
    {CURLE_FAILED_INIT, "the network library could not start"},
    {CURLE_URL_MALFORMAT, "the server address is not valid"},
    {CURLE_COULDNT_RESOLVE_PROXY, "the proxy's name could not be found"},
    {CURLE_COULDNT_RESOLVE_HOST, "the server's name could not be found; check the network connection"},
    {CURLE_COULDNT_CONNECT, "the server could not be reached"},
    {CURLE_WEIRD_SERVER_REPLY, "the server's reply was not understood"},
    {CURLE_PARTIAL_FILE, "the reply ended early"},
    {CURLE_OUT_OF_MEMORY, "out of memory"},
    {CURLE_OPERATION_TIMEDOUT, "no answer in time"},
    {CURLE_SSL_CONNECT_ERROR, "the secure connection could not be set up"},
    {CURLE_ABORTED_BY_CALLBACK, "the request was cancelled"},
    {CURLE_GOT_NOTHING, "the server closed the connection"},
    {CURLE_SEND_ERROR, "the connection broke while sending"},
    {CURLE_RECV_ERROR, "the connection broke while receiving"},
    {CURLE_SSL_CIPHER, "the server offers no secure connection this computer accepts"},
    {CURLE_PEER_FAILED_VERIFICATION, "the server's certificate is not trusted"},
    {CURLE_SSL_CACERT_BADFILE, "the trusted certificate authorities could not be loaded"},
    {CURLE_SSL_ISSUER_ERROR, "the server's certificate is not trusted"},
    {CURLE_SSL_INVALIDCERTSTATUS, "the server's certificate is not trusted"},
    {CURLE_PROXY, "the proxy refused the connection"},
};

}  // namespace

// The first matching row wins, and a row here takes precedence over libcurl's text: 28 gives "28
// (no answer in time)".
std::string httpsFailureCodeText(int code) {
    for (const Reason& reason : kReasons) {
        if (reason.code == code) return fmt::format("{} ({})", code, reason.words);
    }
    const char* library = curl_easy_strerror(static_cast<CURLcode>(code));
    // A string_view must not be built from a null pointer, so null becomes an empty view and ends
    // as the bare number.
    const std::string_view text = library == nullptr ? std::string_view() : std::string_view(library);
    // libcurl describes 0 as "No error", which would mislead in a failure; finishedReply throws 0
    // when the response had no status, and that shows as "0".
    if (code <= 0 || text.empty() || text.starts_with("Unknown error")) return std::to_string(code);
    return fmt::format("{} ({})", code, text);
}

std::string httpsFailureText(const HttpsFailure& failure, std::string_view hostOrigin) {
    const int code = failure.code();
    // Without a default case, a problem that has no case of its own still reaches the general text
    // at the end.
    switch (failure.certificateProblem()) {
        case CertificateProblem::None:
            break;
        case CertificateProblem::Expired:
            return fmt::format("{} (the server's certificate has expired, or the computer's date and time are wrong)",
                               code);
        case CertificateProblem::NotYetValid:
            return fmt::format(
                "{} (the server's certificate is not yet valid, or the computer's date and time are wrong)", code);
        case CertificateProblem::OtherName:
            if (hostOrigin.empty()) {
                return fmt::format("{} (the server's certificate is issued for another name than {})", code,
                                   failure.host());
            }
            return fmt::format("{} (the server's certificate is issued for another name than {}, the host of {})", code,
                               failure.host(), hostOrigin);
        case CertificateProblem::UntrustedAuthority:
            return fmt::format("{} (the server's certificate is not signed by a trusted authority)", code);
    }
    // Also reached by a refused certificate whose verdict certificateProblemOf left at None, so 60
    // then gets the table's general words.
    return httpsFailureCodeText(code);
}

}  // namespace pole
