/*
 * Pins down how replies of the weather service become observations, from single quantities and
 * time stamps up to whole recorded replies. The smaller readers are tested by themselves first,
 * and parseNwsObservation then shows them working together. Values that are missing, null, of the
 * wrong type or out of range leave a member empty, while a missing "properties" object, a list
 * entry that is not an object or a number field without digits throws. The current time is passed
 * in, so no test here sets a clock.
 */
#include "Weather/ObservationReading.h"
#include "support/Messages.h"
#include "support/WeatherReplies.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace pole::weather {
namespace {

using test::ticksAt;

// Text that is not a JSON object gives an empty object and no error, so a typing mistake in a
// test's JSON looks like missing members.
QJsonObject json(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

TEST(ObservationReading, UnitConversionTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Limits apply to the converted value: 93.65 degrees Celsius is a small number but gives
    // 200.57 F and is refused. Direction runs from 0 to 360 and speed from 0 to 400 mph, both ends
    // included. The "wmoUnit:" prefix may be left out, as in "degC", but an unknown unit gives no
    // value.
    const struct {
        double value;
        const char* unit;
        QuantityKind kind;
        std::optional<double> expected;
    } cases[] = {
        {5, "wmoUnit:degC", QuantityKind::Temperature, 41.0},
        {278.15, "wmoUnit:K", QuantityKind::Temperature, 41.0},
        {-40, "degC", QuantityKind::Temperature, -40.0},
        {70, "wmoUnit:degF", QuantityKind::Temperature, 70.0},
        {93.0, "wmoUnit:degC", QuantityKind::Temperature, 199.4},
        {93.65, "wmoUnit:degC", QuantityKind::Temperature, std::nullopt},  // 200.57 F
        {200.5, "wmoUnit:degF", QuantityKind::Temperature, std::nullopt},
        {-200.5, "wmoUnit:degF", QuantityKind::Temperature, std::nullopt},
        {5, "wmoUnit:DEGC", QuantityKind::Temperature, std::nullopt},  // unit codes are case-sensitive
        {5, "", QuantityKind::Temperature, std::nullopt},
        {nan, "wmoUnit:degC", QuantityKind::Temperature, std::nullopt},
        {inf, "wmoUnit:degF", QuantityKind::Temperature, std::nullopt},
        {320, "wmoUnit:degree_(angle)", QuantityKind::Direction, 320.0},
        {0, "wmoUnit:degree_(angle)", QuantityKind::Direction, 0.0},
        {360, "wmoUnit:degree_(angle)", QuantityKind::Direction, 360.0},
        {400, "wmoUnit:degree_(angle)", QuantityKind::Direction, std::nullopt},
        {-1, "wmoUnit:degree_(angle)", QuantityKind::Direction, std::nullopt},
        {90, "wmoUnit:rad", QuantityKind::Direction, std::nullopt},
        {36, "wmoUnit:km_h-1", QuantityKind::Speed, 36 * 0.621371192237},
        {10, "wmoUnit:m_s-1", QuantityKind::Speed, 22.3693629205},
        {10, "wmoUnit:kt", QuantityKind::Speed, 11.5077944802},
        {12, "wmoUnit:mi_h-1", QuantityKind::Speed, 12.0},
        {12, "mph", QuantityKind::Speed, 12.0},
        {12, "wmoUnit:ft_s-1", QuantityKind::Speed, std::nullopt},
        {-1, "wmoUnit:km_h-1", QuantityKind::Speed, std::nullopt},
        {401, "mph", QuantityKind::Speed, std::nullopt},
        {400, "mph", QuantityKind::Speed, 400.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.unit);
        const std::optional<double> converted = convertNwsUnits(c.value, c.unit, c.kind);
        // Stops the test on a mismatch, because the next check reads the converted value and must
        // not do so when there is none.
        ASSERT_EQ(converted.has_value(), c.expected.has_value());
        if (c.expected) {
            // The factors are not exact in binary, so the results are compared with a tolerance.
            EXPECT_NEAR(*converted, *c.expected, 1e-9);
        }
    }
}

// A quantity needs both a numeric value and a textual unit. A number without a unit is not taken
// to be in some default unit, and text such as "5" is not turned into a number.
TEST(ObservationReading, QuantitiesThatAreMissingNullOrMistypedGiveNone) {
    const QJsonObject properties = json(R"({
        "good": {"unitCode": "wmoUnit:degC", "value": 5},
        "nullValue": {"unitCode": "wmoUnit:degC", "value": null},
        "textValue": {"unitCode": "wmoUnit:degC", "value": "5"},
        "noUnit": {"value": 5},
        "numberUnit": {"unitCode": 7, "value": 5},
        "notAnObject": 5,
        "nullMember": null
    })");
    EXPECT_EQ(readNwsQuantity(properties, "good", QuantityKind::Temperature), 41.0);
    for (const char* name : {"nullValue", "textValue", "noUnit", "numberUnit", "notAnObject", "nullMember", "absent"}) {
        EXPECT_EQ(readNwsQuantity(properties, name, QuantityKind::Temperature), std::nullopt) << name;
    }
    // A member that is not text, here an object, reads as an empty string, the same as null and a
    // number below.
    EXPECT_EQ(jsonString(properties, "good"), "");
    EXPECT_EQ(jsonString(json(R"({"a": "Ünïcode", "b": null, "c": 3})"), "a"), "Ünïcode");
    EXPECT_EQ(jsonString(json(R"({"a": "Ünïcode", "b": null, "c": 3})"), "b"), "");
    EXPECT_EQ(jsonString(json(R"({"a": "Ünïcode", "b": null, "c": 3})"), "c"), "");
}

TEST(ObservationReading, TimestampTable) {
    const Ticks march1 = ticksAt(2024, 3, 1, 10, 0, 0);
    // Two spellings of UTC are accepted, "Z" and "+00:00"; another offset is refused, not
    // converted. The date is checked against the calendar, so 29 February passes in 2024 and fails
    // in 2023.
    const struct {
        const char* text;
        std::optional<Ticks> expected;
    } cases[] = {
        {"2024-03-01T10:00:00Z", march1},
        {"2024-03-01T10:00:00+00:00", march1},
        {"2024-02-29T23:59:59Z", ticksAt(2024, 2, 29, 23, 59, 59)},
        {"1969-12-31T23:59:59Z", -kTicksPerSecond},
        {"2024-02-30T10:00:00+00:00", std::nullopt},  // no such date
        {"2023-02-29T10:00:00Z", std::nullopt},       // not a leap year
        {"2024-13-01T10:00:00Z", std::nullopt},
        {"2024-00-01T10:00:00Z", std::nullopt},
        {"2024-03-01T10:00:00+01:00", std::nullopt},  // not UTC
        {"2024-03-01T10:00:00.5Z", std::nullopt},     // a fraction
        {"2024-03-01T10:00:00", std::nullopt},
        {"2024-03-01T10:00:00z", std::nullopt},
        {"", std::nullopt},
        // Time fields are not range-checked; they add up.
        {"2024-03-01T10:00:60Z", march1 + 60 * kTicksPerSecond},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseUtcTimestamp(c.text), c.expected) << c.text;
    }
}

