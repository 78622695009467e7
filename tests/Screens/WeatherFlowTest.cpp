#include "Screens/WeatherFlow.h"

#include "Platform/HttpsClient.h"
#include "Screens/DocumentationScreen.h"
#include "Screens/HeaderScreen.h"
#include "Screens/SettingsSave.h"
#include "Weather/HttpsNwsTransport.h"
#include "Weather/Nws.h"
#include "Weather/WeatherCache.h"
#include "Weather/WeatherState.h"
#include "Weather/WeatherText.h"
#include "support/HttpsTestServer.h"
#include "support/ScopedEnv.h"
#include "support/ScreenFixture.h"
#include "support/Wait.h"
#include "support/WeatherReplies.h"

#include <QComboBox>
#include <QLabel>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;
using weather::Position;
using weather::Ticks;
using weather::WeatherObservation;
using weather::test::kHere;
using weather::test::kHour;
using weather::test::kMinute;
using weather::test::kPointsUrl;
using weather::test::observationUrl;
using weather::test::ticksAt;

constexpr const char* kObservedText = "Light Rain 13mph-NW 41F";

// The weather service on the header screen of a device with the GPS and the
// advanced weather switches on, asking a stand-in for the weather service at
// 19:00 UTC on the day the recorded replies were made. The screens reach the
// service through their navigation, as in the program.
class WeatherFlowTest : public ::testing::Test, public test::ScreenFixture {
protected:
    WeatherFlowTest() : ScreenFixture("Dana Reyes") {
        context.settings().GpsEnabled = true;
        context.settings().AdvancedWeatherData = true;
        screens::Navigation& go = context.navigation();
        go.refreshWeather = [this] { weather.refresh(); };
        go.applyHandheldWeather = [this] { weather.applyHandheld(); };
        go.restartWeather = [this] { weather.restart(); };
        go.invalidateWeather = [this] { weather.invalidate(); };
        go.rememberWeatherPlace = [this](double latitude, double longitude, std::string job) {
            weather.rememberPlace(latitude, longitude, std::move(job));
        };
        go.newRecordWeather = [this](const Header& header) { return weather.newRecordWeather(header); };
    }

    ~WeatherFlowTest() override { EXPECT_TRUE(fetchDone()); }

    // The fetch under way, if any, has returned and its result has been taken over.
    static bool fetchDone() { return test::settle(); }

    // The timer that refreshes the weather, found as the flow's child.
    QTimer* ticker() const { return weather.findChild<QTimer*>(screens::WeatherFlow::kTimerName); }

    fs::path cacheFile() const { return data.path() / weather::kWeatherCacheFileName; }

    // An observation of the recorded kind, made 8 minutes ago for that place.
    WeatherObservation observedAt(Position place) const {
        WeatherObservation o;
        o.stationId = "KLWC";
        o.condition = "Light Rain";
        o.windText = "NW";
        o.description = "Light Rain";
        o.stationLatitude = 39.01;
        o.stationLongitude = -95.22;
        o.requestLatitude = place.latitude;
        o.requestLongitude = place.longitude;
        o.observedAt = clock.now() - 8 * kMinute;
        o.fetchedAt = clock.now() - 5 * kMinute;
        o.temperatureF = 41.0;
        o.windSpeedMph = 12.66;
        return o;
    }

    // The service starts on the stand-in, holding what the cache file holds.
    void startWith(std::shared_ptr<weather::NwsTransport> service) { weather.start(std::move(service)); }
    void startOnFake() { startWith(transport); }

    // A stored Draft of that job with its own fix there, the current record.
    void currentDraftAt(std::optional<Position> place, const std::string& weatherText = "",
                        const std::string& job = "J-100") {
        Inspection record = context.database()->createInspection(std::nullopt);
        record.header.jobNumber = job;
        record.header.customer = context.settings().Customer;
        record.header.weather = weatherText;
        if (place) {
            GpsReading fix;
            fix.latitude = place->latitude;
            fix.longitude = place->longitude;
            fix.utcTime = "2024-03-01T18:58:00Z";
            fix.positionSource = 1;
            record.gps = fix;
        }
        context.inspection() = std::move(record);
        ASSERT_TRUE(context.saveInspection());
    }

