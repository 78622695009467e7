/*
 * Decides when to fetch an observation, keeps the last good one and turns it into record text and
 * advisories. refresh hands out a ticket, a worker passes it to runFetch, and finishFetch takes
 * the result back. fetchRunning_ stays set between the two, so every ticket must reach finishFetch
 * or no further fetch starts. generation_ tells tickets from before a reset apart from current
 * ones. held_ comes from the cache or a fetch, and its age and distance are checked again each
 * time a refresh or a weather text wants it.
 */
#include "Weather/WeatherState.h"

#include "Core/WeatherCondition.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Weather/WeatherCache.h"
#include "Weather/WeatherText.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace pole::weather {

namespace {

constexpr const char* kHandheld = "Handheld";
constexpr double kMoveMiles = 10.0;
constexpr std::uint64_t kFetchIntervalSeconds = 3600;
constexpr Ticks kPlaceLifetime = 7200 * kTicksPerSecond;

bool isHandheld(const DeviceSettings& settings) { return settings.Mode == kHandheld; }

}  // namespace

FetchResult runFetch(const FetchTicket& ticket) {
    FetchResult result;
    try {
        result.observation = ticket.client->fetchLatestObservation(ticket.position, ticket.cancel.get());
    } catch (const RateLimited& limited) {
        // The service can lengthen the wait but not shorten it: 60 s becomes the default, 900 s
        // stays 900 s.
        result.retrySeconds = std::max(limited.retryAfterSeconds(), kDefaultRetrySeconds);
    } catch (const std::exception& failure) {
        // The result keeps no observation and the default wait, which finishFetch treats as a
        // failed try.
        logDiagnostic(std::string("Advanced weather observation unavailable: ") + failure.what());
    }
    return result;
}

bool weatherEnabled(const DeviceSettings& settings) { return settings.GpsEnabled && settings.AdvancedWeatherData; }

Inspection weatherRequestContext(const DeviceSettings& settings, const Inspection& current) {
    return isHandheld(settings) ? current : Inspection{};
}

std::string weatherLineText(const std::string& weather) {
    const std::string condition = weatherCondition(weather);
    return "Weather: " + (condition.empty() ? std::string("Unavailable") : condition);
}

WeatherState::WeatherState(std::shared_ptr<Nws> client, std::filesystem::path cacheFile)
    : client_(std::move(client)), cacheFile_(std::move(cacheFile)) {}

void WeatherState::restoreFromCache(Ticks now) {
    try {
        held_ = readWeatherCache(cacheFile_, now);
    } catch (...) {
        // Whatever goes wrong with the cache costs only the stored observation; a later fetch can
        // fill held_ again.
        held_.reset();
    }
}

bool WeatherState::holdsUsableAt(std::optional<Position> position, Ticks now) const {
    return held_ && position && isUsableCachedObservation(*held_, *position, now);
}

RefreshPlan WeatherState::refresh(const RefreshContext& context, Ticks now) {
    RefreshPlan plan;
    // The null tests must stay ahead of weatherEnabled, which receives the dereferenced settings.
    if (!context.databaseOpen || !context.windowActive || context.settings == nullptr || context.current == nullptr ||
        !weatherEnabled(*context.settings)) {
        return plan;
    }
    const Inspection request = weatherRequestContext(*context.settings, *context.current);
    const std::optional<Position> position = locationOf(request, now);
    if (!position) return plan;
    // Done before the fetch gate, so a held observation is still applied and compared while a
    // fetch runs or a back-off holds.
    if (holdsUsableAt(position, now)) {
        plan.applyHandheld = isHandheld(*context.settings);
        plan.advisory = advise(request.header.weather, context);
    }

    // Measured from the last fetch, not the last refresh, so small steps add up: ten moves of one
    // mile in a line count as moved. Exactly 10 miles also counts, which is where a held
    // observation stops being usable.
    const bool moved = !lastFetchPosition_ || greatCircleDistance(*lastFetchPosition_, *position) >= kMoveMiles;
    // notBefore_ blocks even after a move, while nextDue_ only matters when the position has not
    // moved.
    if (fetchRunning_ || !isValidCoordinate(*position) || now < notBefore_ || !(moved || now >= nextDue_)) {
        return plan;
    }
    fetchRunning_ = true;
    lastFetchPosition_ = position;
    // Each fetch gets its own flag, so cancelling an old one cannot stop a later one.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    plan.fetch = FetchTicket{generation_, *position, client_, cancel_};
    return plan;
}

