#include "Sync/SyncTransport.h"

#include "Configuration/SyncIni.h"
#include "Core/Hash.h"
#include "Core/Text.h"

#include "SyncFixture.h"
#include "support/Messages.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace pole::sync {
namespace {

using test::messageOf;

class SyncTransportTest : public test::SyncFixture {
protected:
    SyncSettings settings() const { return loadSyncSettings(syncIni()); }
};

TEST_F(SyncTransportTest, SendsEachOperationToItsPathWithItsHeaders) {
    setReplies(R"({"authenticate": [{"fields": {}}], "receipt": [{"fields": {}}],
                   "commit": [{"fields": {}}, {"fields": {}}], "prepare": [{"fields": {}}]})");
    test::writeFile(data / "upload.veskbackup", "SQLite format 3 and more");
    SyncSettings withToken = settings();
    withToken.sessionToken = std::string(64, 'a');

    (void)syncRequest(withToken, "authenticate", {{"username", "DANA"}, {"pin", "4321"}}, {});
    (void)syncRequest(withToken, "receipt", {{"id", "u1"}, {"digest", "d"}}, {});
    (void)syncRequest(settings(), "commit", {{"id", "u1"}}, {});
    (void)syncRequest(withToken, "commit", {{"id", "u1"}}, {});
    (void)syncRequest(withToken, "prepare", {{"inspector", "Dana Reyes"}}, data / "upload.veskbackup");

    struct Expected {
        const char* path;
        std::optional<std::string> session;
        std::optional<std::string> inspector;
        std::optional<SyncMessage> fields;  // the body when it is a message
    };
    const Expected expected[] = {
        {"/sync/?op=authenticate", std::nullopt, std::nullopt, SyncMessage{{"username", "DANA"}, {"pin", "4321"}}},
        {"/sync/?op=receipt", withToken.sessionToken, std::nullopt, SyncMessage{{"id", "u1"}, {"digest", "d"}}},
        {"/sync/?op=commit", std::nullopt, std::nullopt, SyncMessage{{"id", "u1"}}},
        {"/sync/?op=commit", withToken.sessionToken, std::nullopt, SyncMessage{{"id", "u1"}}},
        {"/sync/?op=prepare", withToken.sessionToken, toLowerHex("Dana Reyes"), std::nullopt},
    };
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(expected));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& got = requests[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.path);
        EXPECT_EQ(got.method, "POST");
        EXPECT_EQ(got.path, want.path);
        EXPECT_EQ(got.headers.at("content-type"), "application/x-veskbackup");
        EXPECT_EQ(got.headers.at("x-vesk-key"), test::kApiKey);
        EXPECT_EQ(got.headers.at("user-agent"), "ZUNO VESK Sync/1");
        const auto header = [&](const char* name) -> std::optional<std::string> {
            const auto found = got.headers.find(name);
            return found == got.headers.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(header("x-vesk-session"), want.session);
        EXPECT_EQ(header("x-vesk-inspector"), want.inspector);
        if (want.fields) {
            ASSERT_TRUE(got.fields.has_value());
            EXPECT_EQ(*got.fields, *want.fields);
        }
    }
    // With a file, the file alone is the body.
    EXPECT_EQ(requests[4].bodySha256, sha256Hex("SQLite format 3 and more"));
}

TEST_F(SyncTransportTest, AnEmptyBasePathSendsTheQueryAlone) {
    writeSyncIni("");
    setReplies(R"({"receipt": [{"fields": {"status": "verified"}}]})");
    EXPECT_EQ(syncRequest(settings(), "receipt", {}, {}).at("status"), "verified");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/?op=receipt");
}

