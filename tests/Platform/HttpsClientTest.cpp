#include "Platform/HttpsClient.h"
#include "Platform/HttpsFailureReason.h"

#include "Core/Hash.h"

#include "support/HttpsTestServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace pole {
namespace {

using test::HttpsTestServer;
using test::ScopedEnv;

class HttpsClientTest : public ::testing::Test {
protected:
    HttpsRequest request(const std::string& op) const {
        HttpsRequest r;
        r.method = "POST";
        r.host = "localhost";
        r.port = server.port();
        r.target = "/api/?op=" + op;
        r.userAgent = "Orlantic test";
        r.replyLimit = 1 << 20;
        return r;
    }

    // The failure a request ends with; fails the test when it succeeds.
    HttpsFailure failureOf(const HttpsRequest& r) const {
        try {
            (void)httpsRequest(r);
        } catch (const HttpsFailure& failure) {
            return failure;
        }
        ADD_FAILURE() << "the request succeeded";
        return HttpsFailure(HttpsStage::Setup, -1);
    }

    HttpsTestServer server;
    ScopedEnv trust{kExtraCaFileVariable, server.caFile().c_str()};
};

// Each refusal of the server's certificate says which fault it found, from
// the chain check's verdict and the host name check.
TEST_F(HttpsClientTest, CertificateAndHostNameAreAlwaysChecked) {
    struct Case {
        const char* name;
        const char* extraCa;      // nullptr: the variable is unset
        const char* host;         // asked for
        const char* certificate;  // the server shows (see https_test_server.py)
        int curlCode;             // 0: the request succeeds
        CertificateProblem problem;
    };
    const std::string ca = server.caFile().string();
    using enum CertificateProblem;
    const Case cases[] = {
        {"the test authority added", ca.c_str(), "localhost", "good", 0, None},
        {"only the system's authorities", nullptr, "localhost", "good", 60, UntrustedAuthority},
        {"signed by another authority", ca.c_str(), "localhost", "other_authority", 60, UntrustedAuthority},
        {"asked for by another host name", ca.c_str(), "127.0.0.1", "good", 60, OtherName},
        {"issued for another name", ca.c_str(), "localhost", "other_name", 60, OtherName},
        {"expired", ca.c_str(), "localhost", "expired", 60, Expired},
        {"not yet valid", ca.c_str(), "localhost", "not_yet_valid", 60, NotYetValid},
        {"an authority file that cannot be read", "/nonexistent/ca.pem", "localhost", "good", 77, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setScript(fmt::format(
            R"({{"certificate": "{}", "replies": {{"hello": [{{"status": 200, "raw": "hi"}}]}}}})", c.certificate));
        ScopedEnv extra(kExtraCaFileVariable, c.extraCa);
        HttpsRequest r = request("hello");
        r.host = c.host;
        if (c.curlCode == 0) {
            EXPECT_EQ(httpsRequest(r).body, "hi");
        } else {
            const HttpsFailure failure = failureOf(r);
            EXPECT_EQ(failure.stage(), HttpsStage::Send);
            EXPECT_EQ(failure.code(), c.curlCode);
            EXPECT_EQ(failure.certificateProblem(), c.problem);
            EXPECT_EQ(failure.host(), c.host);
        }
    }
    // Only the trusted, matching connection carried a request.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpsClientTest, SendsExactlyTheGivenHeadersAndBody) {
    server.setScript(R"({"replies": {"send": [{"status": 201, "raw": "made"}]}})");
    HttpsRequest r = request("send");
    r.headers = {"Content-Type: application/x-test", "X-Extra: 1"};
    r.body = std::string(100'000, 'x') + "end";  // larger than one piece
    const HttpsReply reply = httpsRequest(r);
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body, "made");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& got = requests[0];
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/api/?op=send");
    EXPECT_EQ(got.bodyLength, r.body.size());
    EXPECT_EQ(got.bodySha256, sha256Hex(r.body));
    EXPECT_EQ(got.headers.at("user-agent"), "Orlantic test");
    EXPECT_EQ(got.headers.at("content-type"), "application/x-test");
    EXPECT_EQ(got.headers.at("x-extra"), "1");
    // No pause for "100 Continue" and no Accept line of the library's own.
    EXPECT_EQ(got.headers.count("expect"), 0u);
    EXPECT_EQ(got.headers.count("accept"), 0u);
}

TEST_F(HttpsClientTest, AHeaderWithAnEmptyValueIsStillSent) {
    server.setScript(R"({"replies": {"send": [{"status": 200, "raw": "ok"}]}})");
    HttpsRequest r = request("send");
    r.headers = {"X-Empty:", "X-Blank: ", "X-Tabs:\t \t", "X-Kept: 1"};
    (void)httpsRequest(r);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    for (const char* name : {"x-empty", "x-blank", "x-tabs"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(requests[0].headers.count(name), 1u);
        EXPECT_EQ(requests[0].headers.at(name), "");
    }
    EXPECT_EQ(requests[0].headers.at("x-kept"), "1");
}

TEST_F(HttpsClientTest, StreamsAFileBodyOfTheStatedLength) {
    server.setScript(R"({"replies": {"upload": [{"status": 200, "raw": "ok"}]}})");
    test::TempDir folder;
    std::string content;
    for (int i = 0; i < 3 * 65'536 + 17; ++i) content += static_cast<char>('a' + i % 23);
    test::writeFile(folder / "body.bin", content);

    HttpsRequest r = request("upload");
    r.bodyFile = folder / "body.bin";
    r.bodyFileSize = content.size();
    EXPECT_EQ(httpsRequest(r).body, "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bodyLength, content.size());
    EXPECT_EQ(requests[0].bodySha256, sha256Hex(content));
}

TEST_F(HttpsClientTest, ABodyFileThatEndsEarlyOrIsMissingFailsAsItsSource) {
    test::TempDir folder;
    test::writeFile(folder / "short.bin", std::string(70'000, 's'));
    HttpsRequest shortFile = request("upload");
    shortFile.bodyFile = folder / "short.bin";
    shortFile.bodyFileSize = 70'001;
    EXPECT_EQ(failureOf(shortFile).stage(), HttpsStage::BodySource);

    HttpsRequest missing = shortFile;
    missing.bodyFile = folder / "missing.bin";
    EXPECT_EQ(failureOf(missing).stage(), HttpsStage::BodySource);
    // The connection ends short of the stated length, so the server can
    // never take the short body for a whole one.
    for (const auto& received : server.requests()) EXPECT_LT(received.bodyLength, 70'001u);
}

TEST_F(HttpsClientTest, TheReplyIsBoundedWhetherOrNotItsLengthIsAnnounced) {
    constexpr std::size_t kLimit = 70'000;
    server.setScript(fmt::format(R"({{"replies": {{"r": [
        {{"status": 200, "message_size": {0}}},
        {{"status": 200, "message_size": {1}}},
        {{"status": 200, "message_size": {0}, "no_length": true}},
        {{"status": 200, "message_size": {1}, "no_length": true}},
        {{"status": 500, "message_size": {1}}}]}}}})",
                                 kLimit, kLimit + 1));
    HttpsRequest r = request("r");
    r.replyLimit = kLimit;
    EXPECT_EQ(httpsRequest(r).body.size(), kLimit);
    EXPECT_EQ(failureOf(r).stage(), HttpsStage::ReplyTooLarge);
    EXPECT_EQ(httpsRequest(r).body.size(), kLimit);
    EXPECT_EQ(failureOf(r).stage(), HttpsStage::ReplyTooLarge);
    EXPECT_EQ(failureOf(r).stage(), HttpsStage::ReplyTooLarge);  // whatever the status
}

TEST_F(HttpsClientTest, AReplyOverTheLimitCanBeKeptWithItsStatusAndFields) {
    constexpr std::size_t kLimit = 70'000;
    server.setScript(fmt::format(R"({{"replies": {{"r": [
        {{"status": 429, "message_size": 3000000, "headers": {{"Retry-After": "3600"}}}},
        {{"status": 503, "message_size": 3000000, "no_length": true, "headers": {{"Retry-After": "60"}}}},
        {{"status": 200, "message_size": {0}}}]}}}})",
                                 kLimit));
    HttpsRequest r = request("r");
    r.replyLimit = kLimit;
    r.keepReplyOverLimit = true;
    const auto retryAfter = [](const HttpsReply& reply) {
        for (const auto& [name, value] : reply.headers) {
            if (name == "Retry-After") return value;
        }
        return std::string("(none)");
    };
    for (const auto& [status, delay] : {std::pair{429, "3600"}, std::pair{503, "60"}}) {
        SCOPED_TRACE(status);
        const HttpsReply cut = httpsRequest(r);
        EXPECT_EQ(cut.status, status);
        EXPECT_EQ(retryAfter(cut), delay);
        EXPECT_TRUE(cut.bodyOverLimit);
        EXPECT_EQ(cut.body.size(), kLimit);
    }
    const HttpsReply whole = httpsRequest(r);
    EXPECT_FALSE(whole.bodyOverLimit);
    EXPECT_EQ(whole.body.size(), kLimit);
}

