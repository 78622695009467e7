// HTTPS requests on libcurl. One easy handle per request, so calls on
// different threads share nothing.

#include "Platform/HttpsClient.h"
#include "Platform/HttpsTransfer.h"
#include "Platform/SocketSendQueue.h"

#include "Core/Files.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace pole {

namespace {

using Clock = std::chrono::steady_clock;
using https::Transfer;

constexpr long kPieceSize = 65'536;

struct EasyDeleter {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

void initializeOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw HttpsFailure(HttpsStage::Setup, CURLE_FAILED_INIT);
    });
}

std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::uint64_t remaining = transfer.bodyLength - transfer.bodyHandedOver;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, remaining));
    if (wanted == 0) return 0;
    std::size_t got = 0;
    if (!transfer.bodyFile.valid()) {
        std::memcpy(buffer, transfer.request.body.data() + transfer.bodyHandedOver, wanted);
        got = wanted;
    } else {
        ssize_t n = 0;
        do {
            n = ::read(transfer.bodyFile.get(), buffer, wanted);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            // A read error, or the file ended before the length promised in
            // the request: the server must not take a short body as whole.
            transfer.sourceFailed = true;
            return CURL_READFUNC_ABORT;
        }
        got = static_cast<std::size_t>(n);
    }
    transfer.bodyHandedOver += got;
    transfer.lastActivity = Clock::now();
    return got;
}

std::string_view trimFieldBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// What the transfer is doing, as far as its time limits are concerned.
enum Phase : int {
    Sending = 1,    // the link has not yet taken the whole body
    Waiting = 2,    // the server has the body; its response has not begun
    Receiving = 3,  // the response is arriving
};

// Follows what the link has taken of the body. The system takes megabytes of
// it into the socket's send queue at once and a slow link drains them for
// minutes afterwards: what moves meanwhile is what the server acknowledged,
// and the body is out only when the queue is empty. Where the system does
// not tell, what was handed over counts, as the only measure there is.
void followLink(Transfer& transfer, Clock::time_point now) {
    if (transfer.headerSeen || transfer.bodyTaken || transfer.bodyLength == 0) return;
    const bool handedOver = transfer.bodyHandedOver == transfer.bodyLength;
    const std::optional<SocketSendQueue> queue = socketSendQueue(transfer.socket);
    if (!queue) {
        transfer.bodyTaken = handedOver;
        return;
    }
    transfer.linkKnown = true;
    if (queue->acknowledged > transfer.linkTaken) {
        transfer.linkTaken = queue->acknowledged;
        transfer.lastActivity = now;
    }
    transfer.bodyTaken = handedOver && queue->queued == 0;
}

// CURLOPT_SOCKOPTFUNCTION: notes each socket the transfer opens, so that the
// one its request goes out on is known (libcurl names it only afterwards).
int onSocketOpened(void* self, curl_socket_t socket, curlsocktype) {
    static_cast<Transfer*>(self)->sockets.push_back(static_cast<int>(socket));
    return CURL_SOCKOPT_OK;
}

Phase phaseOf(const Transfer& transfer) {
    if (transfer.headerSeen) return Receiving;
    return transfer.bodyLength > 0 && !transfer.bodyTaken ? Sending : Waiting;
}

// The bytes that count as movement in a phase.
std::uint64_t movedIn(const Transfer& transfer, Phase phase) {
    if (phase == Receiving) return transfer.received;
    return transfer.linkKnown ? transfer.linkTaken : transfer.bodyHandedOver;
}

// Sending and receiving end when nothing has moved for their time limit, or
// when less than the floor moved over a whole span of it. A span begins with
// each phase, so the bytes of the body never carry a trickling reply. Until
// the connection stands the connect limit governs. The caller's cancel flag
// ends the transfer at any stage.
int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(self);
    if (transfer.request.cancel != nullptr && transfer.request.cancel->load()) return 1;
    if (!transfer.connected) return 0;
    const HttpsTimeouts& timeouts = transfer.request.timeouts;
    const Clock::time_point now = Clock::now();
    followLink(transfer, now);
    const Phase phase = phaseOf(transfer);
    const std::chrono::milliseconds limit(phase == Sending ? timeouts.sendMs : timeouts.receiveMs);
    const auto endTransfer = [&] {
        transfer.timedOut = true;
        transfer.timedOutPhase = phase;
        return 1;
    };
    if (now - transfer.lastActivity > limit) return endTransfer();
    if (timeouts.floorBytes == 0) return 0;
    const std::uint64_t moved = movedIn(transfer, phase);
    if (phase != transfer.spanPhase) {
        transfer.spanPhase = phase;
        transfer.spanStart = now;
        transfer.countAtSpanStart = moved;
        return 0;
    }
    if (phase == Waiting || now - transfer.spanStart < limit) return 0;
    if (moved - transfer.countAtSpanStart < timeouts.floorBytes) return endTransfer();
    transfer.spanStart = now;
    transfer.countAtSpanStart = moved;
    return 0;
}