TEST_F(SyncTransportTest, EveryReplyThatIsNotASuccessFailsWithItsOwnSentence) {
    const std::string notSync = "Server did not return a VESK sync response (HTTP {}). Verify the IIS deployment.";
    struct Case {
        const char* name;
        std::string reply;              // a test server script entry
        std::optional<int> httpStatus;  // set: an HttpError of this status
        std::string message;
    };
    const Case cases[] = {
        {"a web page with status 200", R"({"status": 200, "raw": "<html><body>Welcome</body></html>"})", std::nullopt,
         fmt::format(fmt::runtime(notSync), 200)},
        {"a redirect with a web page",
         fmt::format(R"({{"status": 302, "raw": "<a>moved</a>", "location": "https://localhost:{}/?op=x"}})",
                     server.port()),
         std::nullopt, fmt::format(fmt::runtime(notSync), 302)},
        {"a redirect with a sync message",
         fmt::format(R"({{"status": 302, "fields": {{}}, "location": "https://localhost:{}/?op=x"}})", server.port()),
         302, "Sync request failed."},
        {"a refusal with its error", R"({"status": 401, "fields": {"error": "Session expired."}})", 401,
         "Session expired."},
        {"a refusal without error", R"({"status": 500, "fields": {"reason": "full"}})", 500, "Sync request failed."},
        {"a refusal that is no sync message", R"({"status": 401, "raw": "Unauthorized"})", std::nullopt,
         fmt::format(fmt::runtime(notSync), 401)},
        {"a reply of 8 MiB + 1", R"({"status": 200, "message_size": 8388609})", std::nullopt,
         "Sync response exceeds allowed size."},
        {"a reply of 8 MiB + 1 without its length", R"({"status": 200, "message_size": 8388609, "no_length": true})",
         std::nullopt, "Sync response exceeds allowed size."},
        {"no reply at all", R"({"drop": true})", std::nullopt,
         "Sync HTTPS response failed: 52 (the server closed the connection)"},
    };
    std::string replies;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        replies += fmt::format(R"({}"case{}": [{}])", i == 0 ? "" : ", ", i, cases[i].reply);
    }
    setReplies("{" + replies + "}");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string op = fmt::format("case{}", i);
        std::optional<int> status;
        const std::string message = messageOf([&] {
            try {
                (void)syncRequest(settings(), op, {{"id", "1"}}, {});
            } catch (const HttpError& error) {
                status = error.status();
                throw;
            }
        });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(status, c.httpStatus);
        // One request for each case: no redirect was followed.
        const auto ops = operations();
        EXPECT_EQ(ops.size(), i + 1);
        EXPECT_EQ(ops.back(), op);
    }
}

TEST_F(SyncTransportTest, AReplyOfExactlyEightMebibytesIsRead) {
    setReplies(R"({"x": [{"status": 200, "message_size": 8388608}]})");
    EXPECT_EQ(syncRequest(settings(), "x", {}, {}).at("p").size(), (8'388'608u - 16) / 2);
}

// The limits of a sync request with its spans shortened to 3 s: less than
// 1 KiB moved in 3 s ends the body or the reply.
class SyncTransportFloorTest : public SyncTransportTest {
protected:
    static HttpsTimeouts shortSpans() {
        HttpsTimeouts timeouts = kSyncTimeouts;
        timeouts.sendMs = 3'000;
        timeouts.receiveMs = 3'000;
        return timeouts;
    }
};

// A whole, valid receipt, of which the server sends a byte every 0.2 s for
// half a minute and then the rest.
TEST_F(SyncTransportFloorTest, ATricklingReplyFailsAsAnInterruptedDownload) {
    setReplies(R"({"receipt": [{"status": 200, "message_size": 8388608,
                                "drip": {"piece": 1, "every": 0.2, "pieces": 150, "rest": true}}]})");
    EXPECT_EQ(messageOf([&] {
                  (void)syncRequest(settings(), "receipt", {{"id", "1"}}, {}, shortSpans());
              }),
              "Sync download interrupted. No records changed.");
}

// The server reads the backup of 8 MiB 64 KiB every 0.05 s: at least 6.4 s,
// longer than the send limit. The socket frees its buffer for the sender in
// bursts, about half of it at a time, so the send limit stays at seconds.
TEST_F(SyncTransportFloorTest, ASlowButMovingUploadCompletes) {
    std::string content;
    for (int i = 0; i < (8 << 20); ++i) content += static_cast<char>('a' + i % 19);
    test::writeFile(data / "upload.veskbackup", content);
    setReplies(R"({"prepare": [{"apply": true, "slow_read": {"piece": 65536, "every": 0.05}}]})");
    SyncSettings signedIn = settings();
    signedIn.sessionToken =
        syncRequest(signedIn, "authenticate", {{"username", "DANA"}, {"pin", "4321"}}, {}).at("token");
    // The tail of the body in the server's receive buffer is read while the
    // client waits for the reply, under the full receive limit.
    HttpsTimeouts timeouts = kSyncTimeouts;
    timeouts.sendMs = 5'000;
    const SyncMessage reply =
        syncRequest(signedIn, "prepare", {{"inspector", "D"}}, data / "upload.veskbackup", timeouts);
    EXPECT_EQ(reply.at("digest"), sha256Hex(content));
}