// The shape of these texts is right, with the separators in place, but a field holds letters. That
// throws, whereas the malformed texts in the table above give no value, so callers have to expect
// both outcomes.
TEST(ObservationReading, FieldsWithoutDigitsFailTheTimestamp) {
    EXPECT_THROW(parseUtcTimestamp("2024-03-01Txx:00:00Z"), std::invalid_argument);
    EXPECT_THROW(parseUtcTimestamp("YYYY-03-01T10:00:00Z"), std::invalid_argument);
    // Position 3 lies past the end of a text of two characters.
    EXPECT_THROW(parseIntAt("12", 3, 2), std::out_of_range);
    // Eleven nines do not fit into an int, which is reported rather than cut down.
    EXPECT_THROW(parseIntAt("99999999999", 0, 11), std::out_of_range);
    // The length may run past the end: nine characters are asked for from position 5, only "03" is
    // there, and the result is 3.
    EXPECT_EQ(parseIntAt("2024-03", 5, 9), 3);
}

TEST(ObservationReading, RecordedObservationWithWind) {
    const Ticks now = ticksAt(2024, 3, 1, 19);
    // The first position is the place asked about and the second the station's own. Mixing them up
    // would show in requestLatitude and stationLongitude below.
    const WeatherObservation o = parseNwsObservation(json(test::recordedReply("observation-complete.json")),
                                                     test::kHere, {38.9584, -95.2299}, "KLWC", now);
    EXPECT_EQ(o.stationId, "KLWC");
    EXPECT_EQ(o.observedAt, ticksAt(2024, 3, 1, 18, 53));
    // The fetch time is the argument passed in, while the observation time comes from the reply,
    // here seven minutes earlier.
    EXPECT_EQ(o.fetchedAt, now);
    EXPECT_EQ(o.requestLatitude, 38.95);
    EXPECT_EQ(o.stationLongitude, -95.2299);
    EXPECT_NEAR(o.temperatureF.value(), 41.0, 1e-9);
    EXPECT_NEAR(o.windSpeedMph.value(), 12.661059413, 1e-6);
    EXPECT_EQ(o.windText, "NW");
    EXPECT_EQ(o.description, "Light Rain");
    EXPECT_EQ(o.condition, "Light Rain");
}

