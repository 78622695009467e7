#include "Platform/HttpsClient.h"
#include "Weather/HttpsNwsTransport.h"
#include "Weather/Nws.h"
#include "Weather/WeatherText.h"
#include "support/HttpsTestServer.h"
#include "support/Messages.h"
#include "support/ScopedEnv.h"
#include "support/WeatherReplies.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace pole::weather {
namespace {

using pole::test::HttpsTestServer;
using pole::test::messageOf;
using pole::test::ScopedEnv;
using test::kHere;
using test::recordedReply;
using test::ticksAt;

// One scripted reply of the loopback server.
QJsonObject reply(int status, const std::string& body, QJsonObject headers = {}) {
    QJsonObject entry{
        {"status", status}, {"raw", QString::fromStdString(body)}, {"contentType", "application/geo+json"}};
    if (!headers.isEmpty()) entry["headers"] = headers;
    return entry;
}

// The replies the server gives to the weather client's requests, in order.
std::string script(const std::vector<QJsonObject>& replies) {
    QJsonArray list;
    for (const QJsonObject& entry : replies) list.append(entry);
    return QJsonDocument(QJsonObject{{"replies", QJsonObject{{"", list}}}}).toJson().toStdString();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class NwsLoopbackTest : public ::testing::Test {
protected:
    std::vector<std::string> paths() const {
        std::vector<std::string> list;
        for (const auto& request : server.requests()) list.push_back(request.path);
        return list;
    }

    HttpsTestServer server;
    const std::string base = fmt::format("https://localhost:{}", server.port());
    ScopedEnv trust{kExtraCaFileVariable, server.caFile().c_str()};
    ScopedEnv service{kNwsBaseAddressVariable, base.c_str()};
    // The recorded observations were made at 18:52 to 18:55.
    test::TickClock clock{ticksAt(2024, 3, 1, 19)};
    Nws nws{"Orlantic/test (loopback)", std::make_shared<HttpsNwsTransport>()};
};

TEST_F(NwsLoopbackTest, RecordedRepliesGiveTheWeatherText) {
    server.setScript(script({
        reply(200, replaceAll(recordedReply("points.json"), "https://api.weather.gov", base)),
        reply(200, recordedReply("stations.json")),
        reply(200, recordedReply("observation-no-wind.json")),
        reply(404, R"({"title": "Not Found"})"),
        reply(200, recordedReply("observation-complete.json")),
    }));
    const auto observation = nws.fetchLatestObservation(kHere, nullptr);
    ASSERT_TRUE(observation);
    // The nearest has no wind and the next none at all: the third is complete.
    EXPECT_EQ(observation->stationId, "KFOE");
    EXPECT_EQ(formatObservationText(observation->condition, &*observation), "Light Rain 13mph-NW 41F");
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"/points/38.9500,-95.2500", "/gridpoints/TOP/66,46/stations",
                                        "/stations/KLWC/observations/latest", "/stations/KTOP/observations/latest",
                                        "/stations/KFOE/observations/latest"}));
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers.at("accept"), "application/geo+json");
        EXPECT_EQ(request.headers.at("user-agent"), "Orlantic/test (loopback)");
    }
}

