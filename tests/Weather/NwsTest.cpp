/*
 * Runs the weather client against a fake transport that answers by address and records each
 * request. A full lookup asks for the document of a point, then the station list named in it, then
 * the observations of up to three nearby stations, nearest first. The tests judge a call by its
 * result or exception text and by the recorded addresses, which show where it stopped. The station
 * list outlives a call, so rows that must not influence one another get a fresh transport and
 * client. Time and the service's base address come from a settable clock and an environment
 * variable, not from arguments.
 */
#include "Weather/Nws.h"
#include "Weather/WeatherText.h"
#include "support/Messages.h"
#include "support/ScopedEnv.h"
#include "support/WeatherReplies.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace pole::weather {
namespace {

using pole::test::messageOf;
using test::FakeTransport;
using test::kEquator;
using test::kHere;
using test::kHour;
using test::kPointsUrl;
using test::kStationsUrl;
using test::milesNorth;
using test::observationUrl;
using test::okReply;
using test::statusReply;
using test::ticksAt;

// GeoJSON puts longitude before latitude, so the arguments go into the text in the opposite order
// to the parameters. The doubled braces are fmt's escape for literal ones. The identifier is
// inserted as it is and must not need JSON escaping.
std::string stationFeature(const std::string& id, double latitude, double longitude) {
    return fmt::format(R"({{"type": "Feature", "geometry": {{"type": "Point", "coordinates": [{}, {}]}},
        "properties": {{"stationIdentifier": "{}"}}}})",
                       longitude, latitude, id);
}

// Takes finished features, such as those from stationFeature; an empty vector gives an empty but
// valid array.
std::string stationList(const std::vector<std::string>& features) {
    return fmt::format(R"({{"type": "FeatureCollection", "features": [{}]}})", fmt::join(features, ","));
}

// The address is pasted in without escaping, so a JSON escape sequence in the argument is decoded
// by whoever parses the reply. The test of refused addresses relies on this.
std::string pointsTo(const std::string& stationsUrl) {
    return fmt::format(R"({{"properties": {{"observationStations": "{}"}}}})", stationsUrl);
}

// Members are built in the order of declaration, so the clock and the environment are in place
// before the client exists, and they are taken down after it.
class NwsTest : public ::testing::Test {
protected:
    // The recorded observations were made at 18:52 to 18:55.
    test::TickClock clock{ticksAt(2024, 3, 1, 19)};
    // With the variable unset, requests go to the public address, whatever the machine running the
    // tests has configured.
    pole::test::ScopedEnv publicService{kNwsBaseAddressVariable, nullptr};
    // Shared with the client, so a test can add replies and read the recorded requests between
    // calls.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    Nws nws{"Orlantic/test (weather tests)", transport};

    // Without a second argument the call gets a null cancel flag and cannot be cancelled.
    std::optional<WeatherObservation> fetch(Position at = kHere, const std::atomic<bool>* cancel = nullptr) {
        return nws.fetchLatestObservation(at, cancel);
    }
};

TEST_F(NwsTest, TheNearestCompleteObservationIsReturned) {
    transport->serveRecordedPlace();
    transport->serveRecorded(observationUrl("KLWC"), "observation-complete.json");

    // The nearest station answers in full, so the other two candidates are not asked and three
    // requests are enough.
    const auto observation = fetch();
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->stationId, "KLWC");
    EXPECT_EQ(observation->requestLatitude, kHere.latitude);
    // The text rounds the speed: the recorded 12.66 mph is shown as 13.
    EXPECT_EQ(formatObservationText(observation->condition, &*observation), "Light Rain 13mph-NW 41F");
    EXPECT_EQ(transport->urls(), (std::vector<std::string>{kPointsUrl, kStationsUrl, observationUrl("KLWC")}));

    // The headers, limits and timeouts must be the same for all three kinds of request, not just
    // for the observation.
    for (const NwsRequest& request : transport->requests) {
        EXPECT_EQ(request.headerLines, std::vector<std::string>{"Accept: application/geo+json"});
        EXPECT_EQ(request.userAgent, "Orlantic/test (weather tests)");
        // This is 2 * 1024 * 1024 bytes, the limit whose edge is tested in
        // RepliesAndTransportFailuresTable.
        EXPECT_EQ(request.replyLimit, 2'097'152u);
        EXPECT_EQ(request.resolveTimeout.count(), 4000);
        EXPECT_EQ(request.connectTimeout.count(), 4000);
        EXPECT_EQ(request.sendTimeout.count(), 6000);
        EXPECT_EQ(request.receiveTimeout.count(), 6000);
        // The total is a cap of its own: the four stage timeouts add up to 20 seconds, twice as
        // much.
        EXPECT_EQ(request.totalTimeout.count(), 10'000);
    }
}

