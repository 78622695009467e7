/*
 * Drives the weather state through its cycle: refresh decides whether to start a fetch and hands
 * out a ticket, finishFetch takes the result over or drops it, and the held observation then
 * supplies weather texts and the advisory. Time is a plain value passed in, so hours pass by
 * adding to now. A started fetch blocks further ones until finishFetch is called for it, even
 * after a reset, so most tests pair the two calls. The worker that does the fetching is tested
 * against a fake transport.
 */
#include "Diagnostics/DiagnosticLog.h"
#include "Weather/WeatherCache.h"
#include "Weather/WeatherState.h"
#include "Weather/WeatherText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WeatherReplies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace pole::weather {
namespace {

namespace fs = std::filesystem;
using pole::test::readFile;
using pole::test::TempDir;
using test::FakeTransport;
using test::kHere;
using test::kHour;
using test::kMinute;
using test::kSecond;
using test::observationUrl;
using test::statusReply;
using test::ticksAt;

// The place that many miles north of where the record is.
Position milesNorth(double miles) { return test::milesNorth(test::kEquator, miles); }

GpsReading fixAt(Position position) {
    GpsReading reading;
    reading.latitude = position.latitude;
    reading.longitude = position.longitude;
    return reading;
}

// Holds a state ready to fetch: both switches on, a stored record of a job and a valid position.
// Members are built in the order they are declared, which matters because the later ones use the
// earlier ones.
class WeatherStateTest : public ::testing::Test {
protected:
    WeatherStateTest() {
        settings.GpsEnabled = true;
        settings.AdvancedWeatherData = true;
        record.id = 7;
        record.header.jobNumber = "J-100";
        record.gps = fixAt(test::kEquator);
        // The log goes to the temporary folder so that logText sees only what the running test
        // wrote.
        configureLogging(data.path(), "Orlantic");
    }
    // The log is a single shared instance, so its folder is put back for later tests. This body
    // runs before the members are destroyed, so the log has left the temporary folder by the time
    // that folder goes.
    ~WeatherStateTest() override { DiagnosticLog::instance().configure(savedLogFolder, "Orlantic"); }

    RefreshPlan refresh(bool databaseOpen = true, bool windowActive = true) {
        // The state gets pointers to the fixture's settings and record, so a test changes either
        // one and calls this again to see the effect.
        return state.refresh({databaseOpen, windowActive, &settings, &record}, now);
    }

    // Starts a fetch now and takes over the given result at once.
    void fetchAndFinish(FetchResult result) {
        RefreshPlan plan = refresh();
        // In a helper, a failed ASSERT leaves the helper and not the test that called it. It still
        // keeps an empty ticket from being dereferenced.
        ASSERT_TRUE(plan.fetch);
        state.finishFetch(*plan.fetch, std::move(result), settings, now);
    }

    // Made seven minutes before now at the place of the record, so it depends on both at the time
    // of the call. The record must have a position. The speed of 12.66 appears as 13mph in the
    // weather texts.
    WeatherObservation observedHere(std::string condition = "Light Rain") const {
        WeatherObservation o;
        o.stationId = "KLWC";
        o.condition = std::move(condition);
        o.windText = "NW";
        o.requestLatitude = record.gps->latitude;
        o.requestLongitude = record.gps->longitude;
        o.observedAt = now - 7 * kMinute;
        o.fetchedAt = now;
        o.temperatureF = 41.0;
        o.windSpeedMph = 12.66;
        return o;
    }

    // A log that was never written reads as empty text, so a test can check that nothing was
    // logged.
    std::string logText() const {
        const fs::path log = data / "logs" / "Orlantic-startup.log";
        return fs::exists(log) ? readFile(log) : std::string();
    }

