#pragma once

#include "Configuration/SyncSettings.h"
#include "Platform/HttpsClient.h"
#include "Sync/SyncMessage.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pole::sync {

// A VESK Server refused a request: a valid sync message with a status other
// than 200. The text is the reply's "error" field, or "Sync request failed.".
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

// The largest upload, inclusive.
inline constexpr std::uint64_t kSyncUploadLimit = 2'147'483'648;

// The time limits of a sync request: 30 s to find the server and 30 s to
// connect; sending and receiving each end after 120 s without a byte, or
// with less than 1 KiB moved over 120 s. A server that trickles its reply
// cannot hold a sync (and its notice) for ever, while a large upload on a
// slow but moving link still completes: there is no limit on the whole.
inline constexpr HttpsTimeouts kSyncTimeouts{30'000, 30'000, 120'000, 120'000, 0, 1024};

// One operation with the VESK Server: a POST to the endpoint's base path
// followed by "?op=" and the operation, whose body is the formatted fields,
// or the upload file when one is given (then only "inspector" of a "prepare"
// travels, in its header). Returns the reply's fields for status 200 and a
// valid sync message. Blocks: run it on a worker thread. Throws HttpError for
// a valid reply of another status and std::runtime_error with the user's
// sentence for every other outcome; a failed request changes nothing here.
// A time limit that ends the body or the reply part way fails as the
// interrupted upload or download.
SyncMessage syncRequest(const SyncSettings& settings, const std::string& operation, const SyncMessage& fields,
                        const std::filesystem::path& uploadFile, const HttpsTimeouts& timeouts = kSyncTimeouts);

}  // namespace pole::sync
