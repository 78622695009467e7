// What an HTTPS server sends, handed to the client's own libcurl callbacks:
// the lines of the response heads, the pieces of the body, then the reply
// made of them (the reply limit, the cut reply, the failure stage).
//
// Input: a flags byte (1: keep a reply over the limit, 2: the request went
// out before the head arrived, 4: the transfer ends with a receive error),
// the reply limit in two bytes (big-endian), then sections separated by
// 0x1E: the head (lines, each with its line break, as libcurl hands them
// over), then each piece of the body.
#include "FuzzSupport.h"
#include "Platform/HttpsClient.h"
#include "Platform/HttpsTransfer.h"

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> split(std::string_view text, char separator, bool keepSeparator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            break;
        }
        parts.emplace_back(text.substr(start, end - start + (keepSeparator ? 1 : 0)));
        start = end + 1;
    }
    return parts;
}

// The status libcurl reads from the last status line: three digits after
// the first blank, else none.
long statusOf(const std::vector<std::string>& lines) {
    long status = 0;
    for (const std::string& line : lines) {
        if (line.rfind("HTTP/", 0) != 0) continue;
        status = 0;
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || line.size() < blank + 4) continue;
        long value = 0;
        bool digits = true;
        for (std::size_t i = blank + 1; i < blank + 4; ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            value = value * 10 + (line[i] - '0');
        }
        if (digits) status = value;
    }
    return status;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    pole::HttpsRequest request;
    const std::uint8_t flags = data[0];
    request.keepReplyOverLimit = (flags & 1) != 0;
    request.replyLimit = static_cast<std::size_t>(data[1]) << 8 | data[2];
    const std::vector<std::string> sections = split(pole::fuzz::inputText(data + 3, size - 3), '\x1e', false);
    std::vector<std::string> lines = split(sections.front(), '\n', true);
    if (lines.back().empty()) lines.pop_back();

    pole::https::Transfer transfer(request);
    if ((flags & 2) != 0) pole::https::onPrerequest(&transfer, nullptr, nullptr, 0, 0);
    std::size_t linesAfterStatus = 0;
    for (std::string& line : lines) {
        FUZZ_CHECK(pole::https::onHeader(line.data(), 1, line.size(), &transfer) == line.size());
        linesAfterStatus = line.rfind("HTTP/", 0) == 0 ? 0 : linesAfterStatus + 1;
    }
    FUZZ_CHECK(transfer.headerSeen == ((flags & 2) != 0 && !lines.empty()));

    std::string sent;
    int result = (flags & 4) != 0 ? CURLE_RECV_ERROR : CURLE_OK;
    for (std::size_t i = 1; i < sections.size(); ++i) {
        std::string piece = sections[i];
        if (piece.empty()) continue;  // libcurl hands over no empty piece
        sent += piece;
        const std::size_t taken = pole::https::onWrite(piece.data(), 1, piece.size(), &transfer);
        FUZZ_CHECK(transfer.reply.size() <= request.replyLimit);
        if (taken != piece.size()) {
            FUZZ_CHECK(taken == 0 && transfer.tooLarge && sent.size() > request.replyLimit);
            result = CURLE_WRITE_ERROR;
            break;
        }
    }
    FUZZ_CHECK(transfer.tooLarge == (sent.size() > request.replyLimit));

    const long status = statusOf(lines);
    const bool cut = result == CURLE_WRITE_ERROR && request.keepReplyOverLimit;
    try {
        const pole::HttpsReply reply = pole::https::finishedReply(transfer, result, status);
        FUZZ_CHECK(result == CURLE_OK || cut);
        FUZZ_CHECK(reply.status == status && status > 0);
        FUZZ_CHECK(reply.bodyOverLimit == cut);
        // Whole, or cut exactly at the limit.
        FUZZ_CHECK(reply.body == (cut ? sent.substr(0, request.replyLimit) : sent));
        // Only the last response's fields, each named, trimmed of blanks.
        FUZZ_CHECK(reply.headers.size() <= linesAfterStatus);
        for (const auto& [name, value] : reply.headers) {
            FUZZ_CHECK(!name.empty() && name.find(':') == std::string::npos && name.find('\n') == std::string::npos);
            FUZZ_CHECK(value.empty() || (!isBlank(value.front()) && !isBlank(value.back()) && value.back() != '\r' &&
                                         value.back() != '\n'));
        }
    } catch (const pole::HttpsFailure& failure) {
        if (result == CURLE_WRITE_ERROR && !cut) {
            FUZZ_CHECK(failure.stage() == pole::HttpsStage::ReplyTooLarge);
        } else if (result != CURLE_OK && !cut) {
            FUZZ_CHECK(failure.stage() == (transfer.headerSeen  ? pole::HttpsStage::Download
                                           : transfer.connected ? pole::HttpsStage::Response
                                                                : pole::HttpsStage::Send));
            FUZZ_CHECK(failure.code() == CURLE_RECV_ERROR);
        } else {
            FUZZ_CHECK(status <= 0 && failure.stage() == pole::HttpsStage::Status);
        }
    }
    return 0;
}