    // Declared ahead of the other members and read before the constructor body redirects the log,
    // so it holds the folder to return to.
    fs::path savedLogFolder = DiagnosticLog::instance().folder();
    TempDir data;
    // Stands before the client so that the variable is already set aside when the client is built.
    pole::test::ScopedEnv publicService{kNwsBaseAddressVariable, nullptr};
    Ticks now = ticksAt(2024, 3, 1, 12);
    // Shared with the client, so a test can change the replies after the client exists.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<Nws> client = std::make_shared<Nws>("Orlantic/test", transport);
    WeatherState state{client, data / kWeatherCacheFileName};
    DeviceSettings settings;
    Inspection record;
};

TEST_F(WeatherStateTest, TheGateNeedsAnOpenDatabaseAnActiveWindowAndBothSwitches) {
    const struct {
        const char* name;
        bool databaseOpen, windowActive, gps, advanced, fetches;
    } cases[] = {
        {"all on", true, true, true, true, true},
        {"database closed", false, true, true, true, false},
        {"window inactive", true, false, true, true, false},
        {"GPS off", true, true, false, true, false},
        {"advanced weather off", true, true, true, false, false},
    };
    for (const auto& c : cases) {
        // A new state for each case, because a fetch started by one case would block the next.
        WeatherState fresh(client, data / kWeatherCacheFileName);
        settings.GpsEnabled = c.gps;
        settings.AdvancedWeatherData = c.advanced;
        const RefreshPlan plan = fresh.refresh({c.databaseOpen, c.windowActive, &settings, &record}, now);
        EXPECT_EQ(plan.fetch.has_value(), c.fetches) << c.name;
        // A fetch under way keeps the next one from starting, whatever the gate.
        settings.GpsEnabled = settings.AdvancedWeatherData = true;
        // With everything switched on, the second refresh must do the opposite of the first: it
        // fetches if the first was refused and is refused if the first is still running.
        EXPECT_NE(fresh.refresh({true, true, &settings, &record}, now).fetch.has_value(), c.fetches) << c.name;
    }
}

TEST_F(WeatherStateTest, WithoutAPositionNothingIsFetched) {
    record.gps.reset();
    // No refused refresh starts a fetch, so the same state can be asked again and no refusal here
    // comes from a fetch under way.
    EXPECT_FALSE(refresh().fetch);
    record.gps = fixAt({91.0, 10.0});
    EXPECT_FALSE(refresh().fetch);
    record.gps = fixAt({std::nan(""), 10.0});
    EXPECT_FALSE(refresh().fetch);

    // Outside the Handheld mode weather is asked for a new default record, which has no position.
    record.gps = fixAt(test::kEquator);
    settings.Mode = "Tablet";
    const RefreshPlan plan = refresh();
    EXPECT_FALSE(plan.fetch);
    EXPECT_FALSE(plan.applyHandheld);
}

TEST_F(WeatherStateTest, ACachedObservationIsAppliedAndAFetchStartsAtOnce) {
    writeWeatherCache(data / kWeatherCacheFileName, observedHere());
    state.restoreFromCache(now);

    // Nine miles from where the observation was requested is within the ten it may be used for, so
    // it is applied at the new place.
    record.gps = fixAt(milesNorth(9.0));
    const RefreshPlan plan = refresh();
    EXPECT_TRUE(plan.applyHandheld);
    // Restoring from the cache does not count as a fetch, so the hour's wait after a success does
    // not apply. The ticket carries the record's position and not the cached one.
    ASSERT_TRUE(plan.fetch);
    EXPECT_EQ(plan.fetch->position.latitude, record.gps->latitude);
    EXPECT_EQ(state.handheldWeatherText(settings, record, "header", now), "Light Rain 13mph-NW 41F");

    // A cache that is no longer usable is not held.
    WeatherState later(client, data / kWeatherCacheFileName);
    // The cached observation is then three hours and seven minutes old, past the limit of two
    // hours.
    later.restoreFromCache(now + 3 * kHour);
    EXPECT_FALSE(later.refresh({true, true, &settings, &record}, now + 3 * kHour).applyHandheld);
    EXPECT_EQ(later.handheldWeatherText(settings, record, "header", now + 3 * kHour), "Unavailable");
}

TEST_F(WeatherStateTest, FetchScheduleTable) {
    const std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();
    // After a success the next fetch is due in an hour, or at once when the record has moved ten
    // miles or more. After a failure the wait is the delay asked for but at least 300 seconds, and
    // moving does not shorten it: 120 becomes 300, and 900 still holds after ten minutes and 20
    // miles.
    const struct {
        const char* name;
        bool observed;
        std::uint64_t retrySeconds;
        Ticks after;
        double movedMiles;
        bool fetches;
    } cases[] = {
        {"success: not before the hour", true, 300, kHour - 1, 0.0, false},
        {"success: on the hour", true, 300, kHour, 0.0, true},
        {"success: 9.99 miles moved", true, 300, 30 * kMinute, 9.99, false},
        {"success: 10 miles moved", true, 300, 30 * kMinute, 10.0, true},
        {"success: at once after moving", true, 300, kSecond, 10.0, true},
        {"failure: not before 5 minutes", false, 300, 5 * kMinute - 1, 0.0, false},
        {"failure: after 5 minutes", false, 300, 5 * kMinute, 0.0, true},
        {"failure: moving does not hurry it", false, 300, 4 * kMinute, 20.0, false},
        {"rate limit 900 s, moved 20 miles", false, 900, 10 * kMinute, 20.0, false},
        {"rate limit 900 s, 15 minutes", false, 900, 15 * kMinute, 20.0, true},
        {"rate limit 120 s waits 5 minutes", false, 120, 2 * kMinute, 0.0, false},
        {"rate limit 120 s, 5 minutes", false, 120, 5 * kMinute, 0.0, true},
        {"a rate limit beyond any time", false, kForever, 100'000 * kHour, 20.0, false},
    };
    const Ticks start = now;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Time and place go back to the start before the first fetch, since the previous case
        // moved both and observedHere depends on them.
        now = start;
        record.gps = fixAt(test::kEquator);
        WeatherState fresh(client, data / kWeatherCacheFileName);
        const RefreshPlan first = fresh.refresh({true, true, &settings, &record}, now);
        ASSERT_TRUE(first.fetch);
        FetchResult result;
        // A result without an observation is what makes the fetch a failure.
        if (c.observed) result.observation = observedHere();
        result.retrySeconds = c.retrySeconds;
        // Finishing at the start time means that the case's delay is measured from exactly here.
        fresh.finishFetch(*first.fetch, result, settings, now);

        now = start + c.after;
        record.gps = fixAt(milesNorth(c.movedMiles));
        EXPECT_EQ(fresh.refresh({true, true, &settings, &record}, now).fetch.has_value(), c.fetches);
    }
    now = start;
    record.gps = fixAt(test::kEquator);
    EXPECT_TRUE(refresh().fetch) << "a state that never fetched holds no back-off";
}

TEST_F(WeatherStateTest, TheDelayOfAnEndlessRateLimitIsHeldAtTheLatestTime) {
    fetchAndFinish({std::nullopt, std::numeric_limits<std::uint64_t>::max()});
    // Not wrapped round into the past: nothing is fetched until the very last
    // time, at the same place or after moving.
    now = std::numeric_limits<Ticks>::max() - 1;
    EXPECT_FALSE(refresh().fetch);
    record.gps = fixAt(milesNorth(20.0));
    EXPECT_FALSE(refresh().fetch);
    // A due time counts as reached when now equals it, so even the largest time lets a fetch
    // start.
    now = std::numeric_limits<Ticks>::max();
    EXPECT_TRUE(refresh().fetch);
}

TEST_F(WeatherStateTest, OneFetchAtATime) {
    const RefreshPlan first = refresh();
    ASSERT_TRUE(first.fetch);
    record.gps = fixAt(milesNorth(20.0));
    // Two hours and 20 miles would each be reason enough for a new fetch, so the refusal can come
    // only from the one still running.
    now += 2 * kHour;
    EXPECT_FALSE(refresh().fetch);
    // An empty result is a failure like any other: it ends the fetch, and five minutes later the
    // next may start.
    state.finishFetch(*first.fetch, {}, settings, now);
    now += 5 * kMinute;
    EXPECT_TRUE(refresh().fetch);
}

TEST_F(WeatherStateTest, AResetCancelsTheRunningFetchAndDropsItsResult) {
    fetchAndFinish({observedHere("Fog"), 300});
    // The copy keeps the position where the Fog was observed; the record itself moves 15 miles
    // away below.
    const Inspection whereFogWasSeen = record;
    // The Fog was taken over at 12:00, so the next fetch is due at 13:00. The test comes back to
    // this time at its end.
    const Ticks due = now + kHour;
    now += 10 * kMinute;
    record.gps = fixAt(milesNorth(15.0));
    const RefreshPlan running = refresh();
    ASSERT_TRUE(running.fetch);
    // A ticket carries the generation it was started in. A reset raises the number, and that is
    // how a late result is known to be out of date.
    const std::int64_t generation = state.generation();

    state.invalidate();
    EXPECT_TRUE(running.fetch->cancel->load());
    EXPECT_EQ(state.generation(), generation + 1);
    EXPECT_FALSE(refresh().fetch) << "the cancelled fetch is still running";

    // The result is refused, but the call still has to be made: it marks the running fetch as
    // ended, and without it no other could start.
    EXPECT_FALSE(state.finishFetch(*running.fetch, {observedHere("Rain"), 300}, settings, now));
    EXPECT_EQ(state.handheldWeatherText(settings, whereFogWasSeen, "pole", now), "Fog 13mph-NW 41F")
        << "the Fog stays held";

    // The fetch has ended and the last fetch position is forgotten: the next refresh fetches at once.
    const RefreshPlan next = refresh();
    ASSERT_TRUE(next.fetch);
    EXPECT_EQ(next.fetch->generation, generation + 1);
    EXPECT_FALSE(next.fetch->cancel->load());

    // The dropped result left the Fog's next due time. With this fetch
    // dropped too (weather switched off, and on again without a reset), the
    // place is the same and nothing is fetched before that time.
    settings.AdvancedWeatherData = false;
    EXPECT_FALSE(state.finishFetch(*next.fetch, {observedHere("Rain"), 300}, settings, now));
    settings.AdvancedWeatherData = true;
    now = due - 1;
    EXPECT_FALSE(refresh().fetch);
    now = due;
    const RefreshPlan onTime = refresh();
    ASSERT_TRUE(onTime.fetch);
    // No reset came in between, so the generation is the same as for the dropped fetch.
    EXPECT_EQ(onTime.fetch->generation, generation + 1);
    EXPECT_TRUE(state.finishFetch(*onTime.fetch, {observedHere("Rain"), 300}, settings, now));
    // The Rain was observed at the new place, so the moved record now gets its text.
    EXPECT_EQ(state.handheldWeatherText(settings, record, "pole", now), "Rain 13mph-NW 41F");
}

TEST_F(WeatherStateTest, SwitchingWeatherOffDropsTheRunningFetch) {
    const RefreshPlan running = refresh();
    ASSERT_TRUE(running.fetch);
    settings.AdvancedWeatherData = false;
    state.invalidate();
    // Two things speak against this result, the reset and the switch. The part with the other
    // state below tests the switch alone.
    EXPECT_FALSE(state.finishFetch(*running.fetch, {observedHere(), 300}, settings, now));
    EXPECT_FALSE(refresh().fetch);

    settings.AdvancedWeatherData = true;
    EXPECT_EQ(state.handheldWeatherText(settings, record, "header", now), "Unavailable") << "nothing was held";
    // The reset forgets where the last fetch was made, so the next refresh does not wait.
    state.invalidate();
    EXPECT_TRUE(refresh().fetch);

    // A result that comes back after weather was switched off without a reset is dropped too.
    WeatherState other(client, data / kWeatherCacheFileName);
    const RefreshPlan plan = other.refresh({true, true, &settings, &record}, now);
    ASSERT_TRUE(plan.fetch);
    // The settings are looked at when the result arrives and not just when the fetch starts.
    settings.GpsEnabled = false;
    EXPECT_FALSE(other.finishFetch(*plan.fetch, {observedHere(), 300}, settings, now));
    settings.GpsEnabled = true;
    EXPECT_EQ(other.handheldWeatherText(settings, record, "header", now), "Unavailable") << "nothing was held";
}

TEST_F(WeatherStateTest, RememberedPlaceTable) {
    const Position place = milesNorth(30.0);
    // A remembered place serves new records of the same job for two hours, the last tick included,
    // and goes before the record's own position. Two empty job numbers do not count as the same
    // job. When the place does not apply, the record's own position is used, latitude 0 here, or
    // none.
    const struct {
        const char* name;
        const char* placeJob;
        const char* recordJob;
        Ticks storedAgo;
        bool ownFix;
        std::optional<double> latitude;
    } cases[] = {
        {"same job, 2 hours ago", "J-100", "J-100", 2 * kHour, false, place.latitude},
        {"same job, 2 hours and a tick ago", "J-100", "J-100", 2 * kHour + 1, false, std::nullopt},
        {"same job, stored in the future", "J-100", "J-100", -kHour, false, place.latitude},
        {"same job, place wins over the record's fix", "J-100", "J-100", kHour, true, place.latitude},
        {"another job", "J-200", "J-100", kHour, true, 0.0},
        {"no job", "", "", kHour, true, 0.0},
        {"no job, no fix", "", "", kHour, false, std::nullopt},
    };
    for (const auto& c : cases) {
        WeatherState fresh(client, data / kWeatherCacheFileName);
        // A negative storedAgo puts the storing time after now, as when a clock has been set back.
        // The place still counts.
        fresh.rememberPlace(place, c.placeJob, now - c.storedAgo);
        Inspection newRecord;
        newRecord.header.jobNumber = c.recordJob;
        if (c.ownFix) newRecord.gps = fixAt(test::kEquator);
        // The places differ in latitude alone, so comparing that is enough to tell which one was
        // chosen.
        const std::optional<Position> at = fresh.locationOf(newRecord, now);
        EXPECT_EQ(at ? std::optional<double>(at->latitude) : std::nullopt, c.latitude) << c.name;
    }
}

TEST_F(WeatherStateTest, HandheldWeatherTextTable) {
    // One observation at the equator serves all the cases; each of them changes a copy of the
    // record.
    fetchAndFinish({observedHere(), 300});
    // An expected nullopt means that the text is to stay as it is. The observed text goes to a
    // stored Draft on the header or pole screen in the Handheld mode and replaces a chosen
    // condition. Without a usable observation, the header screen fills an empty text with
    // Unavailable but keeps a chosen one.
    const struct {
        const char* name;
        const char* mode;
        const char* screen;
        std::int32_t status;
        std::int64_t id;
        const char* weather;
        bool near;
        std::optional<std::string> expected;
    } cases[] = {
        {"stored Draft on the header screen", "Handheld", "header", kStatusDraft, 7, "", true,
         "Light Rain 13mph-NW 41F"},
        {"stored Draft on the pole screen", "Handheld", "pole", kStatusDraft, 7, "Sunny", true,
         "Light Rain 13mph-NW 41F"},
        {"already observed", "Handheld", "pole", kStatusDraft, 7, "Light Rain 13mph-NW 41F", true, std::nullopt},
        {"Completed", "Handheld", "header", kStatusCompleted, 7, "", true, std::nullopt},
        {"not stored", "Handheld", "header", kStatusDraft, 0, "", true, std::nullopt},
        {"custom fields screen", "Handheld", "extensions", kStatusDraft, 7, "", true, std::nullopt},
        {"another mode", "Tablet", "header", kStatusDraft, 7, "", true, std::nullopt},
        {"far away, header screen, empty", "Handheld", "header", kStatusDraft, 7, "", false, "Unavailable"},
        {"far away, header screen, chosen", "Handheld", "header", kStatusDraft, 7, "Sunny", false, std::nullopt},
        {"far away, pole screen, empty", "Handheld", "pole", kStatusDraft, 7, "", false, std::nullopt},
    };
    for (const auto& c : cases) {
        settings.Mode = c.mode;
        Inspection current = record;
        current.status = c.status;
        current.id = c.id;
        current.header.weather = c.weather;
        // Half a mile past the limit, so the held observation does not serve this record.
        if (!c.near) current.gps = fixAt(milesNorth(10.5));
        EXPECT_EQ(state.handheldWeatherText(settings, current, c.screen, now), c.expected) << c.name;
    }
    settings.Mode = "Handheld";
    settings.AdvancedWeatherData = false;
    EXPECT_EQ(state.handheldWeatherText(settings, record, "header", now), std::nullopt) << "weather off";
}

TEST_F(WeatherStateTest, NewRecordsOfTheSameJobGetTheObservedText) {
    fetchAndFinish({observedHere(), 300});
    Header header;
    header.jobNumber = "J-100";
    header.weather = "Sunny";
    // The observed text replaces the chosen Sunny because the new header belongs to the same job
    // as the record.
    EXPECT_EQ(state.headerWeatherText(header, settings, record, now), "Light Rain 13mph-NW 41F");

    // With no condition observed, the condition already in the header stays and gets the observed
    // wind and temperature added.
    WeatherObservation noCondition = observedHere("");
    WeatherState other(client, data / kWeatherCacheFileName);
    const RefreshPlan plan = other.refresh({true, true, &settings, &record}, now);
    other.finishFetch(*plan.fetch, {noCondition, 300}, settings, now);
    EXPECT_EQ(other.headerWeatherText(header, settings, record, now), "Sunny 13mph-NW 41F");

    Header otherJob = header;
    otherJob.jobNumber = "J-200";
    // From here on each call breaks one condition, and the header's text must come back unchanged:
    // another job, no job, an observation past two hours, another mode, the position switched off.
    EXPECT_EQ(state.headerWeatherText(otherJob, settings, record, now), "Sunny");
    Header noJob = header;
    noJob.jobNumber = "";
    EXPECT_EQ(state.headerWeatherText(noJob, settings, record, now), "Sunny");
    EXPECT_EQ(state.headerWeatherText(header, settings, record, now + 3 * kHour), "Sunny") << "too old";
    settings.Mode = "Tablet";
    EXPECT_EQ(state.headerWeatherText(header, settings, record, now), "Sunny");
    settings.Mode = "Handheld";
    settings.GpsEnabled = false;
    EXPECT_EQ(state.headerWeatherText(header, settings, record, now), "Sunny");
}

TEST_F(WeatherStateTest, ATakenOverObservationIsCached) {
    fetchAndFinish({observedHere(), 300});
    // Every field survives because now has not changed since and the times are whole seconds,
    // which is what the cache keeps.
    EXPECT_EQ(readWeatherCache(data / kWeatherCacheFileName, now), observedHere());
    EXPECT_EQ(logText(), "");

    WeatherState uncached(client, data / "missing" / kWeatherCacheFileName);
    const RefreshPlan plan = uncached.refresh({true, true, &settings, &record}, now);
    // The folder does not exist, so saving fails. The observation is taken over all the same, and
    // the failure ends up in the log.
    EXPECT_TRUE(uncached.finishFetch(*plan.fetch, {observedHere("Fog"), 300}, settings, now));
    EXPECT_EQ(uncached.handheldWeatherText(settings, record, "header", now), "Fog 13mph-NW 41F");
    EXPECT_NE(logText().find("Advanced weather cache could not be saved"), std::string::npos);
}

TEST_F(WeatherStateTest, TheWorkerTurnsRateLimitsIntoDelaysAndLogsOtherFailures) {
    // The worker takes no time as an argument, so the clock is set to the recording. At another
    // time the recorded observation could be too old to use.
    test::TickClock clock{ticksAt(2024, 3, 1, 19)};  // when the recorded observations were made
    transport->serveRecordedPlace();
    transport->serveRecorded(observationUrl("KLWC"), "observation-complete.json");
    // The ticket is made by hand, so the worker runs without a state: it returns its result and
    // leaves it to the caller to hand it to finishFetch.
    const FetchTicket ticket{0, kHere, client, std::make_shared<std::atomic<bool>>(false)};
    const FetchResult found = runFetch(ticket);
    ASSERT_TRUE(found.observation);
    EXPECT_EQ(found.observation->stationId, "KLWC");

    transport->serve(observationUrl("KLWC"), statusReply(429, {{"Retry-After", "120"}}));
    // The service asked for 120 seconds, but the delay never goes below 300. The 900 in the next
    // reply is longer and is kept.
    EXPECT_EQ(runFetch(ticket).retrySeconds, 300u);
    transport->serve(observationUrl("KLWC"), statusReply(429, {{"Retry-After", "900"}}));
    const FetchResult limited = runFetch(ticket);
    EXPECT_FALSE(limited.observation);
    EXPECT_EQ(limited.retrySeconds, 900u);
    EXPECT_EQ(logText(), "") << "a rate limit is not logged";

    // The station list is asked for again, and fails: the log says how.
    clock.set(ticksAt(2024, 3, 2, 20));
    transport->serve(test::kPointsUrl, statusReply(500));
    const FetchResult failed = runFetch(ticket);
    EXPECT_FALSE(failed.observation);
    EXPECT_EQ(failed.retrySeconds, 300u);
    // The log grows from one failure to the next, so each check looks for the wording of its own
    // failure.
    EXPECT_NE(logText().find("Advanced weather observation unavailable: NWS observation unavailable"),
              std::string::npos);
    transport->fail(test::kPointsUrl, TransportFailure(TransportFailure::Stage::Read, 28, "28 (no answer in time)"));
    EXPECT_FALSE(runFetch(ticket).observation);
    EXPECT_NE(logText().find("Advanced weather observation unavailable: NWS reply interrupted: 28 (no answer in time)"),
              std::string::npos);
}

// The weather advisory of a state holding an observation of that condition,
// taken over from a fetch as a refresh does.
class WeatherAdvisoryTest : public WeatherStateTest {
protected:
    void holdObserved(const std::string& condition) { fetchAndFinish({observedHere(condition), 300}); }