TEST_F(NwsTest, TheStationListKeepsReadableEntriesAndPicksPlausibleOnes) {
    transport->serveRecordedPlace();
    // The call ends without an observation rather than with an exception, and the station list it
    // loaded stays in the client for the checks below.
    EXPECT_EQ(fetch(), std::nullopt);  // no observation is served

    // The order of the list matters, because nearestStations returns positions in it: KLWC is at
    // 6, KTOP at 7 and KFOE at 2.
    std::vector<std::string> ids;
    for (const Nws::Station& station : nws.stations()) ids.push_back(station.id);
    // Entries without geometry or with text coordinates are skipped; one
    // without an identifier is kept but never picked.
    EXPECT_EQ(ids, (std::vector<std::string>{"KMCI", "KICT", "KFOE", "klwx", "KLONGSTATION1", "", "KLWC", "KTOP"}));
    // The latitude is the second number of the GeoJSON pair; these two checks would fail if the
    // reader swapped them.
    EXPECT_EQ(nws.stations()[0].latitude, 39.2976);
    EXPECT_EQ(nws.stations()[0].longitude, -94.7139);
    // KLWC 1.2 miles, KTOP 21.9, KFOE 22.2; KMCI (37.5) is fourth and KICT beyond 60 miles.
    EXPECT_EQ(nws.nearestStations(kHere), (std::vector<std::size_t>{6, 7, 2}));
    // The requests follow the distance from the place and not the order of the list, and they stop
    // after three stations.
    EXPECT_EQ(transport->urls(), (std::vector<std::string>{kPointsUrl, kStationsUrl, observationUrl("KLWC"),
                                                           observationUrl("KTOP"), observationUrl("KFOE")}));
}

TEST_F(NwsTest, CandidateRulesAtTheirEdges) {
    const Position at60 = milesNorth(kEquator, 60.0);
    // The edge cases below need a point whose computed distance is 60.0 to the last bit; if
    // rounding spoiled that, they would test something else.
    ASSERT_EQ(greatCircleDistance(kEquator, at60), 60.0);
    // The next representable latitude to the north is the smallest possible step over the limit.
    const Position beyond60{std::nextafter(at60.latitude, 90.0), at60.longitude};
    const std::string points = "https://api.weather.gov/points/0.0000,10.0000";
    transport->serve(points, okReply(pointsTo(kStationsUrl)));
    // The unusable identifiers are placed nearer (0.001 degrees) than the usable ones (0.01
    // degrees). If one were let through, it would come first and change the expected result.
    transport->serve(kStationsUrl,
                     okReply(stationList({
                         stationFeature("KFAR", beyond60.latitude, beyond60.longitude),  // just beyond 60 miles
                         stationFeature("K1", 0.01, 10.0),                               // two characters
                         stationFeature("ABCDEFGHIJKL", 0.01, 10.0),                     // twelve, as near
                         stationFeature("ABCDEFGHIJKLM", 0.001, 10.0),                   // thirteen
                         stationFeature("KLWc", 0.001, 10.0),                            // a lower-case letter
                         stationFeature("K-LW", 0.001, 10.0),                            // another character
                         stationFeature("K", 0.001, 10.0),                               // one
                         stationFeature("KBAD", 95.0, 10.0),                             // no such latitude
                         stationFeature("KSIX", at60.latitude, at60.longitude),          // exactly 60 miles
                         stationFeature("KNAN", 0.0, 190.0),                             // no such longitude
                     })));
    // Called only to load the list; no observation is served, so the result does not matter.
    fetch(kEquator);
    // Positions 1 and 2 are equally near and keep their list order, 8 lies exactly on the limit
    // and is included, and 0 is just past it and is not.
    EXPECT_EQ(nws.nearestStations(kEquator), (std::vector<std::size_t>{1, 2, 8}));
    // Seen from the 60-mile station: itself, the one just beyond it, then of
    // the two equally near stations the one listed first.
    EXPECT_EQ(nws.nearestStations(at60), (std::vector<std::size_t>{8, 0, 1}));
}