// Why a certificate was refused, from the chain check's verdict. libcurl
// checks the host name after a chain that passed and, when the name fails,
// leaves the verdict at "not OK" (1, unspecified) without reading the
// chain's: a refusal with that verdict, or none, was the host name's.
CertificateProblem certificateProblemOf(long verifyResult) {
    switch (verifyResult) {
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
        case X509_V_ERR_HOSTNAME_MISMATCH:
            return CertificateProblem::OtherName;
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return CertificateProblem::Expired;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return CertificateProblem::NotYetValid;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
            return CertificateProblem::UntrustedAuthority;
        default:
            return CertificateProblem::None;
    }
}

// Adds the extra authorities to the store libcurl has already filled with
// the system's; nothing is taken away and no check is relaxed.
CURLcode onSslContext(CURL*, void* context, void* self) {
    const auto& transfer = *static_cast<Transfer*>(self);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    if (store == nullptr || X509_STORE_load_file(store, transfer.extraCaFile.c_str()) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

// libcurl takes "Name:" with nothing after the colon as "drop the field"
// and sends the field with an empty value only when written "Name;".
std::string curlHeaderLine(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return line;
    if (line.find_first_not_of(" \t", colon + 1) != std::string::npos) return line;
    return line.substr(0, colon) + ";";
}

template <typename Value>
void set(CURL* curl, CURLoption option, Value value) {
    const CURLcode code = curl_easy_setopt(curl, option, value);
    if (code != CURLE_OK) throw HttpsFailure(HttpsStage::Setup, code);
}

HttpsStage failedStage(const Transfer& transfer) {
    if (transfer.tooLarge) return HttpsStage::ReplyTooLarge;
    if (transfer.sourceFailed) return HttpsStage::BodySource;
    if (transfer.headerSeen) return HttpsStage::Download;
    if (!transfer.connected) return HttpsStage::Send;
    // A time limit knows whether the link had taken the body; any other end
    // is judged by what was handed over.
    const bool bodyOut =
        transfer.timedOut ? transfer.timedOutPhase != Sending : transfer.bodyHandedOver == transfer.bodyLength;
    if (!bodyOut) return transfer.bodyHandedOver == 0 ? HttpsStage::Send : HttpsStage::Upload;
    return HttpsStage::Response;
}

}  // namespace

namespace https {

int onPrerequest(void* self, char* serverAddress, char*, int serverPort, int localPort) {
    auto& transfer = *static_cast<Transfer*>(self);
    transfer.connected = true;
    if (serverAddress != nullptr)
        transfer.socket = connectedSocket(transfer.sockets, localPort, serverAddress, serverPort);
    transfer.lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    // Lines from a proxy's tunnel set-up arrive before the request is sent.
    if (transfer.connected) transfer.headerSeen = true;
    transfer.received += size * count;
    transfer.lastActivity = Clock::now();
    // Every status line begins a response; only the last one's fields are kept.
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        transfer.headers.clear();
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        transfer.headers.emplace_back(std::string(line.substr(0, colon)),
                                      std::string(trimFieldBlanks(line.substr(colon + 1))));
    }
    return size * count;
}

std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    transfer.received += bytes;
    transfer.lastActivity = Clock::now();
    if (bytes > transfer.request.replyLimit - transfer.reply.size()) {
        transfer.tooLarge = true;
        if (transfer.request.keepReplyOverLimit) {
            transfer.reply.append(data, transfer.request.replyLimit - transfer.reply.size());
        }
        return 0;  // ends the transfer: the rest is never read
    }
    transfer.reply.append(data, bytes);
    return bytes;
}

HttpsReply finishedReply(Transfer& transfer, int result, long status) {
    // A reply cut at the limit ends the transfer with a write error by design.
    const bool cutShort = result == CURLE_WRITE_ERROR && transfer.tooLarge && transfer.request.keepReplyOverLimit;
    if (result != CURLE_OK && !cutShort) {
        throw HttpsFailure(failedStage(transfer), transfer.timedOut ? CURLE_OPERATION_TIMEDOUT : result,
                           transfer.certificateProblem, transfer.request.host);
    }
    if (status <= 0) throw HttpsFailure(HttpsStage::Status, 0);
    return HttpsReply{static_cast<int>(status), std::move(transfer.reply), std::move(transfer.headers), cutShort};
}

}  // namespace https

