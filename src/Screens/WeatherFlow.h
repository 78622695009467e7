#pragma once

#include "Core/Inspection.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

namespace pole::weather {
class NwsTransport;
class WeatherState;
}  // namespace pole::weather

namespace pole::screens {

class HeaderScreen;
class ScreenContext;

// The observed weather in the running program: the weather state of the
// current record's place, the 10-second timer that refreshes it, the fetch
// on the thread pool, and what an observation changes on the UI thread (the
// current Draft's weather text and the header screen's weather line).
// Weather is work the user did not start: its failures reach only the
// diagnostic log. Everything here runs on the UI thread but the fetch.
class WeatherFlow : public QObject {
public:
    static constexpr int kTickMilliseconds = 10'000;
    // The object name of the timer, a child of the flow.
    static constexpr const char* kTimerName = "weatherTick";

    WeatherFlow(ScreenContext& context, HeaderScreen& header);
    ~WeatherFlow() override;
    WeatherFlow(const WeatherFlow&) = delete;
    WeatherFlow& operator=(const WeatherFlow&) = delete;

    // Called once, after the records database has opened: the client on that
    // transport, the last observation from weather-observation.cache in the
    // data folder, and the timer. No fetch starts here; the first comes with the window's
    // activation or the first tick. Never fails.
    void start(std::shared_ptr<weather::NwsTransport> transport);
    // The same on the program's HTTPS client.
    void start();

    // The weather text a new record with that header starts with, asked while
    // the current record is still the one it follows (see
    // weather::WeatherState::headerWeatherText); the header's own before start.
    std::string newRecordWeather(const Header& header) const;

    // One refresh, started and not awaited: the held observation goes into
    // the current record, and at most one fetch starts (see
    // weather::WeatherState::refresh). Its result is taken over when it
    // comes back, unless the weather was reset or switched off meanwhile.
    QCoro::Task<void> refresh();
    // The observed weather into a stored Draft current record (saved, and
    // the header's CONTINUE brought up to date, when it changed) and the
    // header screen's weather line, in the "Handheld" mode with both
    // switches on and not on the custom fields screen.
    void applyHandheld();

    // The weather advisory: a dialog titled "Weather Advisory" with the text
    // and an "OKAY" button, started and not awaited. A dialog that cannot be
    // shown is only logged.
    QCoro::Task<void> showAdvisory(std::string text);

    // The timer's tick.
    void tick();
    // The program became the active one (true) or another did (false);
    // becoming active refreshes.
    void activated(bool active);
    // The main window has closed: the fetch under way is cancelled and the
    // timer stops; nothing refreshes again.
    void closed();
    // A reset: the generation moves on, the fetch under way is cancelled and
    // its result will be dropped, and the next refresh may fetch at once.
    void invalidate();
    // A reset followed by a refresh, after the weather switches changed.
    void restart();
    // Where a fix was stored on the current record, for that record's job.
    void rememberPlace(double latitude, double longitude, std::string jobNumber);

    // Null before start.
    const weather::WeatherState* state() const noexcept { return state_.get(); }

private:
    ScreenContext& context_;
    HeaderScreen& header_;
    std::unique_ptr<weather::WeatherState> state_;
    QTimer timer_;
    bool windowActive_ = false;
    bool closed_ = false;
};

}  // namespace pole::screens