TEST_F(NwsTest, PartialAndFailingStationsTable) {
    // None serves nothing and is used for a station that the call should not reach, while NotFound
    // answers with a 404.
    enum class R { None, Complete, NoWind, Nulls, NotFound, Broken, NotJson };
    const struct {
        const char* name;
        R klwc, ktop, kfoe;
        const char* station;  // "" for no observation
        // Counts observation requests only; the point and the station list are added where it is
        // compared.
        std::size_t requests;
    } cases[] = {
        {"first complete", R::Complete, R::Complete, R::Complete, "KLWC", 1},
        {"partial then complete", R::NoWind, R::Complete, R::Complete, "KTOP", 2},
        {"only partial ones", R::NoWind, R::NotFound, R::NoWind, "KLWC", 3},
        {"404 then complete", R::NotFound, R::Complete, R::None, "KTOP", 2},
        {"broken exchange then complete", R::Broken, R::Complete, R::None, "KTOP", 2},
        {"not JSON then complete", R::NotJson, R::Complete, R::None, "KTOP", 2},
        {"null values are no observation", R::Nulls, R::Nulls, R::Nulls, "", 3},
        {"null values then partial", R::Nulls, R::NoWind, R::NotFound, "KTOP", 3},
    };
    // In "only partial ones" KLWC has no wind, so it is held back while KTOP (404) and KFOE (no
    // wind too) are tried. No complete observation turns up, and the first partial one, from KLWC,
    // is returned after three requests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A client that already held the station list would skip the first two requests and upset
        // the count.
        auto fresh = std::make_shared<FakeTransport>();
        fresh->serveRecordedPlace();
        // The first element has to name std::pair so that the type of the list can be deduced; the
        // bare braces after it are then converted to that type.
        for (const auto& [station, reply] : {std::pair{"KLWC", c.klwc}, {"KTOP", c.ktop}, {"KFOE", c.kfoe}}) {
            const std::string url = observationUrl(station);
            switch (reply) {
                case R::None:
                    break;
                case R::Complete:
                    fresh->serveRecorded(url, "observation-complete.json");
                    break;
                case R::NoWind:
                    fresh->serveRecorded(url, "observation-no-wind.json");
                    break;
                case R::Nulls:
                    fresh->serveRecorded(url, "observation-nulls.json");
                    break;
                case R::NotFound:
                    fresh->serve(url, statusReply(404));
                    break;
                case R::Broken:
                    // A broken exchange with one station does not end the lookup; like a 404, it
                    // moves on to the next candidate.
                    fresh->fail(url, TransportFailure(TransportFailure::Stage::Exchange, 56, "reset"));
                    break;
                case R::NotJson:
                    // A successful status is not enough: a body that cannot be parsed also counts
                    // as a failure of that station alone.
                    fresh->serve(url, okReply("<html>busy</html>"));
                    break;
            }
        }
        Nws client("Orlantic/test", fresh);
        const auto observation = client.fetchLatestObservation(kHere, nullptr);
        EXPECT_EQ(observation ? observation->stationId : "", c.station);
        // For "partial then complete" this is 2 + 2: point, list, KLWC and KTOP.
        EXPECT_EQ(fresh->requests.size(), 2 + c.requests);
    }
}

