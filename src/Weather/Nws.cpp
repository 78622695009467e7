/*
 * Finds the latest weather observation near a position through the NWS web service. A station list
 * is kept together with the position and time it was fetched for; fetchLatestObservation renews it
 * when it no longer fits, then asks the nearest stations in turn until one reports both
 * temperature and wind. Every request passes through httpsGet, which checks the address, sets the
 * limits and turns failures into exceptions. Cancelling is checked between requests and normally
 * ends in an empty result. The list, its position and its time are replaced together without a
 * lock.
 */
#include "Weather/Nws.h"

#include "Core/Clock.h"
#include "Weather/ObservationReading.h"
#include "Weather/RetryAfter.h"

#include <fmt/format.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace pole::weather {

namespace {

using namespace std::chrono_literals;

// A station list fetched for one position serves others closer to it than this.
constexpr double kReuseMiles = 10.0;
constexpr double kStationRadiusMiles = 60.0;
constexpr std::size_t kCandidates = 3;
constexpr Ticks kStationListLifetime = 24 * 3600 * kTicksPerSecond;
constexpr std::string_view kStationLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// "https://" and a host name or IPv4 address, optionally ":" and a port.
bool isBaseAddress(std::string_view text) {
    // A slash is not a host character, so an address with a path or a trailing slash is refused;
    // callers append "/" and the path themselves.
    constexpr std::string_view kScheme = "https://";
    if (text.substr(0, kScheme.size()) != kScheme) return false;
    std::string_view rest = text.substr(kScheme.size());
    const std::size_t colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), isHostCharacter)) return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view port = rest.substr(colon + 1);
    // At most five digits and nothing else reach std::stoi, so it can neither throw nor overflow.
    // A value such as 70000 passes here and fails the range test.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int number = std::stoi(std::string(port));
    return number >= 1 && number <= 65535;
}

// Blanks and control characters have no place in an address; a received one
// holding them is refused rather than passed on to the request line.
bool hasUnsafeCharacter(std::string_view url) {
    return std::any_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

bool isCancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// The identifier becomes part of a request path, and the permitted letters leave out slashes,
// blanks and lower case.
bool isStationIdentifier(const std::string& id) {
    return id.size() >= 2 && id.size() <= 12 && id.find_first_not_of(kStationLetters) == std::string::npos;
}

// A station entry from one element of "features"; none when a part is missing
// or of the wrong type. A missing identifier is kept as empty.
std::optional<Nws::Station> stationOf(const QJsonValue& feature) {
    if (!feature.isObject()) return std::nullopt;
    const QJsonValue properties = feature.toObject().value(QStringLiteral("properties"));
    const QJsonValue geometry = feature.toObject().value(QStringLiteral("geometry"));
    if (!properties.isObject() || !geometry.isObject()) return std::nullopt;
    const QJsonValue coordinates = geometry.toObject().value(QStringLiteral("coordinates"));
    if (!coordinates.isArray()) return std::nullopt;
    const QJsonArray pair = coordinates.toArray();
    if (pair.size() < 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble()) return std::nullopt;
    // GeoJSON puts longitude first: the pair -77.03, 38.85 becomes latitude 38.85 and longitude
    // -77.03.
    return Nws::Station{jsonString(properties.toObject(), "stationIdentifier"), pair.at(1).toDouble(),
                        pair.at(0).toDouble()};
}

// Returns the top-level object, so callers can look up members directly; broken JSON and any other
// top-level value throw.
QJsonObject parseReply(const std::string& body) {
    // Invalid UTF-8 is replaced rather than refused, as the reply is text.
    const QByteArray text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())).toUtf8();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error("NWS reply is not valid JSON: " + error.errorString().toStdString());
    }
    if (!document.isObject()) throw std::runtime_error("NWS reply is not a JSON object.");
    return document.object();
}

}  // namespace

std::string nwsUserAgent() {
    // The service asks every program to name a contact. These reserved names
    // stand until the maker's own web and mail addresses are given.
    constexpr const char* kContactAddress = "https://orlantic.invalid";
    constexpr const char* kContactMail = "weather@orlantic.invalid";
    return fmt::format("Orlantic/1.0.0.14 ({}; {})", kContactAddress, kContactMail);
}