    // The advisory step at the home screen of a mode other than "Handheld",
    // where nothing else is up.
    std::optional<std::string> adviseAtHome(const std::string& recorded) {
        // A copy, so that the fixture's settings keep the mode in which refresh fetches.
        DeviceSettings tablet = settings;
        tablet.Mode = "Tablet";
        return state.advise(recorded, {true, true, &tablet, &record, false, false, "home"});
    }

    // A refresh in the "Handheld" mode of the current record holding that weather text.
    RefreshPlan refreshHandheld(const std::string& recorded) {
        // The record keeps this text after the call.
        record.header.weather = recorded;
        return state.refresh({true, true, &settings, &record, false, false, "home"}, now);
    }
};

TEST_F(WeatherAdvisoryTest, RecordedAndObservedWeatherTable) {
    // Related conditions count as agreeing, such as Sunny with Clear, or Overcast with Sunny in
    // the recorded direction. Rain against Light Rain differs, and so does Hail Storm against
    // Hail. An empty side never differs, since there is nothing to compare. Wind and temperature
    // in the recorded text play no part.
    const struct {
        const char* recorded;
        const char* observed;
        bool differs;
    } cases[] = {
        {"Partly Cloudy 5mph-N 70F", "Overcast", false},
        {"Sunny", "Rain", true},
        {"Rainy", "Rain", false},
        {"", "Rain", false},
        {"Foggy", "Fog", false},
        {"Mostly Cloudy", "Cloudy", false},
        {"Sunny", "Clear", false},
        {"Overcast 3mph-N 50F", "Sunny", false},
        {"Clear", "Fog", true},
        {"Rain 12mph-NW 41F", "Light Rain", true},
        {"Rain", "", false},
        {"Hail Storm", "Hail", true},
        {"Light Rain 13mph-NW 41F", "Light Rain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.recorded) + " / " + c.observed);
        EXPECT_EQ(weatherSelectionDiffers(c.recorded, c.observed), c.differs);

        // The state is replaced because the old one has just fetched at this place and remembers
        // which advisory it showed. Either would disturb the next row.
        state = WeatherState(client, data / kWeatherCacheFileName);
        holdObserved(c.observed);
        // The "Handheld" mode never shows the advisory.
        EXPECT_FALSE(refreshHandheld(c.recorded).advisory);
        const std::optional<std::string> advisory = adviseAtHome(c.recorded);
        EXPECT_EQ(advisory.has_value(), c.differs);
        if (advisory) {
            EXPECT_EQ(*advisory, weatherAdvisoryText(c.recorded));
        }
    }
    // The text names the condition alone, without the recorded wind and temperature.
    EXPECT_EQ(weatherAdvisoryText("Sunny 5mph-N 70F"),
              "Online weather services indicate review of current weather selection (Sunny) maybe warranted.");
}

TEST_F(WeatherAdvisoryTest, OnlyAtHomeOrPoleWithNothingElseUp) {
    const struct {
        const char* mode;
        bool busy, dialogOpen;
        const char* screen;
        bool shown;
    } cases[] = {
        {"Tablet", false, false, "home", true},    {"Desktop", false, false, "pole", true},
        {"Handheld", false, false, "home", false}, {"Tablet", true, false, "home", false},
        {"Tablet", false, true, "home", false},    {"Tablet", false, false, "header", false},
        {"Tablet", false, false, "gps", false},
    };
    holdObserved("Rain");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.screen);
        // The recorded text is the same in all rows, and an advisory is shown once per
        // disagreement. The reset forgets it but keeps the observation, so a later row can show it
        // again.
        state.invalidate();
        DeviceSettings mode = settings;
        mode.Mode = c.mode;
        EXPECT_EQ(state.advise("Sunny", {true, true, &mode, &record, c.busy, c.dialogOpen, c.screen}).has_value(),
                  c.shown);
    }
}