// Unlike a 404, a rate limit at one station is not passed over: it leaves the call as an exception
// that carries the delay in seconds.
TEST_F(NwsTest, RateLimitsEndTheCallWithTheirDelay) {
    // The fixture's clock stands at 19:00 on that day, so this date is 7200 seconds ahead. Moving
    // the clock would change the expected delay.
    const std::string twoHoursAhead = "Fri, 01 Mar 2024 21:00:00 GMT";
    // Without the header the delay is 300 seconds. A 503 with the header counts as a rate limit as
    // well, and a number too large for 64 bits becomes the largest value instead of wrapping
    // round.
    const struct {
        int status;
        std::optional<std::string> retryAfter;
        std::uint64_t seconds;
    } cases[] = {
        {429, "120", 120},
        {429, twoHoursAhead, 7200},
        {429, std::nullopt, 300},
        {503, "900", 900},
        {429, std::string(60, '9'), std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retryAfter.value_or("(none)"));
        auto fresh = std::make_shared<FakeTransport>();
        fresh->serveRecordedPlace();
        // The nearest station fails in the ordinary way first, so the limit is met in the middle
        // of the candidates.
        fresh->serve(observationUrl("KLWC"), statusReply(404));
        std::vector<std::pair<std::string, std::string>> headers;
        // The name is in lower case here and must still be recognised, or the delays in the table
        // would not come out.
        if (c.retryAfter) headers.emplace_back("retry-after", *c.retryAfter);
        fresh->serve(observationUrl("KTOP"), statusReply(c.status, headers));
        // A complete observation is ready at the third station, so a client that carried on would
        // return it and reach the failure below.
        fresh->serveRecorded(observationUrl("KFOE"), "observation-complete.json");
        Nws client("Orlantic/test", fresh);
        try {
            client.fetchLatestObservation(kHere, nullptr);
            ADD_FAILURE() << "no rate limit";
        } catch (const RateLimited& limited) {
            EXPECT_STREQ(limited.what(), "NWS rate limited");
            EXPECT_EQ(limited.retryAfterSeconds(), c.seconds);
        }
        EXPECT_EQ(fresh->urls().back(), observationUrl("KTOP")) << "the third station is not asked";
    }

    // The limit is also reported when it is the very first request, for the point, that meets it.
    transport->serve(kPointsUrl, statusReply(429, {{"Retry-After", "60"}}));
    EXPECT_THROW(fetch(), RateLimited);
}

TEST_F(NwsTest, FailuresOfThePointAndStationListPropagateAndKeepTheOldList) {
    transport->serveRecordedPlace();
    transport->serveRecorded(observationUrl("KLWC"), "observation-complete.json");
    // This fills the station list that each failing case below must leave untouched.
    ASSERT_TRUE(fetch());
    const std::size_t stations = nws.stations().size();

    // Twenty miles is outside the range in which a loaded list is reused, so each call has to ask
    // for the point again.
    const Position away = milesNorth(kHere, 20.0);
    // The client writes coordinates with four decimals; the address must be formatted the same way
    // to be matched.
    const std::string awayPoints =
        fmt::format("https://api.weather.gov/points/{:.4f},{:.4f}", away.latitude, away.longitude);
    // Where the point itself fails, the list is served as "{}". Had the client asked for it, the
    // message would be the one about "features" instead.
    const struct {
        const char* name;
        NwsReply points;
        NwsReply list;
        const char* message;
    } cases[] = {
        {"point 404", statusReply(404), okReply("{}"), "NWS observation unavailable"},
        {"point 500", statusReply(500), okReply("{}"), "NWS observation unavailable"},
        {"point without properties", okReply(R"({"type": "Feature"})"), okReply("{}"),
         "NWS reply has no \"properties\" object."},
        {"list 404", okReply(pointsTo(kStationsUrl)), statusReply(404), "NWS observation unavailable"},
        {"list without features", okReply(pointsTo(kStationsUrl)), okReply(R"({"type": "FeatureCollection"})"),
         "NWS reply has no \"features\" array."},
        {"point without a list address", okReply(R"({"properties": {"observationStations": 5}})"), okReply("{}"),
         "Invalid NWS URL"},
    };
    // The rows share one client on purpose, and each replaces the replies of the row before.
    for (const auto& c : cases) {
        transport->serve(awayPoints, c.points);
        transport->serve(kStationsUrl, c.list);
        EXPECT_EQ(messageOf([&] { fetch(away); }), c.message) << c.name;
        EXPECT_EQ(nws.stations().size(), stations) << c.name;
    }
}