HttpsFailure::HttpsFailure(HttpsStage stage, int code, CertificateProblem certificate, std::string host)
    : std::runtime_error(fmt::format("HTTPS request failed (stage {}, error {}).", static_cast<int>(stage), code)),
      stage_(stage),
      code_(code),
      certificate_(certificate),
      host_(std::move(host)) {}

HttpsReply httpsRequest(const HttpsRequest& request) {
    for (const std::string& line : request.headers) {
        if (line.find_first_of("\r\n") != std::string::npos) {
            throw std::invalid_argument("HTTPS header lines cannot hold line breaks.");
        }
    }
    const bool post = request.method == "POST";
    if (!post && request.method != "GET") throw std::invalid_argument("Unsupported HTTPS method.");

    initializeOnce();
    Transfer transfer(request);
    if (post && !request.bodyFile.empty()) {
        transfer.bodyFile = FileDescriptor(::open(request.bodyFile.c_str(), O_RDONLY | O_CLOEXEC));
        if (!transfer.bodyFile.valid()) throw HttpsFailure(HttpsStage::BodySource, errno);
        transfer.bodyLength = request.bodyFileSize;
    } else if (post) {
        transfer.bodyLength = request.body.size();
    }

    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) throw HttpsFailure(HttpsStage::Setup, CURLE_FAILED_INIT);
    CURL* handle = curl.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    // libcurl's own defaults that the caller did not ask for: no Accept line
    // and no "Expect: 100-continue" pause before the body.
    std::vector<std::string> lines = {"Accept:", "Expect:"};
    for (const std::string& line : request.headers) lines.push_back(curlHeaderLine(line));
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown == nullptr) throw HttpsFailure(HttpsStage::Setup, CURLE_OUT_OF_MEMORY);
        (void)headers.release();
        headers.reset(grown);
    }

    const std::string url = fmt::format("https://{}:{}{}", request.host, request.port, request.target);
    set(handle, CURLOPT_URL, url.c_str());
    set(handle, CURLOPT_PROTOCOLS_STR, "https");
    set(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(handle, CURLOPT_FOLLOWLOCATION, 0L);
    set(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    set(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    set(handle, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    set(handle, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    set(handle, CURLOPT_VERBOSE, 0L);
    set(handle, CURLOPT_NOSIGNAL, 1L);
    set(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    set(handle, CURLOPT_HTTPHEADER, headers.get());
    set(handle, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(request.timeouts.resolveMs) + static_cast<long>(request.timeouts.connectMs));
    if (request.timeouts.totalMs > 0) set(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeouts.totalMs));
    set(handle, CURLOPT_BUFFERSIZE, kPieceSize);
    set(handle, CURLOPT_UPLOAD_BUFFERSIZE, kPieceSize);
    set(handle, CURLOPT_PREREQFUNCTION, https::onPrerequest);
    set(handle, CURLOPT_PREREQDATA, &transfer);
    set(handle, CURLOPT_SOCKOPTFUNCTION, onSocketOpened);
    set(handle, CURLOPT_SOCKOPTDATA, &transfer);
    set(handle, CURLOPT_HEADERFUNCTION, https::onHeader);
    set(handle, CURLOPT_HEADERDATA, &transfer);
    set(handle, CURLOPT_WRITEFUNCTION, https::onWrite);
    set(handle, CURLOPT_WRITEDATA, &transfer);
    set(handle, CURLOPT_NOPROGRESS, 0L);
    set(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    set(handle, CURLOPT_XFERINFODATA, &transfer);
    if (post) {
        set(handle, CURLOPT_POST, 1L);
        set(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.bodyLength));
        set(handle, CURLOPT_READFUNCTION, onRead);
        set(handle, CURLOPT_READDATA, &transfer);
    } else {
        set(handle, CURLOPT_HTTPGET, 1L);
    }
    if (const char* extra = std::getenv(kExtraCaFileVariable); extra != nullptr && *extra != '\0') {
        transfer.extraCaFile = extra;
        set(handle, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
        set(handle, CURLOPT_SSL_CTX_DATA, &transfer);
    }

    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_PEER_FAILED_VERIFICATION) {
        long verifyResult = X509_V_OK;
        if (curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verifyResult) == CURLE_OK) {
            transfer.certificateProblem = certificateProblemOf(verifyResult);
        }
    }
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
    return https::finishedReply(transfer, result, status);
}

}  // namespace pole