TEST_F(WeatherAdvisoryTest, EachDisagreementIsShownOnceUntilTheTwoAgree) {
    holdObserved("Rain");
    // Remembered by condition, which is why the plain Sunny two lines on counts as already shown
    // despite its different text.
    EXPECT_TRUE(adviseAtHome("Sunny 5mph-N 70F"));
    EXPECT_FALSE(adviseAtHome("Sunny 5mph-N 70F"));
    EXPECT_FALSE(adviseAtHome("Sunny")) << "the same condition recorded";
    EXPECT_TRUE(adviseAtHome("Fog")) << "another disagreement";

    // Agreeing forgets the advisory, so the same disagreement is shown again.
    EXPECT_FALSE(adviseAtHome("Rainy"));
    EXPECT_TRUE(adviseAtHome("Fog"));
    // So does a reset.
    state.invalidate();
    EXPECT_TRUE(adviseAtHome("Fog"));

    // A refresh in the "Handheld" mode runs the step: a disagreement there
    // keeps the advisory, agreement forgets it.
    EXPECT_FALSE(refreshHandheld("Snow").advisory);
    EXPECT_FALSE(adviseAtHome("Fog"));
    // Rain agrees with the observation, which forgets the Fog and lets it be shown once more.
    EXPECT_FALSE(refreshHandheld("Rain").advisory);
    EXPECT_TRUE(adviseAtHome("Fog"));

    // A refresh without a usable observation where weather is wanted leaves it.
    EXPECT_FALSE(adviseAtHome("Fog"));
    // Twenty miles away the Rain observation no longer applies, so the matching text below is
    // compared with nothing and cannot forget the Fog.
    record.gps = fixAt(milesNorth(20.0));
    refreshHandheld("Rain");
    EXPECT_FALSE(adviseAtHome("Fog"));
}