TEST_F(NwsTest, StationAddressesOutsideTheServiceAreRefusedUnasked) {
    // Most entries differ from the service in one respect, such as scheme, host, letter case, port
    // or path. The line break is written as a JSON escape, so it becomes real control characters
    // only when the point reply is parsed.
    const char* addresses[] = {
        "https://api.weather.gov.evil.example/gridpoints/TOP/66,46/stations",
        "https://evil.example/gridpoints/TOP/66,46/stations",
        "http://api.weather.gov/gridpoints/TOP/66,46/stations",
        "https://API.weather.gov/gridpoints/TOP/66,46/stations",
        "https://api.weather.gov@evil.example/stations",
        "https://api.weather.gov:8443/stations",
        "https://api.weather.gov",
        "https://api.weather.gov/stations?x=1\\r\\nHost: evil.example",
        "https://api.weather.gov/sta tions",
        "",
    };
    for (const char* address : addresses) {
        auto fresh = std::make_shared<FakeTransport>();
        fresh->serve(kPointsUrl, okReply(pointsTo(address)));
        Nws client("Orlantic/test", fresh);
        EXPECT_EQ(messageOf([&] { client.fetchLatestObservation(kHere, nullptr); }), "Invalid NWS URL") << address;
        // Only the point was asked for, so the address was rejected before it reached the
        // transport.
        EXPECT_EQ(fresh->urls(), std::vector<std::string>{kPointsUrl}) << address;
    }
}

TEST_F(NwsTest, RepliesAndTransportFailuresTable) {
    const std::string url = "https://api.weather.gov/points/1,2";
    // The opening text has 9 characters and the closing quote and brace take 2, which leaves
    // 2,097,141 for the padding.
    const std::string exact = [] {
        std::string body = R"({"pad": ")";
        body += std::string(2'097'152 - body.size() - 2, 'x');
        return body + "\"}";
    }();
    ASSERT_EQ(exact.size(), 2'097'152u);
    // The body is tiny and valid, so only the flag set by the transport can cause the rejection.
    NwsReply cut = okReply("{}");
    cut.bodyOverLimit = true;

    // Each row sets either a reply or a failure. The appended space leaves the JSON valid, so that
    // row can fail only on its size. For failures the stage picks the wording: a failed connection
    // reports the code 7, the other two stages the text.
    const struct {
        const char* name;
        std::optional<NwsReply> reply;
        std::optional<TransportFailure> failure;
        const char* message;
    } cases[] = {
        {"reply of exactly 2 MiB", okReply(exact), std::nullopt, "(no exception)"},
        {"one byte more", okReply(exact + " "), std::nullopt, "Invalid NWS response size"},
        {"cut by the transport", cut, std::nullopt, "Invalid NWS response size"},
        {"a reply cut off", std::nullopt,
         TransportFailure(TransportFailure::Stage::Read, 56, "56 (the connection broke while receiving)"),
         "NWS reply interrupted: 56 (the connection broke while receiving)"},
        {"no connection", std::nullopt, TransportFailure(TransportFailure::Stage::Connect, 7, "refused"),
         "HTTPS connection failed: 7"},
        {"no answer", std::nullopt, TransportFailure(TransportFailure::Stage::Exchange, 28, "28 (no answer in time)"),
         "NWS request failed: 28 (no answer in time)"},
        {"no status", statusReply(0), std::nullopt, "NWS HTTP status missing"},
        {"not found", statusReply(404), std::nullopt, "NWS observation unavailable"},
        {"a redirect is not followed", statusReply(301, {{"Location", "https://evil.example/"}}), std::nullopt,
         "NWS observation unavailable"},
        {"an array", okReply("[1, 2]"), std::nullopt, "NWS reply is not a JSON object."},
        {"invalid UTF-8 is replaced", okReply("{\"a\": \"\xff\xfe\"}"), std::nullopt, "(no exception)"},
    };
    // All rows use one address, so what was set last for it, reply or failure, must win.
    for (const auto& c : cases) {
        if (c.reply) transport->serve(url, *c.reply);
        if (c.failure) transport->fail(url, *c.failure);
        EXPECT_EQ(messageOf([&] { nws.httpsGet(url); }), c.message) << c.name;
    }
    // Only the beginning of the message is compared, since the rest comes from the parser; rfind
    // with position 0 matches at the start or not at all.
    transport->serve("https://api.weather.gov/broken", okReply("{\"a\": "));
    EXPECT_EQ(
        messageOf([&] { nws.httpsGet("https://api.weather.gov/broken"); }).rfind("NWS reply is not valid JSON: ", 0),
        0u);
}