// The rules of a sync request, 60 times faster: each span of 120 s is cut to
// 2 s and the floor stays what must move in one span. A case whose server
// moves 60 times the bytes per second of a link in the field meets, span for
// span, what that link meets there.
class SyncTransportLinkTest : public SyncTransportTest {
protected:
    static constexpr int kSpanMs = 2'000;
    static constexpr int kSpeedUp = 120'000 / kSpanMs;

    static HttpsTimeouts fastSpans() {
        HttpsTimeouts timeouts = kSyncTimeouts;
        timeouts.sendMs = kSpanMs;
        timeouts.receiveMs = kSpanMs;
        return timeouts;
    }

    // The bytes the server sends or reads every 0.1 s for a link of the
    // field that carries that many bytes per second.
    static int perTenthOfSecond(int fieldBytesPerSecond) { return fieldBytesPerSecond * kSpeedUp / 10; }

    SyncSettings signedIn() const {
        SyncSettings signedIn = settings();
        signedIn.sessionToken =
            syncRequest(signedIn, "authenticate", {{"username", "DANA"}, {"pin", "4321"}}, {}).at("token");
        return signedIn;
    }
};

// A reply that announces 8 MiB and crawls is let go at the end of its first
// span, long before the server would finish (after three spans, when it
// sends the rest at once); a reply at the speed of a 16 kbit/s link (about
// 2000 B/s) lasts three spans and completes.
TEST_F(SyncTransportLinkTest, ACrawlingReplyIsLetGoAndA16KbitReplyCompletes) {
    const struct {
        const char* name;
        int fieldBytesPerSecond;
        int size;
        const char* message;
    } cases[] = {
        {"10 B/s", 10, 8'388'608, "Sync download interrupted. No records changed."},
        {"100 B/s", 100, 8'388'608, "Sync download interrupted. No records changed."},
        {"16 kbit/s", 2'000, 3 * 10 * perTenthOfSecond(2'000), "(no exception)"},
    };
    std::string replies;
    for (const auto& c : cases) {
        replies += fmt::format(R"({}{{"status": 200, "message_size": {},
                                   "drip": {{"piece": {}, "every": 0.1, "pieces": 30, "rest": true}}}})",
                               replies.empty() ? "" : ", ", c.size, perTenthOfSecond(c.fieldBytesPerSecond));
    }
    setReplies(fmt::format(R"({{"receipt": [{}]}})", replies));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf([&] {
                      (void)syncRequest(settings(), "receipt", {{"id", "1"}}, {}, fastSpans());
                  }),
                  c.message);
    }
}

