#pragma once

#include "Weather/NwsTransport.h"
#include "Weather/WeatherObservation.h"
#include "support/FixedClock.h"
#include "support/TempDir.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pole::weather::test {

// Ticks of a UTC date and time.
inline Ticks ticksAt(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    const sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    const auto time = date + hours{hour} + minutes{minute} + seconds{second};
    return duration_cast<duration<Ticks, std::ratio<1, kTicksPerSecond>>>(time.time_since_epoch()).count();
}

// The time point of a tick count.
inline std::chrono::system_clock::time_point timeOf(Ticks ticks) {
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(duration<Ticks, std::ratio<1, kTicksPerSecond>>(ticks)));
}

// The program's clock, standing at a tick count for the test's scope.
class TickClock {
public:
    explicit TickClock(Ticks at) : clock_(timeOf(at)) {}
    void set(Ticks at) { clock_.set(timeOf(at)); }
    Ticks now() const { return ticksOf(clock_.now()); }

private:
    pole::test::FixedClock clock_;
};

inline constexpr Ticks kSecond = kTicksPerSecond;
inline constexpr Ticks kMinute = 60 * kSecond;
inline constexpr Ticks kHour = 60 * kMinute;

// The place the recorded replies were asked for, and their points address.
inline constexpr Position kHere{38.95, -95.25};
inline constexpr const char* kPointsUrl = "https://api.weather.gov/points/38.9500,-95.2500";
inline constexpr const char* kStationsUrl = "https://api.weather.gov/gridpoints/TOP/66,46/stations";

inline std::string observationUrl(const std::string& station) {
    return "https://api.weather.gov/stations/" + station + "/observations/latest";
}

// On the equator the haversine gives whole distances exactly, for the edges of the distance rules.
inline constexpr Position kEquator{0.0, 10.0};

// The place north of the position that is the least latitude at least that many miles away.
inline Position milesNorth(Position from, double miles) {
    if (miles <= 0.0) return from;
    double latitude = from.latitude + miles / 3958.76 / 0.017453292519943295;
    while (greatCircleDistance(from, {latitude, from.longitude}) >= miles) latitude = std::nextafter(latitude, -90.0);
    while (greatCircleDistance(from, {latitude, from.longitude}) < miles) latitude = std::nextafter(latitude, 90.0);
    return {latitude, from.longitude};
}

// A recorded reply of tests/Weather/replies.
inline std::string recordedReply(const std::string& name) {
    return pole::test::readFile(pole::test::testDataPath("Weather/replies/" + name));
}

inline NwsReply okReply(std::string body) {
    NwsReply reply;
    reply.status = 200;
    reply.headers = {{"Content-Type", "application/geo+json"}};
    reply.body = std::move(body);
    return reply;
}

inline NwsReply statusReply(int status, std::vector<std::pair<std::string, std::string>> headers = {}) {
    NwsReply reply;
    reply.status = status;
    reply.headers = std::move(headers);
    reply.body = R"({"title": "refused", "status": )" + std::to_string(status) + "}";
    return reply;
}

// Serves replies by address and records every request; an address it was not
// given answers 404, as the service does for an unknown station.
class FakeTransport : public NwsTransport {
public:
    void serve(const std::string& url, NwsReply reply) {
        failures_.erase(url);
        replies_[url] = std::move(reply);
    }
    void serveRecorded(const std::string& url, const std::string& name) { serve(url, okReply(recordedReply(name))); }
    void fail(const std::string& url, TransportFailure failure) {
        replies_.erase(url);
        failures_.insert_or_assign(url, std::move(failure));
    }
    // Runs while the request for the address is being answered.
    void onRequest(const std::string& url, std::function<void()> action) { actions_[url] = std::move(action); }

    // The points, station list and the three nearest stations' observations.
    void serveRecordedPlace() {
        serveRecorded(kPointsUrl, "points.json");
        serveRecorded(kStationsUrl, "stations.json");
    }

    NwsReply get(const NwsRequest& request) override {
        requests.push_back(request);
        if (const auto action = actions_.find(request.url); action != actions_.end()) action->second();
        if (const auto failure = failures_.find(request.url); failure != failures_.end()) throw failure->second;
        if (const auto reply = replies_.find(request.url); reply != replies_.end()) return reply->second;
        return statusReply(404);
    }

    std::vector<std::string> urls() const {
        std::vector<std::string> list;
        for (const NwsRequest& request : requests) list.push_back(request.url);
        return list;
    }

    std::vector<NwsRequest> requests;

private:
    std::map<std::string, NwsReply> replies_;
    std::map<std::string, TransportFailure> failures_;
    std::map<std::string, std::function<void()>> actions_;
};

}  // namespace pole::weather::test