TEST_F(NwsTest, PointAddressesHaveFourDecimals) {
    // Nothing is served, so messageOf is used to swallow whatever the call throws; only the
    // requested address matters.
    messageOf([&] { fetch({40.5, -96.25}); });
    // Both values round to zero at four decimals, and the negative one keeps its sign.
    messageOf([&] { fetch({-0.00004, 0.00004}); });
    EXPECT_EQ(transport->urls(), (std::vector<std::string>{"https://api.weather.gov/points/40.5000,-96.2500",
                                                           "https://api.weather.gov/points/-0.0000,0.0000"}));
}

TEST_F(NwsTest, CancellingStopsBetweenRequests) {
    transport->serveRecordedPlace();
    transport->serveRecorded(observationUrl("KLWC"), "observation-no-wind.json");
    transport->serveRecorded(observationUrl("KTOP"), "observation-complete.json");
    // A flag that is already set must stop the call before its first request.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(fetch(kHere, &cancel), std::nullopt);
    EXPECT_TRUE(transport->requests.empty());

    cancel = false;
    // The flag goes up while the point is being asked for; that request finishes, but the station
    // list is not fetched.
    transport->onRequest(kPointsUrl, [&] { cancel = true; });
    EXPECT_EQ(fetch(kHere, &cancel), std::nullopt);
    EXPECT_EQ(transport->urls(), std::vector<std::string>{kPointsUrl});
    EXPECT_TRUE(nws.stations().empty());

    // A partial observation already read is dropped too.
    cancel = false;
    // The earlier hook has to be replaced, or it would set the flag again at the point and the
    // call would not get as far as KLWC.
    transport->onRequest(kPointsUrl, [] {});
    transport->onRequest(observationUrl("KLWC"), [&] { cancel = true; });
    EXPECT_EQ(fetch(kHere, &cancel), std::nullopt);
    // KTOP has a complete observation to offer, so ending at KLWC shows that the flag was looked
    // at between candidates.
    EXPECT_EQ(transport->urls().back(), observationUrl("KLWC"));
}

TEST_F(NwsTest, TheStationListIsReusedWithin10MilesAnd24Hours) {
    const Position tenMiles = milesNorth(kEquator, 10.0);
    // The limit excludes 10 miles itself, so the test needs a distance that is exactly 10.0 and
    // the closest latitude below it.
    ASSERT_EQ(greatCircleDistance(kEquator, tenMiles), 10.0);
    const Position justUnder{std::nextafter(tenMiles.latitude, 0.0), tenMiles.longitude};
    for (const Position place : {kEquator, tenMiles}) {
        transport->serve(fmt::format("https://api.weather.gov/points/{:.4f},{:.4f}", place.latitude, place.longitude),
                         okReply(pointsTo(kStationsUrl)));
    }
    transport->serveRecorded(kStationsUrl, "stations.json");
    // Counts point requests only, because each of them means that the list was not reused. The
    // comparison adds 0 or 1.
    const auto pointRequests = [&] {
        std::size_t count = 0;
        for (const std::string& url : transport->urls()) count += url.find("/points/") != std::string::npos;
        return count;
    };
    // The first fetch loads the list at this time, and the later clock settings are measured from
    // it.
    const Ticks listed = clock.now();
    fetch(kEquator);
    ASSERT_EQ(pointRequests(), 1u);

    fetch(justUnder);
    EXPECT_EQ(pointRequests(), 1u) << "just under 10 miles";
    // An age of exactly 24 hours still counts as fresh, and reusing the list does not renew its
    // time.
    clock.set(listed + 24 * kHour);
    fetch(kEquator);
    EXPECT_EQ(pointRequests(), 1u) << "exactly 24 hours";
    // The list is now an hour younger than zero; a negative age must not force a reload.
    clock.set(listed - kHour);
    fetch(kEquator);
    EXPECT_EQ(pointRequests(), 1u) << "a list time in the future";

    // Back at the loading time, so that only the distance can cause the second point request. The
    // new list is also stamped with this time.
    clock.set(listed);
    fetch(tenMiles);
    EXPECT_EQ(pointRequests(), 2u) << "10 miles";

    // The new anchor is 10 miles north; a day and a tick later the list is old.
    clock.set(listed + 24 * kHour + 1);
    fetch(tenMiles);
    EXPECT_EQ(pointRequests(), 3u) << "24 hours and a tick";
}