TEST(ObservationReading, RecordedObservationsWithoutWindAndWithNulls) {
    const Ticks now = ticksAt(2024, 3, 1, 19);
    const WeatherObservation noWind = parseNwsObservation(json(test::recordedReply("observation-no-wind.json")),
                                                          test::kHere, {39.0725, -95.6262}, "KTOP", now);
    // This equals 6.1 degrees Celsius: 6.1 * 1.8 + 32.
    EXPECT_NEAR(noWind.temperatureF.value(), 42.98, 1e-9);
    // Wind that was not reported stays without a value, so that it cannot be mistaken for 0 mph.
    EXPECT_EQ(noWind.windSpeedMph, std::nullopt);
    EXPECT_EQ(noWind.windText, "");
    EXPECT_EQ(noWind.condition, "Cloudy");

    const WeatherObservation nulls = parseNwsObservation(json(test::recordedReply("observation-nulls.json")),
                                                         test::kHere, {38.9509, -95.6636}, "KFOE", now);
    EXPECT_EQ(nulls.temperatureF, std::nullopt);
    EXPECT_EQ(nulls.windSpeedMph, std::nullopt);
    EXPECT_EQ(nulls.windText, "");
    EXPECT_EQ(nulls.description, "");
    EXPECT_EQ(nulls.condition, "");
    // The place matches and the fetch time is the present, so the rejection comes from what the
    // observation itself lacks.
    EXPECT_FALSE(isUsableCachedObservation(nulls, test::kHere, now));
}

TEST(ObservationReading, MalformedRepliesFail) {
    const Ticks now = ticksAt(2024, 3, 1, 19);
    // An array in place of the "properties" object gives the same message as none at all. In the
    // third row a good entry comes before the bad one, and the whole reply still fails.
    const struct {
        const char* reply;
        const char* message;
    } cases[] = {
        {R"({"type": "Feature"})", "NWS reply has no \"properties\" object."},
        {R"({"properties": []})", "NWS reply has no \"properties\" object."},
        {R"({"properties": {"presentWeather": [{"weather": "rain"}, "RA"]}})",
         "NWS observation has an entry of \"presentWeather\" that is not an object."},
        {R"({"properties": {"cloudLayers": [null]}})",
         "NWS observation has an entry of \"cloudLayers\" that is not an object."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            pole::test::messageOf([&] { parseNwsObservation(json(c.reply), test::kHere, test::kHere, "KLWC", now); }),
            c.message)
            << c.reply;
    }
    // Lists of another type, and a time stamp that is not text, only leave members empty.
    const WeatherObservation o = parseNwsObservation(
        json(R"({"properties": {"presentWeather": {"weather": "rain"}, "cloudLayers": "OVC", "timestamp": 5}})"),
        test::kHere, test::kHere, "KLWC", now);
    EXPECT_EQ(o.condition, "");
    // Zero is what observedAt holds when the reply gives no readable time.
    EXPECT_EQ(o.observedAt, 0);
}

}  // namespace
}  // namespace pole::weather