std::string nwsBaseAddress() {
    const char* value = std::getenv(kNwsBaseAddressVariable);
    // An unset and an empty variable both select the built-in address.
    if (value == nullptr || *value == '\0') return kNwsBaseAddress;
    if (!isBaseAddress(value)) {
        throw std::runtime_error(
            fmt::format("{} must be https:// and a host, with an optional port.", kNwsBaseAddressVariable));
    }
    return value;
}

Nws::Nws(std::string userAgent, std::shared_ptr<NwsTransport> transport)
    : userAgent_(std::move(userAgent)), transport_(std::move(transport)) {
    // A bad address does not stop construction: its message is kept, and httpsGet throws it at
    // each request. The variable is read once, so a later change does not reach this object.
    try {
        baseAddress_ = nwsBaseAddress();
    } catch (const std::runtime_error& e) {
        baseAddressError_ = e.what();
    }
}

QJsonObject Nws::httpsGet(const std::string& url, const std::atomic<bool>* cancel) {
    if (!baseAddressError_.empty()) throw std::runtime_error(baseAddressError_);
    // The slash closes the host name; without it a base host "api" would also match "api2". The
    // test matters most for the station list, whose address is taken from a reply.
    const std::string prefix = baseAddress_ + "/";
    if (url.compare(0, prefix.size(), prefix) != 0 || hasUnsafeCharacter(url)) {
        throw std::runtime_error("Invalid NWS URL");
    }

    NwsRequest request;
    request.url = url;
    request.headerLines = {"Accept: application/geo+json"};
    request.userAgent = userAgent_;
    request.resolveTimeout = 4000ms;
    request.connectTimeout = 4000ms;
    request.sendTimeout = 6000ms;
    request.receiveTimeout = 6000ms;
    // The limits above only end a silent server; one that sends a byte now
    // and then must not hold a request longer than connecting and one
    // exchange may take.
    request.totalTimeout = 10'000ms;
    request.replyLimit = kReplyLimit;
    request.cancel = cancel;

    NwsReply reply;
    try {
        reply = transport_->get(request);
    } catch (const TransportFailure& failure) {
        // Each stage gets its own wording: a failed connection reports the code, the other two
        // pass on the transport's text.
        switch (failure.stage()) {
            case TransportFailure::Stage::Connect:
                throw std::runtime_error(fmt::format("HTTPS connection failed: {}", failure.code()));
            case TransportFailure::Stage::Exchange:
                throw std::runtime_error(fmt::format("NWS request failed: {}", failure.what()));
            case TransportFailure::Stage::Read:
                throw std::runtime_error(fmt::format("NWS reply interrupted: {}", failure.what()));
        }
        // Reached when the stage is none of the above; the failure then goes on unchanged.
        throw;
    }

    if (reply.status == 0) throw std::runtime_error("NWS HTTP status missing");
    if (reply.status == 200) {
        // Size is judged for a 200 only, so a rate limit with an overlong page still reaches the
        // branch below.
        if (reply.bodyOverLimit || reply.body.size() > kReplyLimit) {
            throw std::runtime_error("Invalid NWS response size");
        }
        return parseReply(reply.body);
    }
    if (reply.status == 429 || reply.status == 503) {
        // Retry-After may hold a date instead of a number of seconds, hence the current time
        // passed along. The string stays alive here while the view into it is being read.
        const std::optional<std::string> retryAfter = reply.header("Retry-After");
        throw RateLimited(retryAfterSeconds(retryAfter ? std::optional<std::string_view>(*retryAfter) : std::nullopt,
                                            ticksOf(currentTime())));
    }
    throw std::runtime_error("NWS observation unavailable");
}