TEST_F(NwsTest, AnEmptyStationListIsKeptForADay) {
    transport->serve(kPointsUrl, okReply(pointsTo(kStationsUrl)));
    transport->serve(kStationsUrl, okReply(R"({"type": "FeatureCollection", "features": []})"));
    // The second call makes no request at all: an empty list counts as loaded, not as still to be
    // fetched.
    EXPECT_EQ(fetch(), std::nullopt);
    EXPECT_EQ(fetch(), std::nullopt);
    EXPECT_EQ(transport->urls(), (std::vector<std::string>{kPointsUrl, kStationsUrl}));
    EXPECT_TRUE(nws.stations().empty());
}

// Stands outside the fixture, which clears the variable that this test needs.
TEST(NwsAddress, OneVariableReplacesTheService) {
    pole::test::ScopedEnv local{kNwsBaseAddressVariable, "https://127.0.0.1:8443"};
    auto transport = std::make_shared<FakeTransport>();
    // The address in the point reply is checked against the replaced base, so it has to carry the
    // same host and port.
    const std::string stations = "https://127.0.0.1:8443/gridpoints/TOP/66,46/stations";
    transport->serve("https://127.0.0.1:8443/points/38.9500,-95.2500", okReply(pointsTo(stations)));
    transport->serve(stations, okReply(R"({"features": []})"));
    test::TickClock clock{ticksAt(2024, 3, 1, 19)};
    Nws nws("Orlantic/test", transport);
    EXPECT_EQ(nws.fetchLatestObservation(kHere, nullptr), std::nullopt);
    EXPECT_EQ(transport->urls().size(), 2u);
    // The variable replaces the public service rather than adding a second one: an address that is
    // normally accepted is now refused.
    EXPECT_EQ(messageOf([&] { nws.httpsGet(kPointsUrl); }), "Invalid NWS URL");
}

TEST(NwsAddress, AnUnusableVariableFailsEveryRequest) {
    // Ports 0 and 65536 lie just outside the valid range on either side. A path is refused even
    // when it is a single slash.
    const char* values[] = {"http://127.0.0.1:8080", "https://127.0.0.1:8443/", "https://host/path", "https://",
                            "https://host:0",        "https://host:65536",      "https://user@host", "https://ho st"};
    for (const char* value : values) {
        // Lives for one pass of the loop, so each value is set and withdrawn on its own.
        pole::test::ScopedEnv bad{kNwsBaseAddressVariable, value};
        EXPECT_EQ(messageOf([] { nwsBaseAddress(); }),
                  "ORLANTIC_NWS_BASE_URL must be https:// and a host, with an optional port.")
            << value;
        auto transport = std::make_shared<FakeTransport>();
        // Building the client must not throw; the bad value shows up on the first lookup, before
        // the transport is used.
        Nws nws("Orlantic/test", transport);
        EXPECT_EQ(messageOf([&] { nws.fetchLatestObservation(kHere, nullptr); }),
                  "ORLANTIC_NWS_BASE_URL must be https:// and a host, with an optional port.")
            << value;
        EXPECT_TRUE(transport->requests.empty()) << value;
    }
    // The cast gives both elements the same type, without which the list could not be deduced.
    // Unset and empty both select the public service.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        pole::test::ScopedEnv publicService{kNwsBaseAddressVariable, unset};
        EXPECT_EQ(nwsBaseAddress(), "https://api.weather.gov");
    }
}

}  // namespace
}  // namespace pole::weather
