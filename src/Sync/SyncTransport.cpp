/*
 * Carries out one sync operation as a single HTTPS POST and turns each way it can fail into a
 * sentence for the user. syncRequest fills the request, sends it, decodes the reply and only then
 * judges the status. Failures of the connection go through throwTransportFailure, while a decoded
 * refusal leaves as HttpError with its status. The settings are only read, so storing a new
 * session token is left to the caller.
 */
#include "Sync/SyncTransport.h"

#include "Core/Text.h"
#include "Platform/HttpsClient.h"
#include "Platform/HttpsFailureReason.h"

#include <fmt/format.h>

namespace pole::sync {

namespace {

// The user's sentence for a request that did not bring back a whole reply.
[[noreturn]] void throwTransportFailure(const HttpsFailure& failure) {
    const std::string reason = httpsFailureText(failure, "sync.ini");
    switch (failure.stage()) {
        case HttpsStage::Setup:
            throw std::runtime_error(fmt::format("HTTPS connection failed: {}", reason));
        case HttpsStage::Send:
            throw std::runtime_error(fmt::format("Sync HTTPS send failed: {}", reason));
        case HttpsStage::Upload:
            throw std::runtime_error("Sync upload was interrupted. Records retained.");
        case HttpsStage::BodySource:
            throw std::runtime_error("Cannot read upload backup.");
        case HttpsStage::Response:
            throw std::runtime_error(fmt::format("Sync HTTPS response failed: {}", reason));
        case HttpsStage::Status:
            throw std::runtime_error("Cannot read HTTPS status.");
        case HttpsStage::Download:
            throw std::runtime_error("Sync download interrupted. No records changed.");
        case HttpsStage::ReplyTooLarge:
            throw std::runtime_error("Sync response exceeds allowed size.");
    }
    // Reached for a stage without a case above; a [[noreturn]] function must not run off its end.
    throw std::runtime_error(fmt::format("Sync HTTPS send failed: {}", reason));
}

}  // namespace

SyncMessage syncRequest(const SyncSettings& settings, const std::string& operation, const SyncMessage& fields,
                        const std::filesystem::path& uploadFile, const HttpsTimeouts& timeouts) {
    HttpsRequest request;
    request.method = "POST";
    request.host = settings.host;
    request.port = settings.port;
    request.target = settings.basePath + "?op=" + operation;
    request.userAgent = "ZUNO VESK Sync/1";
    request.timeouts = timeouts;
    request.replyLimit = kSyncMessageLimit;

    std::uint64_t length = 0;
    if (!uploadFile.empty()) {
        length = std::filesystem::file_size(uploadFile);  // the file system's error when unreadable
        request.bodyFile = uploadFile;
        request.bodyFileSize = length;
    } else {
        request.body = formatSyncMessage(fields);
        length = request.body.size();
    }
    // Tested before any connection is made; 2,147,483,649 bytes is the first size refused.
    if (length > kSyncUploadLimit) {
        throw std::runtime_error("Sync archive exceeds 2 GB. Use a manual backup and contact the administrator.");
    }

    request.headers.push_back("Content-Type: application/x-veskbackup");
    request.headers.push_back("X-Vesk-Key: " + settings.apiKey);
    if (operation == "prepare") {
        // A "prepare" without an inspector field throws here, before anything is sent.
        request.headers.push_back("X-Vesk-Inspector: " + toLowerHex(requireSyncField(fields, "inspector")));
    }
    // A sign-in asks for a new session, so a token still held in the settings is not sent with it.
    if (operation != "authenticate" && !settings.sessionToken.empty()) {
        request.headers.push_back("X-Vesk-Session: " + settings.sessionToken);
    }

    HttpsReply reply;
    try {
        reply = httpsRequest(request);
    } catch (const HttpsFailure& failure) {
        throwTransportFailure(failure);
    }

    SyncMessage replyFields;
    try {
        // Decoded before the status is looked at, because a refusal brings its sentence in the
        // same format. A 404 whose body does not decode ends with the deployment hint and "HTTP
        // 404"; a 404 that decodes becomes an HttpError below.
        replyFields = decodeSyncMessage(reply.body);
    } catch (const std::exception&) {
        throw std::runtime_error(fmt::format(
            "Server did not return a VESK sync response (HTTP {}). Verify the IIS deployment.", reply.status));
    }
    if (reply.status != 200) {
        const auto error = replyFields.find("error");
        throw HttpError(reply.status, error != replyFields.end() ? error->second : "Sync request failed.");
    }
    return replyFields;
}

}  // namespace pole::sync