TEST_F(NwsLoopbackTest, BackOffLimitsAndRefusals) {
    const std::string exact = [] {
        std::string body = R"({"pad": ")";
        body += std::string(2'097'152 - body.size() - 2, 'x');
        return body + "\"}";
    }();
    server.setScript(script({
        reply(429, "{}", {{"Retry-After", "120"}}),
        reply(503, "{}", {{"Retry-After", "Fri, 01 Mar 2024 21:00:00 GMT"}}),
        reply(429, "{}", {{"Retry-After", QString(60, '9')}}),
        reply(429, "{}"),
        reply(404, "{}"),
        reply(302, "{}", {{"Location", "https://localhost/elsewhere"}}),
        reply(200, exact),
        reply(200, exact + " "),
        reply(200, "<html>busy</html>"),
        // A rate limit's page of 3 MB: its header still sets the delay,
        // whether or not its length is announced.
        QJsonObject{{"status", 429}, {"message_size", 3'000'000}, {"headers", QJsonObject{{"Retry-After", "3600"}}}},
        QJsonObject{{"status", 503},
                    {"message_size", 3'000'000},
                    {"no_length", true},
                    {"headers", QJsonObject{{"Retry-After", "900"}}}},
        QJsonObject{{"status", 200}, {"message_size", 3'000'000}},
    }));
    const std::string url = base + "/points/38.9500,-95.2500";
    const auto delay = [&] {
        try {
            nws.httpsGet(url);
        } catch (const RateLimited& limited) {
            return limited.retryAfterSeconds();
        }
        return std::uint64_t{0};
    };
    EXPECT_EQ(delay(), 120u);
    EXPECT_EQ(delay(), 7200u);
    EXPECT_EQ(delay(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(delay(), 300u);
    EXPECT_EQ(messageOf([&] { nws.httpsGet(url); }), "NWS observation unavailable") << "404";
    EXPECT_EQ(messageOf([&] { nws.httpsGet(url); }), "NWS observation unavailable") << "a redirect";
    EXPECT_EQ(messageOf([&] { nws.httpsGet(url); }), "(no exception)") << "exactly 2 MiB";
    EXPECT_EQ(messageOf([&] { nws.httpsGet(url); }), "Invalid NWS response size");
    EXPECT_NE(messageOf([&] { nws.httpsGet(url); }).find("NWS reply is not valid JSON"), std::string::npos);
    EXPECT_EQ(delay(), 3600u);
    EXPECT_EQ(delay(), 900u);
    EXPECT_EQ(messageOf([&] { nws.httpsGet(url); }), "Invalid NWS response size");
    EXPECT_EQ(paths().size(), 12u) << "the redirect was not followed";

    // A station list elsewhere is refused before anything is sent.
    EXPECT_EQ(messageOf([&] { nws.httpsGet("https://api.weather.gov/gridpoints/TOP/66,46/stations"); }),
              "Invalid NWS URL");
    EXPECT_EQ(messageOf([&] { nws.httpsGet(base + ".evil.example/stations"); }), "Invalid NWS URL");
    EXPECT_EQ(paths().size(), 12u);
}

// The HTTPS transport with the whole-request limit the client asks for cut
// to 3 s, so that a test spends less time on it; it keeps the limits asked
// for and the failure met.
class ShortTotalTransport : public NwsTransport {
public:
    NwsReply get(const NwsRequest& request) override {
        asked = request;
        NwsRequest shorter = request;
        shorter.totalTimeout = std::min(request.totalTimeout, std::chrono::milliseconds(3'000));
        try {
            return https.get(shorter);
        } catch (const TransportFailure& failure) {
            failureCode = failure.code();
            throw;
        }
    }

    HttpsNwsTransport https;
    NwsRequest asked;
    long failureCode = 0;
};

// The server announces a body and sends a byte every 0.2 s for half a
// minute, never silent for the receive limit. The request ends at its
// total time (28), long before the server would close (18): with the
// sentence of a body cut short, or of a failed exchange when a loaded
// machine had not even begun the reply by then.
TEST_F(NwsLoopbackTest, ATricklingReplyEndsWithinTheRequestsTotalTime) {
    server.setScript(script({QJsonObject{{"status", 200},
                                         {"message_size", 1'000'000},
                                         {"drip", QJsonObject{{"piece", 1}, {"every", 0.2}, {"pieces", 150}}}}}));
    const auto transport = std::make_shared<ShortTotalTransport>();
    Nws shortened{"Orlantic/test (loopback)", transport};
    EXPECT_THAT(messageOf([&] { shortened.httpsGet(base + "/points/1.0000,2.0000"); }),
                ::testing::AnyOf(::testing::StrEq("NWS reply interrupted: 28 (no answer in time)"),
                                 ::testing::StrEq("NWS request failed: 28 (no answer in time)")));
    EXPECT_EQ(transport->asked.totalTimeout.count(), 10'000);
    EXPECT_EQ(transport->failureCode, 28);
}

// A request that fails says what happened, in the words that reach the
// weather log: a closed connection, a reply cut off, which fault of the
// certificate.
TEST_F(NwsLoopbackTest, AFailedRequestSaysWhatHappened) {
    const std::string notSigned = "the server's certificate is not signed by a trusted authority";
    const struct {
        const char* name;
        const char* certificate;
        bool trustTheTestAuthority;
        QJsonObject reply;
        std::string message;
    } cases[] = {
        {"no reply at all", "good", true, QJsonObject{{"drop", true}},
         "NWS request failed: 52 (the server closed the connection)"},
        {"a reply cut off", "good", true,
         QJsonObject{{"status", 200},
                     {"message_size", 100'000},
                     {"drip", QJsonObject{{"piece", 1000}, {"every", 0}, {"pieces", 3}}}},
         "NWS reply interrupted: 18 (the reply ended early)"},
        {"only the system's authorities", "good", false, {}, "NWS request failed: 60 (" + notSigned + ")"},
        {"another authority", "other_authority", true, {}, "NWS request failed: 60 (" + notSigned + ")"},
        {"another name",
         "other_name",
         true,
         {},
         "NWS request failed: 60 (the server's certificate is issued for another name than localhost)"},
        {"expired",
         "expired",
         true,
         {},
         "NWS request failed: 60 (the server's certificate has expired, or the computer's date and time are wrong)"},
        {"not yet valid",
         "not_yet_valid",
         true,
         {},
         "NWS request failed: 60 (the server's certificate is not yet valid, or the computer's date and time are "
         "wrong)"},
    };
    // The n-th request that reaches the server takes the n-th reply.
    std::vector<QJsonObject> replies;
    for (const auto& c : cases) {
        if (!c.reply.isEmpty()) replies.push_back(c.reply);
    }
    QJsonObject plan = QJsonDocument::fromJson(QByteArray::fromStdString(script(replies))).object();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plan["certificate"] = c.certificate;
        server.setScript(QJsonDocument(plan).toJson().toStdString());
        ScopedEnv authorities{kExtraCaFileVariable, c.trustTheTestAuthority ? server.caFile().c_str() : nullptr};
        EXPECT_EQ(messageOf([&] { nws.httpsGet(base + "/points/1.0000,2.0000"); }), c.message);
    }
    EXPECT_EQ(paths().size(), 2u) << "only the trusted server was asked";
}

}  // namespace
}  // namespace pole::weather
