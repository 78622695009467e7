/*
 * Checks four steps of the weather text one at a time: classifying a phrase, telling day from
 * night, filling an observation's condition and wind text, and putting the readings behind a text.
 * Each test is a table walked by one loop, and since EXPECT_EQ does not stop a test, one run
 * reports every failing row, named by what is streamed after the check. Many rows hold words that
 * fit several conditions, so they fix which rule comes first as well as the result.
 */
#include "Weather/WeatherText.h"
#include "support/WeatherReplies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pole::weather {
namespace {

using test::ticksAt;

// Rows with several matching words fix the precedence: "Light Freezing Rain" is Freezing Rain, not
// Light Rain, and "Snow Grains" is Snow until rain joins it and makes Wintry Mix. "Clear" and
// "Fair" count only as the whole text, blanks and case aside, so " FAIR\t" passes but "Mostly
// Clear" gives an empty condition. Daylight decides between Sunny and Clear for those two words;
// "Sunny" stays Sunny even at night.
TEST(WeatherText, ClassificationTable) {
    const struct {
        const char* text;
        bool daylight;
        const char* condition;
    } cases[] = {
        {"Thunderstorms and Rain", true, "Thunderstorm"},
        {"thunder", true, "Thunderstorm"},
        {"Light Freezing Rain", true, "Freezing Rain"},
        {"freezing   drizzle", true, "Freezing Rain"},  // blanks are joined
        {"Blowing Snow", true, "Blowing Snow"},
        {"Wintry Mix", true, "Wintry Mix"},
        {"Mixed Precipitation", true, "Wintry Mix"},
        {"Light Rain and Snow", true, "Wintry Mix"},
        {"Hail", true, "Hail"},
        {"Sleet", true, "Sleet"},
        {"Ice Pellets", true, "Sleet"},
        {"Ice Crystals", true, "Snow"},
        {"Snow Grains", true, "Snow"},
        {"Rain and Snow Grains", true, "Wintry Mix"},
        {"Light Snow Grains", true, "Snow"},
        {"Heavy Snow", true, "Heavy Snow"},
        {"Light Snow Fog/Mist", true, "Light Snow"},
        {"Snow", true, "Snow"},
        {"HEAVY RAIN", true, "Heavy Rain"},
        {"Light Rain Fog/Mist", true, "Light Rain"},
        {"Rainbow", true, "Rain"},  // a plain substring test
        {"Rain", true, "Rain"},
        {"Drizzle", true, "Drizzle"},
        {"Blowing Dust", true, "Dust"},
        {"Sand", true, "Dust"},
        {"Smoke", true, "Smoke"},
        {"Fog", true, "Fog"},
        {"Fog/Mist", true, "Fog"},
        {"Mist", true, "Mist"},
        {"Haze", true, "Haze"},
        {"Overcast", true, "Overcast"},
        {"Mostly Cloudy", true, "Cloudy"},
        {"Partly Cloudy", false, "Cloudy"},
        {"Sunny", false, "Sunny"},
        {"Mostly Sunny", true, "Sunny"},
        {"Clear", true, "Sunny"},
        {"Clear", false, "Clear"},
        {" FAIR\t", false, "Clear"},
        {"Fair", true, "Sunny"},
        {"Mostly Clear", true, ""},
        {"Fair and Windy", true, ""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyWeather(c.text, c.daylight), c.condition) << c.text << " daylight " << c.daylight;
    }
}

// The earth turns 15 degrees an hour, so longitude -95.25 lies 6.35 hours, or 6:21, behind UTC,
// which puts its solar noon near 18:21 UTC and its midnight near 06:21. The rows keep to noon and
// midnight, far from sunrise and sunset, so they do not fix the exact moment of change. At
// latitude 80 the season decides instead of the hour.
TEST(WeatherText, DaylightTable) {
    const struct {
        const char* place;
        // Latitude comes first, then longitude, with west and south negative.
        Position position;
        Ticks time;
        bool daylight;
    } cases[] = {
        // Local solar noon and midnight in Kansas (about UTC-6:21).
        {"Kansas noon", {38.95, -95.25}, ticksAt(2024, 3, 1, 18, 21), true},
        {"Kansas midnight", {38.95, -95.25}, ticksAt(2024, 3, 2, 6, 21), false},
        {"Greenwich noon", {51.48, 0.0}, ticksAt(2024, 12, 21, 12), true},
        {"Greenwich midnight", {51.48, 0.0}, ticksAt(2024, 6, 21, 0), false},
        // Near the pole the sun stays up in June and down in December.
        {"Arctic June midnight", {80.0, 0.0}, ticksAt(2024, 6, 21, 0), true},
        {"Arctic December noon", {80.0, 0.0}, ticksAt(2024, 12, 21, 12), false},
        {"Antarctic December midnight", {-80.0, 0.0}, ticksAt(2024, 12, 21, 0), true},
        {"Before 1970", {0.0, 0.0}, ticksAt(1969, 12, 31, 12), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDaylight(c.position, c.time), c.daylight) << c.place;
    }
}

// The place is the Kansas one of the daylight table, so the time alone decides whether
// describeWeather sees day or night.
WeatherObservation stationObservation(Ticks at, std::optional<double> wind) {
    WeatherObservation o;
    o.stationLatitude = 38.95;
    o.stationLongitude = -95.25;
    o.observedAt = at;
    o.windSpeedMph = wind;
    return o;
}

// The sources rank as present weather, then the description, then the cloud layers: haze beats
// "Light Rain", and "Light Rain" beats OVC. A merely cloudy description still gives way to the
// layers, and "Mostly Clear", which classifies as nothing, leaves the choice to them. Among layers
// the greater cover wins, so CLR after BKN keeps Cloudy. The entry fog_mist gives Mist, although
// the text "Fog/Mist" classifies as Fog.
TEST(WeatherText, DescriptionTable) {
    const Ticks day = ticksAt(2024, 3, 1, 18, 21);
    const Ticks night = ticksAt(2024, 3, 2, 6, 21);
    using Entries = std::vector<PresentWeather>;
    using Amounts = std::vector<std::string>;
    const struct {
        const char* name;
        Ticks at;
        // An entry holds the weather, its modifier and its intensity, in that order.
        Entries entries;
        const char* description;
        Amounts amounts;
        const char* condition;
    } cases[] = {
        {"light rain", day, {{"rain", "", "light"}}, "", {}, "Light Rain"},
        {"fog_mist", day, {{"fog_mist", "", ""}}, "", {}, "Mist"},
        {"freezing drizzle", day, {{"drizzle", "freezing", ""}}, "", {}, "Freezing Rain"},
        {"other modifiers are dropped", day, {{"drizzle", "patches", ""}}, "", {}, "Drizzle"},
        {"blowing snow", day, {{"snow", "blowing", ""}}, "", {}, "Blowing Snow"},
        {"light rain and snow", day, {{"rain", "", "light"}, {"snow", "", ""}}, "", {}, "Wintry Mix"},
        {"ice_pellets", day, {{"ice_pellets", "", ""}}, "", {}, "Sleet"},
        {"layers override a cloudy description", day, {}, "Partly Cloudy", {"FEW", "OVC"}, "Overcast"},
        {"clear sky by day", day, {}, "Mostly Clear", {"CLR"}, "Sunny"},
        {"clear sky by night", night, {}, "Mostly Clear", {"SKC"}, "Clear"},
        {"broken then clear", day, {}, "", {"BKN", "CLR"}, "Cloudy"},
        {"overcast ends the walk", day, {}, "", {"OVC", "CLR", "FEW"}, "Overcast"},
        {"rain leaves the layers unread", day, {}, "Light Rain", {"OVC"}, "Light Rain"},
        {"unknown amounts", day, {}, "", {"VV", ""}, ""},
        {"present weather before the description", day, {{"haze", "", ""}}, "Light Rain", {}, "Haze"},
    };
    for (const auto& c : cases) {
        WeatherObservation o = stationObservation(c.at, 5.0);
        describeWeather(o, std::nullopt, "", c.description, c.entries, c.amounts);
        EXPECT_EQ(o.condition, c.condition) << c.name;
        // The description must come through word for word even when another source sets the
        // condition, as with "Partly Cloudy" beside Overcast.
        EXPECT_EQ(o.description, c.description) << c.name;
    }
}

// Calm is tried first, then a variable wind in the METAR, then the direction. A missing speed is
// not calm, so the direction still counts. Each of the 16 points covers 22.5 degrees around its
// centre, lower edge included: N runs from 348.75 up to but not including 11.25, where NNE begins.
// Directions outside 0 to 360 give an empty text.
TEST(WeatherText, WindTextTable) {
    const Ticks at = ticksAt(2024, 3, 1, 18);
    const struct {
        std::optional<double> speed;
        std::optional<double> direction;
        // A variable wind must be a whole word: VRB, digits, an optional G with digits, then KT or
        // MPS.
        const char* metar;
        const char* windText;
    } cases[] = {
        {0.0, 90.0, "KLWC 011853Z VRB03KT 10SM", "CALM"},  // calm wins over a variable wind
        {3.0, 90.0, "KLWC 011853Z VRB03KT 10SM", "VRB"},
        {3.0, std::nullopt, "VRB05G15KT", "VRB"},
        {3.0, std::nullopt, "KLWC VRB02MPS", "VRB"},
        {3.0, 90.0, "KLWC XVRB03KT", "E"},  // not a word of its own
        {3.0, 90.0, "KLWC VRB03KTS", "E"},
        {3.0, 90.0, "KLWC VRBKT", "E"},
        {3.0, 90.0, "KLWC VRB03G", "E"},
        {std::nullopt, 11.25, "", "NNE"},
        {std::nullopt, 11.24, "", "N"},
        {std::nullopt, 348.75, "", "N"},
        {std::nullopt, 348.74, "", "NNW"},
        {std::nullopt, 360.0, "", "N"},
        {std::nullopt, 0.0, "", "N"},
        {std::nullopt, 225.0, "", "SW"},
        {std::nullopt, 400.0, "", ""},
        {std::nullopt, -1.0, "", ""},
        {5.0, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        WeatherObservation o = stationObservation(at, c.speed);
        describeWeather(o, c.direction, c.metar, "", {}, {});
        EXPECT_EQ(o.windText, c.windText) << c.metar << " " << c.direction.value_or(-999);
    }
    // A very long run of digits after VRB is read without recursion.
    WeatherObservation o = stationObservation(at, 3.0);
    // A matcher that took a stack frame for each digit could overflow the stack here and end the
    // whole test program.
    describeWeather(o, std::nullopt, "VRB" + std::string(1'000'000, '7') + "KT", "", {}, {});
    EXPECT_EQ(o.windText, "VRB");
}

// Readings already at the end of a text are replaced, not repeated: "Rain 5mph-N 38F" becomes
// "Rain 12mph-NW 42F". Speeds from 0.1 to below 0.5 keep one decimal, and from 0.5 on they are
// whole, with halves rounded away from zero, so 2.5 gives 3 and -12.5 degrees gives -13. A
// temperature of -0.4 must print as 0F, without a minus sign. An empty text stays empty whatever
// the readings.
TEST(WeatherText, ObservationTextTable) {
    const struct {
        const char* text;
        // Without a speed the wind text stands alone, as in "Snow VRB 0F"; without a wind text the
        // dash goes too.
        std::optional<double> wind;
        const char* windText;
        std::optional<double> temperature;
        const char* expected;
    } cases[] = {
        {"Rain 5mph-N 38F", 12.3, "NW", 41.6, "Rain 12mph-NW 42F"},
        {"Light Rain", 0.0, "CALM", std::nullopt, "Light Rain 0mph-CALM"},
        {"Fog", 0.05, "", std::nullopt, "Fog 0.01mph"},
        {"Fog", 0.1, "", std::nullopt, "Fog 0.1mph"},
        {"Fog", 0.14, "", std::nullopt, "Fog 0.1mph"},
        {"Fog", 0.15, "", std::nullopt, "Fog 0.2mph"},
        {"Fog", 0.45, "", std::nullopt, "Fog 0.5mph"},
        {"Fog", 0.5, "", std::nullopt, "Fog 1mph"},
        {"Fog", 2.5, "", std::nullopt, "Fog 3mph"},
        {"Snow", std::nullopt, "VRB", -0.4, "Snow VRB 0F"},
        {"Snow", std::nullopt, "", -12.5, "Snow -13F"},
        {"Snow", std::nullopt, "", std::nullopt, "Snow"},
        {"", 12.0, "NW", 40.0, ""},
        {" 12mph", 12.0, "NW", 40.0, " 12mph 12mph-NW 40F"},
    };
    for (const auto& c : cases) {
        WeatherObservation o;
        o.windSpeedMph = c.wind;
        o.windText = c.windText;
        o.temperatureF = c.temperature;
        EXPECT_EQ(formatObservationText(c.text, &o), c.expected) << c.text << " " << c.wind.value_or(-1);
    }
    // With no observation the old readings are still cut off and nothing takes their place.
    EXPECT_EQ(formatObservationText("Rain 5mph-N 38F", nullptr), "Rain");
}

}  // namespace
}  // namespace pole::weather