    // The answer to that address waits until released, so that the test
    // sees the fetch under way.
    void holdAnswer(const std::string& url) {
        transport->onRequest(url, [this] {
            answering = true;
            const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
            while (!released && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    bool answerHeld() {
        return test::waitUntil([this] { return answering.load(); });
    }

    std::string storedWeather() const {
        return context.database()->loadInspection(context.inspection().id).header.weather;
    }
    std::string lineText() const {
        return header.weatherLine != nullptr ? header.weatherLine->text().toStdString() : "(no line)";
    }

    weather::test::TickClock clock{ticksAt(2024, 3, 1, 19)};
    test::ScopedEnv publicService{weather::kNwsBaseAddressVariable, nullptr};
    std::shared_ptr<weather::test::FakeTransport> transport = std::make_shared<weather::test::FakeTransport>();
    screens::HeaderScreen header{context};
    screens::WeatherFlow weather{context, header};
    std::atomic<bool> answering{false};
    std::atomic<bool> released{false};
};

TEST_F(WeatherFlowTest, TheHeaderScreenShowsAndStoresTheObservedWeather) {
    transport->serveRecordedPlace();
    transport->serveRecorded(observationUrl("KLWC"), "observation-complete.json");
    holdAnswer(observationUrl("KLWC"));
    ASSERT_NE(ticker(), nullptr);
    EXPECT_FALSE(ticker()->isActive()) << "not before start";
    startOnFake();
    EXPECT_TRUE(ticker()->isActive());
    EXPECT_EQ(ticker()->interval(), 10'000);
    weather.activated(true);
    ASSERT_TRUE(fetchDone());
    EXPECT_TRUE(transport->requests.empty()) << "the current record has no place yet";

    currentDraftAt(kHere);
    header.show();
    // Nothing observed yet: the empty weather becomes "Unavailable", and the
    // fetch for the record's place is under way.
    EXPECT_EQ(field<QComboBox>("Weather"), nullptr) << "the line stands in for the choice";
    ASSERT_NE(field<QLabel>("Weather"), nullptr);
    EXPECT_EQ(lineText(), "Weather: Unavailable");
    EXPECT_EQ(storedWeather(), "Unavailable");
    ASSERT_TRUE(answerHeld());

    released = true;
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(context.inspection().header.weather, kObservedText);
    EXPECT_EQ(storedWeather(), kObservedText);
    EXPECT_EQ(lineText(), "Weather: Light Rain");
    EXPECT_EQ(transport->urls(),
              (std::vector<std::string>{kPointsUrl, weather::test::kStationsUrl, observationUrl("KLWC")}));
    EXPECT_EQ(transport->requests.front().userAgent,
              "Orlantic/1.0.0.14 (https://orlantic.invalid; weather@orlantic.invalid)");
    const auto cached = weather::readWeatherCache(cacheFile(), clock.now());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->stationId, "KLWC");
    EXPECT_TRUE(screenshot("header-weather.png"));

    // Ticks within the hour at the same place ask nothing more; at 20:00 the next fetch is due.
    const std::size_t asked = transport->requests.size();
    clock.set(ticksAt(2024, 3, 1, 19, 59, 59));
    weather.tick();
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(transport->requests.size(), asked);
    clock.set(ticksAt(2024, 3, 1, 20));
    weather.tick();
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(transport->requests.size(), asked + 1) << "the station list is kept";

    // Without the switches the form offers the choice again.
    context.settings().AdvancedWeatherData = false;
    header.show();
    EXPECT_EQ(header.weatherLine, nullptr);
    EXPECT_NE(field<QComboBox>("Weather"), nullptr);
}

TEST_F(WeatherFlowTest, ACachedObservationIsWrittenAtTheFirstRefreshAndAFetchStartsAtOnce) {
    weather::writeWeatherCache(cacheFile(), observedAt(kHere));
    startOnFake();
    currentDraftAt(weather::test::milesNorth(kHere, 5));
    context.setScreen("pole", "ENTER POLE RECORD");

    weather.activated(true);
    EXPECT_EQ(storedWeather(), kObservedText) << "written before any reply";

    // The service answers nothing usable: the record keeps what it has, the
    // failure reaches the log only, and the next try waits 5 minutes.
    ASSERT_TRUE(fetchDone());
    ASSERT_EQ(transport->requests.size(), 1u) << "a fetch started at once";
    EXPECT_NE(transport->requests.front().url.find("/points/"), std::string::npos);
    EXPECT_EQ(storedWeather(), kObservedText);
    EXPECT_FALSE(context.dialogOpen());
    EXPECT_EQ(test::countEntries(test::logEntries(data.path()), "Advanced weather observation unavailable"), 1);
    const Ticks failedAt = clock.now();
    clock.set(failedAt + 5 * kMinute - 1);
    weather.refresh();
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(transport->requests.size(), 1u);
    clock.set(failedAt + 5 * kMinute);
    weather.refresh();
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(transport->requests.size(), 2u);
}

TEST_F(WeatherFlowTest, ACacheThatCannotBeWrittenIsLoggedAndTheObservationStillServes) {
    fs::create_directories(cacheFile() / "in-the-way");
    transport->serveRecordedPlace();
    transport->serveRecorded(observationUrl("KLWC"), "observation-complete.json");
    startOnFake();
    currentDraftAt(kHere, "Sunny");
    context.setScreen("documentation", "NOTES");
    weather.activated(true);
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(storedWeather(), kObservedText);
    EXPECT_EQ(test::countEntries(test::logEntries(data.path()), "Advanced weather cache could not be saved"), 1);
    EXPECT_FALSE(context.dialogOpen());
}

TEST_F(WeatherFlowTest, ARememberedPlaceServesTheJobsNewRecordsForTwoHours) {
    const Position place = weather::test::milesNorth(kHere, 3);
    weather::writeWeatherCache(cacheFile(), observedAt(place));
    startOnFake();
    weather.activated(true);
    const struct {
        const char* name;
        Ticks storedAgo;
        const char* expected;
    } cases[] = {
        {"stored 2 hours ago", 2 * kHour, kObservedText},
        {"2 hours and a tick", 2 * kHour + 1, "Unavailable"},
        {"stored in the future", -kMinute, kObservedText},
    };
    for (const auto& c : cases) {
        const Ticks now = clock.now();
        // The GPS screen stored a fix on a record of job J-1.
        clock.set(now - c.storedAgo);
        context.navigation().rememberWeatherPlace(place.latitude, place.longitude, "J-1");
        clock.set(now);
        currentDraftAt(std::nullopt, "", "J-1");
        // The header screen makes a new record of the same job, without a fix of its own.
        context.inspection() = Inspection{};
        header.show();
        EXPECT_EQ(context.inspection().header.jobNumber, "J-1") << c.name;
        EXPECT_FALSE(context.inspection().gps) << c.name;
        EXPECT_EQ(storedWeather(), c.expected) << c.name;
        ASSERT_TRUE(fetchDone()) << c.name;
    }
}

TEST_F(WeatherFlowTest, RecordsAndScreensTheWeatherLeavesAlone) {
    weather::writeWeatherCache(cacheFile(), observedAt(kHere));
    startOnFake();
    const struct {
        const char* name;
        const char* screen;
        const char* mode;
        bool completed;
        std::optional<Position> place;
        const char* expected;
    } cases[] = {
        {"a Completed record", "header", "Handheld", true, kHere, "Rain"},
        {"the custom fields screen", "extensions", "Handheld", false, kHere, "Rain"},
        {"another device mode", "header", "Desktop", false, kHere, "Rain"},
        {"no place on the pole screen", "pole", "Handheld", false, std::nullopt, ""},
        {"far from the observation", "pole", "Handheld", false, weather::test::milesNorth(kHere, 10), "Rain"},
    };
    for (const auto& c : cases) {
        context.settings().Mode = c.mode;
        currentDraftAt(c.place, c.expected);
        if (c.completed) {
            raw().run(
                fmt::format("UPDATE inspections SET status = 'Completed' WHERE id = {}", context.inspection().id));
            context.inspection().status = kStatusCompleted;
        }
        context.setScreen(c.screen, "");
        const std::size_t asked = transport->requests.size();
        weather.activated(true);
        ASSERT_TRUE(fetchDone()) << c.name;
        EXPECT_EQ(storedWeather(), c.expected) << c.name;
        if (std::string(c.mode) != "Handheld") {
            EXPECT_EQ(transport->requests.size(), asked) << c.name << ": no fetch";
        }
        weather.invalidate();  // the next case may fetch again
    }
}

TEST_F(WeatherFlowTest, CompletingARecordTakesTheObservedWeather) {
    weather::writeWeatherCache(cacheFile(), observedAt(kHere));
    startOnFake();
    makePassingCurrentRecord();
    GpsReading fix;
    fix.latitude = kHere.latitude;
    fix.longitude = kHere.longitude;
    fix.utcTime = "2024-03-01T18:58:00Z";
    fix.positionSource = 1;
    context.inspection().gps = fix;
    ASSERT_TRUE(context.saveInspection());
    ASSERT_NE(storedWeather(), kObservedText);

    screens::DocumentationScreen documentation{context};
    documentation.show();
    QCoro::waitFor(documentation.completeInspection());
    EXPECT_EQ(status(), "Inspection saved.");
    const Inspection stored = context.database()->loadInspection(context.inspection().id);
    EXPECT_EQ(stored.status, kStatusCompleted);
    EXPECT_EQ(stored.header.weather, kObservedText);
}

TEST_F(WeatherFlowTest, SwitchingAdvancedWeatherOffDuringAFetchDropsItsResult) {
    transport->serveRecordedPlace();
    transport->serveRecorded(observationUrl("KLWC"), "observation-complete.json");
    holdAnswer(observationUrl("KLWC"));
    startOnFake();
    currentDraftAt(kHere, "Sunny");
    context.setScreen("pole", "ENTER POLE RECORD");
    weather.activated(true);
    ASSERT_TRUE(answerHeld());

    DeviceSettings off = context.settings();
    off.AdvancedWeatherData = false;
    screens::saveSettings(context, off);
    released = true;
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(storedWeather(), "Sunny");
    EXPECT_FALSE(fs::exists(cacheFile()));

    // On again: the next refresh fetches at once, with no observation held
    // meanwhile to write into the record.
    const std::size_t asked = transport->requests.size();
    answering = false;
    released = false;
    DeviceSettings on = context.settings();
    on.AdvancedWeatherData = true;
    screens::saveSettings(context, on);
    ASSERT_TRUE(answerHeld());
    EXPECT_EQ(storedWeather(), "Sunny") << "the dropped observation was not held";
    released = true;
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(transport->requests.size(), asked + 1) << "one observation request, the station list kept";
    EXPECT_EQ(storedWeather(), kObservedText);
}

// The program's own HTTPS client against a loopback server that answers the
// point request only after a minute (HttpsClientTest shows the cancel ending
// such a request within its time limits).
TEST_F(WeatherFlowTest, ClosingTheWindowEndsTheRequestUnderWayAndStopsTheTimer) {
    test::HttpsTestServer server;
    const std::string base = fmt::format("https://localhost:{}", server.port());
    test::ScopedEnv trust{kExtraCaFileVariable, server.caFile().c_str()};
    test::ScopedEnv service{weather::kNwsBaseAddressVariable, base.c_str()};
    server.setScript(R"({"replies": {"": [{"status": 200, "raw": "{}", "stall": 60}]}})");
    startWith(std::make_shared<weather::HttpsNwsTransport>());
    currentDraftAt(kHere, "Sunny");
    context.setScreen("pole", "ENTER POLE RECORD");
    weather.activated(true);
    ASSERT_TRUE(test::waitUntil([&] { return !server.requests().empty(); }));
    EXPECT_EQ(server.requests().front().path, "/points/38.9500,-95.2500");

    weather.closed();
    EXPECT_FALSE(ticker()->isActive());
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(test::countEntries(test::logEntries(data.path()), "Advanced weather observation unavailable"), 0)
        << "a cancelled fetch is no failure";

    // Nothing refreshes again.
    weather.activated(true);
    weather.tick();
    ASSERT_TRUE(fetchDone());
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(storedWeather(), "Sunny");
}

TEST_F(WeatherFlowTest, TheAdvisoryIsADialogClosedByOkay) {
    weather.showAdvisory(weather::weatherAdvisoryText("Sunny 5mph-N 70F"));
    ui::ContentDialog* dialog = test::waitForDialog(QStringLiteral("Weather Advisory"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(test::dialogMessage(dialog),
              "Online weather services indicate review of current weather selection (Sunny) maybe warranted.");
    EXPECT_TRUE(context.dialogOpen());
    test::answerDialog(QStringLiteral("Weather Advisory"), QStringLiteral("OKAY"));
    EXPECT_FALSE(context.dialogOpen());
}

}  // namespace
}  // namespace pole
