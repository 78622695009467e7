#pragma once

#include "Weather/NwsTransport.h"
#include "Weather/WeatherObservation.h"

#include <QJsonObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::weather {

// The public NWS API; ORLANTIC_NWS_BASE_URL replaces it (https:// and a host
// with an optional port, nothing after it), so that tests can serve replies
// from a local server.
inline constexpr const char* kNwsBaseAddress = "https://api.weather.gov";
inline constexpr const char* kNwsBaseAddressVariable = "ORLANTIC_NWS_BASE_URL";

// The base address in force: the variable's value when set and not empty, else the public
// service. Throws std::runtime_error when the variable is set to anything but
// an https:// address of a host.
std::string nwsBaseAddress();

// The user agent of every request to the service: the program and whom to
// contact about its requests.
std::string nwsUserAgent();

// The service asks to be left alone for a while (HTTP 429 or 503).
class RateLimited : public std::runtime_error {
public:
    explicit RateLimited(std::uint64_t retryAfterSeconds)
        : std::runtime_error("NWS rate limited"), retryAfterSeconds_(retryAfterSeconds) {}
    std::uint64_t retryAfterSeconds() const noexcept { return retryAfterSeconds_; }

private:
    std::uint64_t retryAfterSeconds_;
};

// Client of the NWS web interface: finds the stations near a position and
// returns the latest usable observation of the nearest of them. Every call
// blocks; one thread at a time uses an instance.
class Nws {
public:
    struct Station {
        std::string id;
        double latitude = 0.0;
        double longitude = 0.0;
    };

    static constexpr std::size_t kReplyLimit = 2'097'152;

    // The base address is read here (nwsBaseAddress); when the variable holds
    // no usable address, every request fails with that error.
    Nws(std::string userAgent, std::shared_ptr<NwsTransport> transport);

    // One GET of an address under the base address, parsed as a JSON object.
    // Throws RateLimited on 429 and 503 and std::runtime_error otherwise. A
    // set cancel flag ends the request under way (it then fails).
    QJsonObject httpsGet(const std::string& url, const std::atomic<bool>* cancel = nullptr);

    // The complete observation (temperature and wind) of the nearest of at
    // most three stations within 60 miles, else the first usable partial one,
    // else none; none at once when the cancel flag is set. Rate limits and
    // failures of the point and station-list requests propagate; a failure of
    // one station's observation moves on to the next station. The flag is
    // read before each request and ends a request under way.
    std::optional<WeatherObservation> fetchLatestObservation(Position position, const std::atomic<bool>* cancel);

    // Indices into the station list of at most three plausible stations within
    // 60 miles, nearest first (ties: the one listed first).
    std::vector<std::size_t> nearestStations(Position position) const;

    const std::vector<Station>& stations() const noexcept { return stations_; }

private:
    void refreshStations(Position position, Ticks now, const std::atomic<bool>* cancel, bool& cancelled);

    std::vector<Station> stations_;
    std::optional<Position> anchor_;
    Ticks stationsTime_ = 0;
    std::string userAgent_;
    std::shared_ptr<NwsTransport> transport_;
    std::string baseAddress_;
    std::string baseAddressError_;
};

}  // namespace pole::weather