TEST_F(HttpsClientTest, ARedirectIsReturnedNotFollowed) {
    server.setScript(fmt::format(
        R"({{"replies": {{"moved": [{{"status": 302, "raw": "gone", "location": "https://localhost:{}/?op=target"}}]}}}})",
        server.port()));
    const HttpsReply reply = httpsRequest(request("moved"));
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.body, "gone");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].op, "moved");
}

TEST_F(HttpsClientTest, TheReplyCarriesItsHeaderFields) {
    server.setScript(R"({"replies": {"busy": [
        {"status": 429, "raw": "later", "headers": {"Retry-After": "  120 ", "X-Note": "a: b"}}]}})");
    const HttpsReply reply = httpsRequest(request("busy"));
    EXPECT_EQ(reply.status, 429);
    const auto field = [&](const std::string& name) {
        std::vector<std::string> values;
        for (const auto& [n, value] : reply.headers) {
            if (n == name) values.push_back(value);
        }
        return values;
    };
    EXPECT_EQ(field("Retry-After"), std::vector<std::string>{"120"});
    EXPECT_EQ(field("X-Note"), std::vector<std::string>{"a: b"});
    EXPECT_EQ(field("Content-Length"), std::vector<std::string>{"5"});
}

TEST_F(HttpsClientTest, ASilentServerEndsTheRequestAtTheReceiveLimit) {
    server.setScript(R"({"replies": {"slow": [{"stall": 30, "raw": "late"}]}})");
    HttpsRequest r = request("slow");
    r.timeouts.receiveMs = 200;
    const HttpsFailure failure = failureOf(r);
    EXPECT_EQ(failure.stage(), HttpsStage::Response);
    EXPECT_EQ(failure.code(), 28);
}