// The server reads the upload through a small receive buffer, so that the
// body waits in the client's send queue (which takes it all at once) and
// crosses the link at the pace the server reads. The time limits count what
// the link takes, and the wait for the reply begins only once the server has
// the whole body: a 16 kbit/s link completes an upload of two spans, a
// server that then says nothing is let go only after it had it all, a link
// that takes nothing, or less than the floor, ends the upload.
TEST_F(SyncTransportLinkTest, AnUploadIsTimedByWhatTheLinkTakes) {
    const auto upload = [&](const std::string& name, std::size_t size) {
        std::string content;
        for (std::size_t i = 0; i < size; ++i) content += static_cast<char>('a' + i % 19);
        test::writeFile(data / name, content);
        return data / name;
    };
    // Two spans at 16 kbit/s, and a body small enough to stay in the send queue.
    const std::filesystem::path twoSpans = upload("long.veskbackup", 20 * perTenthOfSecond(2'000));
    const std::filesystem::path queued = upload("short.veskbackup", 100'000);
    const std::string at16Kbit = fmt::format(R"({{"piece": {}, "every": 0.1}})", perTenthOfSecond(2'000));
    const std::string belowTheFloor = fmt::format(R"({{"piece": {}, "every": 0.1}})", perTenthOfSecond(200));
    enum Server { Answers, Silent, NeverReads };
    const struct {
        const char* name;
        std::filesystem::path file;
        int receiveBuffer;
        std::string entry;  // the prepare's script entry
        Server server;
        const char* message;
    } cases[] = {
        {"a 16 kbit/s link, a server that answers", twoSpans, 16'384,
         fmt::format(R"({{"apply": true, "slow_read": {}}})", at16Kbit), Answers, "(no exception)"},
        {"a 16 kbit/s link, a server that never answers", twoSpans, 16'384,
         fmt::format(R"({{"apply": true, "stall": 60, "slow_read": {}}})", at16Kbit), Silent,
         "Sync HTTPS response failed: 28 (no answer in time)"},
        {"a link that takes nothing", queued, 4'096, R"({"apply": true, "slow_read": {"piece": 1024, "every": 60}})",
         NeverReads, "Sync upload was interrupted. Records retained."},
        {"a link below the floor (200 B/s)", queued, 4'096,
         fmt::format(R"({{"apply": true, "slow_read": {}}})", belowTheFloor), NeverReads,
         "Sync upload was interrupted. Records retained."},
    };
    std::string entries;
    for (const auto& c : cases) entries += (entries.empty() ? "" : ", ") + c.entry;
    const SyncSettings session = signedIn();
    std::size_t asked = server.requests().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setReplies(fmt::format(R"({{"prepare": [{}]}})", entries), "{}", {.receiveBuffer = c.receiveBuffer});
        EXPECT_EQ(messageOf([&] {
                      (void)syncRequest(session, "prepare", {{"inspector", "D"}}, c.file, fastSpans());
                  }),
                  c.message);
        const auto ended = std::chrono::steady_clock::now();  // the server's clock too
        if (c.server == NeverReads) continue;
        // The server notes a request once it has read its body.
        ++asked;
        ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == asked; }));
        const test::ServerRequest got = server.requests().back();
        EXPECT_EQ(got.bodyLength, std::filesystem::file_size(twoSpans));
        if (c.server == Silent) {
            EXPECT_LT(got.bodyReadAt, ended) << "given up on before the server had the body";
        }
    }
}

// A refused certificate says which fault it found; the clock's part in an
// expired or not yet valid one is named, as a device with a wrong date sees
// every certificate so.
TEST_F(SyncTransportTest, AnUntrustedOrUnreachableServerIsNeverAsked) {
    const std::string sent = "Sync HTTPS send failed: 60 (the server's certificate ";
    const std::string wrongClock = ", or the computer's date and time are wrong)";
    const struct {
        const char* certificate;
        std::string message;
    } cases[] = {
        {"other_authority", sent + "is not signed by a trusted authority)"},
        {"other_name", sent + "is issued for another name than localhost, the host of sync.ini)"},
        {"expired", sent + "has expired" + wrongClock},
        {"not_yet_valid", sent + "is not yet valid" + wrongClock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certificate);
        setReplies("{}", "{}", {.certificate = c.certificate});
        EXPECT_EQ(messageOf([&] { (void)syncRequest(settings(), "receipt", {}, {}); }), c.message);
    }
    setReplies("{}");
    {
        test::ScopedEnv untrusted(kExtraCaFileVariable, nullptr);
        EXPECT_EQ(messageOf([&] { (void)syncRequest(settings(), "receipt", {}, {}); }),
                  sent + "is not signed by a trusted authority)");
    }
    SyncSettings closed = settings();
    closed.port = 1;  // nothing listens there
    EXPECT_EQ(messageOf([&] { (void)syncRequest(closed, "receipt", {}, {}); }),
              "Sync HTTPS send failed: 7 (the server could not be reached)");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncTransportTest, RequestsThatCannotBeSentAreRefusedBeforeAnyConnection) {
    // A sparse file one byte over the upload limit.
    const auto large = data / "large.veskbackup";
    {
        const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSyncUploadLimit + 1)), 0);
        ::close(fd);
    }
    EXPECT_EQ(messageOf([&] {
                  (void)syncRequest(settings(), "prepare", {{"inspector", "D"}}, large);
              }),
              "Sync archive exceeds 2 GB. Use a manual backup and contact the administrator.");
    test::writeFile(data / "small.veskbackup", "x");
    EXPECT_EQ(messageOf([&] { (void)syncRequest(settings(), "prepare", {}, data / "small.veskbackup"); }),
              "Missing sync field: inspector");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace pole::sync
