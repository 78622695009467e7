#pragma once

#include "Configuration/DeviceSettings.h"
#include "Core/Inspection.h"
#include "Weather/Nws.h"
#include "Weather/RetryAfter.h"
#include "Weather/WeatherObservation.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pole::weather {

// One observation fetch, started on the UI thread and run on a worker: the
// worker touches only what the ticket holds.
struct FetchTicket {
    std::int64_t generation = 0;
    Position position;
    std::shared_ptr<Nws> client;
    std::shared_ptr<std::atomic<bool>> cancel;
};

// What a fetch brought back: an observation, or the wait before the next try.
struct FetchResult {
    std::optional<WeatherObservation> observation;
    std::uint64_t retrySeconds = kDefaultRetrySeconds;
};

// The worker's part of a fetch: asks the client, turns a rate limit into the
// wait (at least 300 s) and logs any other failure. Never throws.
FetchResult runFetch(const FetchTicket& ticket);

// What the application knows when it refreshes the weather.
struct RefreshContext {
    RefreshContext(bool databaseOpen, bool windowActive, const DeviceSettings* settings, const Inspection* current,
                   bool busy = false, bool dialogOpen = false, std::string_view screen = {})
        : databaseOpen(databaseOpen),
          windowActive(windowActive),
          settings(settings),
          current(current),
          busy(busy),
          dialogOpen(dialogOpen),
          screen(screen) {}

    bool databaseOpen;
    bool windowActive;
    const DeviceSettings* settings;
    const Inspection* current;
    // For the weather advisory: a long job runs, a dialog is open, and the
    // key of the screen shown.
    bool busy;
    bool dialogOpen;
    std::string_view screen;
};

// What a refresh asks the application to do.
struct RefreshPlan {
    bool applyHandheld = false;           // put the held observation into the current record
    std::optional<FetchTicket> fetch;     // run this fetch on a worker, then finishFetch
    std::optional<std::string> advisory;  // show the weather advisory with this text
};

// Weather runs only with both the GPS and the advanced weather switches on.
bool weatherEnabled(const DeviceSettings& settings);

// The record weather is wanted for: a copy of the current one in the
// "Handheld" mode, a new default record in any other.
Inspection weatherRequestContext(const DeviceSettings& settings, const Inspection& current);

// The header screen's weather line: "Weather: " and the condition of the
// weather text, or "Unavailable" when it has none.
std::string weatherLineText(const std::string& weather);

// The application's weather state, used on the UI thread only. Every time is
// passed in, so that the rules can be driven by a test's clock.
class WeatherState {
public:
    WeatherState(std::shared_ptr<Nws> client, std::filesystem::path cacheFile);

    // Takes the cached observation as the held one when it is still usable;
    // holds none otherwise. Never fails.
    void restoreFromCache(Ticks now);

    // The gate, the held observation, the advisory and the fetch decision: a
    // fetch starts when none is running, no back-off holds it and there has
    // been none here yet, the position moved 10 miles or more, or the next one
    // is due.
    RefreshPlan refresh(const RefreshContext& context, Ticks now);

    // The advisory step of a refresh that holds an observation usable where
    // weather is wanted: the recorded weather text of the record weather is
    // wanted for, against the observed condition. When the two agree the last
    // advisory is forgotten. When they disagree outside the "Handheld" mode,
    // with no long job running, no dialog open and the home or pole screen up,
    // the advisory's text is given once for each disagreement. None without a
    // held observation.
    std::optional<std::string> advise(const std::string& recordedWeather, const RefreshContext& context);

    // Takes a fetch's result over. Dropped (false) after a reset or with
    // weather switched off; an observation is held, cached and the next fetch
    // set an hour ahead; without one the next try waits the result's delay.
    // True when the held observation should now go into the current record.
    bool finishFetch(const FetchTicket& ticket, FetchResult result, const DeviceSettings& settings, Ticks now);

    // A reset: a running fetch is told to stop and its result will be
    // dropped, the last fetch position and the last advisory are forgotten
    // and no back-off holds.
    // The held observation and the next due time stay.
    void invalidate();

    // Where the GPS screen last stored a fix, for which job and when.
    void rememberPlace(Position position, std::string jobNumber, Ticks now);

    // The position weather is asked for a record: the remembered place of the
    // same job when it is at most 2 hours old, else the record's own valid fix.
    std::optional<Position> locationOf(const Inspection& record, Ticks now) const;

    // The weather text the current record should get on this screen, when it
    // differs from its own: the observed text for a stored Draft with a usable
    // observation, "Unavailable" for an empty one on the header screen.
    std::optional<std::string> handheldWeatherText(const DeviceSettings& settings, const Inspection& current,
                                                   std::string_view screen, Ticks now) const;

    // The weather text a new record gets: the observed text when the header
    // belongs to the same job as the record weather is held for, else its own.
    std::string headerWeatherText(const Header& header, const DeviceSettings& settings, const Inspection& current,
                                  Ticks now) const;

    std::int64_t generation() const noexcept { return generation_; }

private:
    struct Place {
        Position position;
        std::string jobNumber;
        Ticks storedAt = 0;
    };

    bool holdsUsableAt(std::optional<Position> position, Ticks now) const;

    std::shared_ptr<Nws> client_;
    std::filesystem::path cacheFile_;
    bool fetchRunning_ = false;
    std::int64_t generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::optional<WeatherObservation> held_;
    std::optional<Position> lastFetchPosition_;
    Ticks nextDue_ = 0;
    Ticks notBefore_ = 0;
    std::optional<Place> place_;
    // The recorded and the observed condition of the advisory last shown.
    std::string advisoryKey_;
};

}  // namespace pole::weather