TEST_F(WeatherAdvisoryTest, TheRefreshOfOtherModesHasNoPositionAndSoNoAdvisory) {
    holdObserved("Rain");
    settings.Mode = "Tablet";
    // Sunny against Rain would call for the advisory, so its absence comes from the refresh having
    // no position in this mode.
    record.header.weather = "Sunny";
    const RefreshPlan plan = state.refresh({true, true, &settings, &record, false, false, "home"}, now);
    EXPECT_FALSE(plan.advisory);
    EXPECT_FALSE(plan.fetch);
    // Nor without an observation: the step needs one.
    WeatherState empty(client, data / kWeatherCacheFileName);
    // Called directly, the step gets past mode and screen, which would both allow the advisory,
    // and stops at the empty state.
    EXPECT_FALSE(empty.advise("Sunny", {true, true, &settings, &record, false, false, "home"}));
}

// The line shows the condition without wind and temperature, and a text without them passes
// through whole.
TEST(WeatherLine, ShowsTheConditionOrUnavailable) {
    EXPECT_EQ(weatherLineText("Light Rain 13mph-NW 41F"), "Weather: Light Rain");
    EXPECT_EQ(weatherLineText("Hail Storm"), "Weather: Hail Storm");
    EXPECT_EQ(weatherLineText(""), "Weather: Unavailable");
}

}  // namespace
}  // namespace pole::weather