// Takes two requests: the point lookup names the address of the station list, and the second
// fetches it. Setting cancelled reports a stop between the two without an exception.
void Nws::refreshStations(Position position, Ticks now, const std::atomic<bool>* cancel, bool& cancelled) {
    // Four decimals of latitude are steps of about 11 metres.
    const QJsonObject point =
        httpsGet(fmt::format("{}/points/{:.4f},{:.4f}", baseAddress_, position.latitude, position.longitude), cancel);
    const QJsonObject pointProperties = requireObject(point, "properties");
    if (isCancelled(cancel)) {
        cancelled = true;
        return;
    }
    const QJsonObject list = httpsGet(jsonString(pointProperties, "observationStations"), cancel);
    const QJsonValue features = list.value(QStringLiteral("features"));
    if (!features.isArray()) throw std::runtime_error("NWS reply has no \"features\" array.");

    std::vector<Station> stations;
    // An incomplete feature is left out and the rest of the list is still used.
    for (const QJsonValue feature : features.toArray()) {
        if (auto station = stationOf(feature)) stations.push_back(std::move(*station));
    }
    // The members change only after both replies have been read, so a failure or a cancel leaves
    // the previous list in place with its own position and time.
    stations_ = std::move(stations);
    anchor_ = position;
    stationsTime_ = now;
}

std::optional<WeatherObservation> Nws::fetchLatestObservation(Position position, const std::atomic<bool>* cancel) {
    if (isCancelled(cancel)) return std::nullopt;
    const Ticks now = ticksOf(currentTime());
    // A list time ahead of now counts as fresh.
    const bool reuse = anchor_ && greatCircleDistance(*anchor_, position) < kReuseMiles &&
                       (now <= stationsTime_ || now - stationsTime_ <= kStationListLifetime);
    // A list fetched 23 hours ago for a place 9 miles away is reused; at exactly 10 miles, or
    // after more than 24 hours, a new one is fetched.
    if (!reuse) {
        bool cancelled = false;
        try {
            refreshStations(position, now, cancel, cancelled);
        } catch (...) {
            // A request ended by the cancel flag is no failure of the service.
            if (isCancelled(cancel)) return std::nullopt;
            // Without a new list there are no stations to try, so this failure goes to the caller,
            // unlike that of a single station below.
            throw;
        }
        if (cancelled) return std::nullopt;
    }

    // Holds the nearest usable observation that lacks temperature or wind, in case no station has
    // both.
    std::optional<WeatherObservation> partial;
    for (const std::size_t index : nearestStations(position)) {
        if (isCancelled(cancel)) return std::nullopt;
        const Station station = stations_[index];
        try {
            const QJsonObject reply =
                httpsGet(fmt::format("{}/stations/{}/observations/latest", baseAddress_, station.id), cancel);
            // The clock is read again because the request may have taken seconds, and the
            // observation's age is judged by this time.
            const Ticks readAt = ticksOf(currentTime());
            WeatherObservation observation =
                parseNwsObservation(reply, position, {station.latitude, station.longitude}, station.id, readAt);
            // An observation that fails this test is not kept as a partial one either.
            if (!isUsableCachedObservation(observation, position, readAt)) continue;
            if (observation.temperatureF && observation.windSpeedMph) return observation;
            if (!partial) partial = std::move(observation);
        } catch (const RateLimited&) {
            // A rate limit concerns the service and not one station, so asking the next would just
            // add requests. This handler stands ahead of the general one so that the wait reaches
            // the caller.
            throw;
        } catch (const std::exception&) {
            // This station has nothing to give; the next one may.
        }
    }
    // Empty when no station gave a usable observation; the reasons of the single stations are not
    // passed on.
    return partial;
}

// Gives positions in stations_, nearest first, which hold until the list is replaced. Distances of
// 12, 5, 61, 30 and 8 miles give 1, 4, 0: the third is too far, and the fourth is beyond the limit
// of three.
std::vector<std::size_t> Nws::nearestStations(Position position) const {
    std::vector<std::pair<double, std::size_t>> candidates;
    for (std::size_t index = 0; index < stations_.size(); ++index) {
        const Station& station = stations_[index];
        const Position place{station.latitude, station.longitude};
        // Entries with an empty or odd identifier were kept when the list was read and drop out
        // here, before they can enter a request path.
        if (!isValidCoordinate(place) || !isStationIdentifier(station.id)) continue;
        const double distance = greatCircleDistance(place, position);
        if (distance <= kStationRadiusMiles) candidates.emplace_back(distance, index);
    }
    // Pairs compare by distance and then by index, so stations equally far away keep the order of
    // the service's list.
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < candidates.size() && i < kCandidates; ++i) indices.push_back(candidates[i].second);
    return indices;
}

}  // namespace pole::weather