// The server announces 8 MiB and then sends one byte every 0.2 s for half a
// minute, always within the inactivity limits. Each limit ends the request
// long before the server would, with the time-out (28), not with the short
// reply (18). The receive limit leaves a loaded machine seconds to answer
// before the trickle begins; the limit on the whole ends the request at
// whatever stage a loaded machine had reached by then.
TEST_F(HttpsClientTest, ATricklingReplyEndsAtTheTotalLimitOrAtTheFloor) {
    const std::string trickle = R"({"status": 200, "message_size": 8388608,
                                    "drip": {"piece": 1, "every": 0.2, "pieces": 150}})";
    server.setScript(fmt::format(R"({{"replies": {{"r": [{0}, {0}]}}}})", trickle));
    struct Case {
        const char* name;
        HttpsTimeouts timeouts;
        std::optional<HttpsStage> stage;  // unset: any
    };
    const Case cases[] = {
        {"the whole request limited to 3 s", {30'000, 30'000, 30'000, 30'000, 3'000, 0}, std::nullopt},
        {"less than 1 KiB received in 3 s", {30'000, 30'000, 3'000, 3'000, 0, 1'024}, HttpsStage::Download},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsRequest r = request("r");
        r.replyLimit = 8 << 20;
        r.timeouts = c.timeouts;
        const HttpsFailure failure = failureOf(r);
        if (c.stage) EXPECT_EQ(failure.stage(), *c.stage);
        EXPECT_EQ(failure.code(), 28);
    }
}

// Well above the floor, a reply that lasts several spans of the receive
// limit and an upload that outlasts the send limit complete: the floor is a
// rate, not a limit on the whole. The server sends 4 KiB every 0.1 s for 2 s
// (40 times a floor of 1 KiB in a 1 s span) and reads an 8 MiB body 64 KiB
// every 0.05 s (at least 6.4 s). The socket frees its buffer for the sender
// in bursts, about half of it at a time, so the send limit and its span stay
// at a few seconds.
TEST_F(HttpsClientTest, ASlowButMovingTransferAboveTheFloorCompletes) {
    server.setScript(R"({"replies": {
        "reply": [{"status": 200, "message_size": 81920, "drip": {"piece": 4096, "every": 0.1, "pieces": 20}}],
        "upload": [{"status": 200, "raw": "ok", "slow_read": {"piece": 65536, "every": 0.05}}]}})");
    HttpsRequest slowReply = request("reply");
    slowReply.timeouts = {30'000, 30'000, 1'000, 1'000, 0, 1'024};
    EXPECT_EQ(httpsRequest(slowReply).body.size(), 81'920u);

    const std::string body(8 << 20, 'u');
    HttpsRequest slowUpload = request("upload");
    slowUpload.body = body;
    // What the server's receive buffer took is read while the client already
    // waits for the reply, a wait with nothing moving: it has the long
    // receive limit.
    slowUpload.timeouts = {30'000, 30'000, 5'000, 30'000, 0, 1'024};
    EXPECT_EQ(httpsRequest(slowUpload).body, "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].bodySha256, sha256Hex(body));
}

TEST_F(HttpsClientTest, TheCancelFlagEndsTheRequestAtAnyStage) {
    server.setScript(R"({"replies": {"slow": [{"stall": 60, "raw": "late"}]}})");
    std::atomic<bool> cancel{true};
    HttpsRequest r = request("slow");
    r.cancel = &cancel;
    const HttpsFailure before = failureOf(r);
    EXPECT_EQ(before.stage(), HttpsStage::Send);
    EXPECT_EQ(before.code(), 42);
    EXPECT_TRUE(server.requests().empty());

    // Set while the server keeps its answer for a minute, within every time limit.
    cancel = false;
    std::future<HttpsFailure> waiting = std::async(std::launch::async, [&] { return failureOf(r); });
    ASSERT_TRUE(test::waitUntil([&] { return !server.requests().empty(); }));
    cancel = true;
    ASSERT_TRUE(
        test::waitUntil([&] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const HttpsFailure under = waiting.get();
    EXPECT_EQ(under.stage(), HttpsStage::Response);
    EXPECT_EQ(under.code(), 42);
}

TEST_F(HttpsClientTest, AConnectionClosedWithoutAReplyFailsAsTheResponse) {
    server.setScript(R"({"replies": {"drop": [{"drop": true}]}})");
    HttpsRequest r = request("drop");
    r.body = "payload";
    EXPECT_EQ(failureOf(r).stage(), HttpsStage::Response);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpsClientTest, AHeaderLineWithALineBreakIsRefusedBeforeSending) {
    for (const char* line : {"X-Key: a\r\nX-Injected: 1", "X-Key: a\nb"}) {
        HttpsRequest r = request("hello");
        r.headers = {line};
        EXPECT_THROW((void)httpsRequest(r), std::invalid_argument);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpsClientTest, AGetCarriesNoBody) {
    server.setScript(R"({"replies": {"get": [{"status": 200, "raw": "{}"}]}})");
    HttpsRequest r = request("get");
    r.method = "GET";
    r.headers = {"Accept: application/geo+json"};
    EXPECT_EQ(httpsRequest(r).body, "{}");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.at("accept"), "application/geo+json");
    EXPECT_EQ(requests[0].headers.count("content-length"), 0u);
}

TEST(HttpsFailureCodeText, AFailureNumberComesWithItsReasonInWords) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {6, "6 (the server's name could not be found; check the network connection)"},
        {7, "7 (the server could not be reached)"},
        {28, "28 (no answer in time)"},
        {35, "35 (the secure connection could not be set up)"},
        {52, "52 (the server closed the connection)"},
        {56, "56 (the connection broke while receiving)"},
        {60, "60 (the server's certificate is not trusted)"},
        {77, "77 (the trusted certificate authorities could not be loaded)"},
        // Without words of our own, the library's; unknown to both, bare.
        {61, "61 (Unrecognized or bad HTTP Content or Transfer-Encoding)"},
        {9999, "9999"},
        {0, "0"},
        {-1, "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(httpsFailureCodeText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace pole