std::optional<std::string> WeatherState::advise(const std::string& recordedWeather, const RefreshContext& context) {
    if (!held_ || context.settings == nullptr) return std::nullopt;
    if (!weatherSelectionDiffers(recordedWeather, held_->condition)) {
        // Forgetting the key lets the same disagreement be shown again if it returns after the two
        // agreed.
        advisoryKey_.clear();
        return std::nullopt;
    }
    if (isHandheld(*context.settings) || context.busy || context.dialogOpen ||
        (context.screen != "home" && context.screen != "pole")) {
        // The key is left alone here, so an advisory held back by a dialog or a long job appears
        // at a later refresh.
        return std::nullopt;
    }
    std::string key = weatherCondition(recordedWeather) + "|" + held_->condition;
    if (key == advisoryKey_) return std::nullopt;
    advisoryKey_ = std::move(key);
    return weatherAdvisoryText(recordedWeather);
}

bool WeatherState::finishFetch(const FetchTicket& ticket, FetchResult result, const DeviceSettings& settings,
                               Ticks now) {
    // Cleared before the tests below, because a dropped result would otherwise block all later
    // fetches.
    fetchRunning_ = false;
    // A dropped result leaves the held observation and both times as they were.
    if (ticket.generation != generation_ || !weatherEnabled(settings)) return false;
    if (!result.observation) {
        // Both times move together, so after a failure neither a due time nor a change of place
        // starts a fetch before the wait ends. The older held observation is kept.
        nextDue_ = notBefore_ = addSecondsSaturated(now, std::max(result.retrySeconds, kDefaultRetrySeconds));
        return false;
    }
    nextDue_ = addSecondsSaturated(now, kFetchIntervalSeconds);
    // With no back-off, a move of 10 miles can start the next fetch before the hour is over.
    notBefore_ = 0;
    held_ = std::move(result.observation);
    try {
        // The observation is already held at this point, so a failed write loses only the copy for
        // the next restore.
        writeWeatherCache(cacheFile_, *held_);
    } catch (const std::exception&) {
        logDiagnostic("Advanced weather cache could not be saved");
    }
    return isHandheld(settings);
}

void WeatherState::invalidate() {
    // fetchRunning_ is not cleared: the cancelled fetch must still come back through finishFetch
    // before a new one starts. Since the last position is forgotten, that next fetch need not wait
    // for nextDue_.
    ++generation_;
    if (cancel_) cancel_->store(true);
    lastFetchPosition_.reset();
    notBefore_ = 0;
    advisoryKey_.clear();
}

void WeatherState::rememberPlace(Position position, std::string jobNumber, Ticks now) {
    place_ = Place{position, std::move(jobNumber), now};
}

std::optional<Position> WeatherState::locationOf(const Inspection& record, Ticks now) const {
    // An empty job number never matches, so a place stored without a job is not given to records
    // without one. A clock set back, with now before storedAt, counts as fresh.
    if (place_ && !place_->jobNumber.empty() && place_->jobNumber == record.header.jobNumber &&
        (now <= place_->storedAt || now - place_->storedAt <= kPlaceLifetime)) {
        return place_->position;
    }
    if (record.gps && record.gps->hasValidCoordinates()) return Position{record.gps->latitude, record.gps->longitude};
    return std::nullopt;
}

std::optional<std::string> WeatherState::handheldWeatherText(const DeviceSettings& settings, const Inspection& current,
                                                             std::string_view screen, Ticks now) const {
    if (!isHandheld(settings) || screen == "extensions" || !weatherEnabled(settings)) return std::nullopt;
    if (current.status != kStatusDraft || current.id == 0) return std::nullopt;
    const std::optional<Position> position = locationOf(current, now);
    std::string text = current.header.weather;
    if (holdsUsableAt(position, now) && !held_->condition.empty()) {
        text = formatObservationText(held_->condition, &*held_);
    } else if (screen == "header" && text.empty()) {
        text = "Unavailable";
    }
    // Repeated calls settle: once the record holds "Unavailable" or the same observed text,
    // nothing more is returned.
    if (text == current.header.weather) return std::nullopt;
    return text;
}

std::string WeatherState::headerWeatherText(const Header& header, const DeviceSettings& settings,
                                            const Inspection& current, Ticks now) const {
    const Inspection context = weatherRequestContext(settings, current);
    const std::optional<Position> position = locationOf(context, now);
    if (!weatherEnabled(settings) || header.jobNumber.empty() || header.jobNumber != context.header.jobNumber ||
        !holdsUsableAt(position, now)) {
        return header.weather;
    }
    // An observation without a condition keeps the header's own word, and only wind and
    // temperature are added to it.
    const std::string& base = isHandheld(settings) && !held_->condition.empty() ? held_->condition : header.weather;
    return formatObservationText(base, &*held_);
}

}  // namespace pole::weather
