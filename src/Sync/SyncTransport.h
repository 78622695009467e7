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
// connect (the secure handshake included). The body ends when the link takes
// nothing of it for 120 s; the wait for the reply, which begins when the
// server has taken the whole body, when the server says nothing for 120 s;
// the reply when nothing arrives for 120 s. The body and the reply also end
// when less than 60 KiB moved over a span of 120 s: an average of 512 B/s, a
// quarter of what a 16 kbit/s link carries, which so completes any upload
// and reply however long they take, while a reply crawling at 100 B/s is let
// go two minutes after it began. So a body or a reply of n bytes ends within
// 120 s for every started 60 KiB of it: a reply under 60 KiB within 120 s, a
// reply of the largest size (8 MiB) within about 4 1/2 hours.
inline constexpr std::uint64_t kSyncFloorBytes = 61'440;
inline constexpr HttpsTimeouts kSyncTimeouts{30'000, 30'000, 120'000, 120'000, 0, kSyncFloorBytes};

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
