/*
 * Turns one JSON observation reply into a WeatherObservation. parseNwsObservation unwraps
 * "properties", copies in what its caller already knows, and reads time, temperature and wind
 * through helpers that give an empty result for a value they cannot use. Present weather and cloud
 * layers become plain lists, which go to describeWeather together with the partly filled
 * observation. Faults of structure throw instead: a missing "properties" object, a list entry that
 * is not an object, or a timestamp field without digits.
 */
#include "Weather/ObservationReading.h"

#include "Core/CivilDate.h"
#include "Weather/WeatherText.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace pole::weather {

namespace {

QJsonValue member(const QJsonObject& object, std::string_view name) {
    return object.value(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// Drops everything up to the first colon: "wmoUnit:degC" becomes "degC", and a code without a
// colon is used whole.
std::string_view unitWithoutPrefix(std::string_view unitCode) {
    const std::size_t colon = unitCode.find(':');
    return colon == std::string_view::npos ? unitCode : unitCode.substr(colon + 1);
}

// The elements of an array member, each of which must be an object; no
// elements when the member is not an array.
std::vector<QJsonObject> objectElements(const QJsonObject& properties, std::string_view name) {
    std::vector<QJsonObject> elements;
    const QJsonValue value = member(properties, name);
    if (!value.isArray()) return elements;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isObject()) {
            throw std::runtime_error("NWS observation has an entry of \"" + std::string(name) +
                                     "\" that is not an object.");
        }
        elements.push_back(element.toObject());
    }
    return elements;
}

}  // namespace

std::string jsonString(const QJsonObject& object, std::string_view name) {
    const QJsonValue value = member(object, name);
    return value.isString() ? value.toString().toStdString() : std::string();
}

QJsonObject requireObject(const QJsonObject& object, std::string_view name) {
    const QJsonValue value = member(object, name);
    if (!value.isObject()) throw std::runtime_error("NWS reply has no \"" + std::string(name) + "\" object.");
    return value.toObject();
}

std::optional<double> readNwsQuantity(const QJsonObject& object, std::string_view name, QuantityKind kind) {
    const QJsonValue quantity = member(object, name);
    if (!quantity.isObject()) return std::nullopt;
    const QJsonValue value = quantity.toObject().value(QStringLiteral("value"));
    // A missing or null "value" is no double either, so it ends here instead of being read as a
    // real 0.
    if (!value.isDouble()) return std::nullopt;
    return convertNwsUnits(value.toDouble(), jsonString(quantity.toObject(), "unitCode"), kind);
}

std::optional<double> convertNwsUnits(double value, std::string_view unitCode, QuantityKind kind) {
    const std::string_view unit = unitWithoutPrefix(unitCode);
    // The temperature and speed limits below reject by comparison, and a comparison with NaN is
    // false, so NaN would slip through them.
    if (!std::isfinite(value)) return std::nullopt;
    switch (kind) {
        case QuantityKind::Temperature: {
            double fahrenheit = 0.0;
            if (unit == "degC") {
                // 5 degC gives 5 * 1.8 + 32 = 41.
                fahrenheit = value * 1.8 + 32.0;
            } else if (unit == "K") {
                fahrenheit = (value - 273.15) * 1.8 + 32.0;
            } else if (unit == "degF") {
                fahrenheit = value;
            } else {
                return std::nullopt;
            }
            // The limit holds for the converted value: 90 degC (194) passes, 100 degC (212) is
            // refused.
            if (std::fabs(fahrenheit) > 200.0) return std::nullopt;
            return fahrenheit;
        }
        case QuantityKind::Direction:
            // Both ends are accepted and returned as they are; 360 is not folded to 0.
            if (unit == "degree_(angle)" && value >= 0.0 && value <= 360.0) return value;
            return std::nullopt;
        case QuantityKind::Speed: {
            double mph = 0.0;
            if (unit == "km_h-1") {
                mph = value * 0.621371192237;
            } else if (unit == "m_s-1") {
                mph = value * 2.23693629205;
            } else if (unit == "kt") {
                mph = value * 1.15077944802;
            } else if (unit == "mi_h-1" || unit == "mph") {
                mph = value;
            } else {
                return std::nullopt;
            }
            // Judged in miles per hour whatever the unit was: 180 m_s-1 is about 402.7 and is
            // refused.
            if (mph < 0.0 || mph > 400.0) return std::nullopt;
            return mph;
        }
    }
    return std::nullopt;
}

int parseIntAt(const std::string& text, std::size_t start, std::size_t length) {
    return std::stoi(text.substr(start, length));
}

std::optional<Ticks> parseUtcTimestamp(const std::string& text) {
    // Nineteen characters of date and time plus at least a "Z". This also keeps the fixed
    // positions below and the cut at 19 inside the text.
    if (text.size() < 20) return std::nullopt;
    const std::string_view zone = std::string_view(text).substr(19);
    // Fractional seconds would land in this part as well, so "...:00.000Z" is refused.
    if (zone != "Z" && zone != "+00:00") return std::nullopt;
    const int year = parseIntAt(text, 0, 4);
    const int month = parseIntAt(text, 5, 2);
    const int day = parseIntAt(text, 8, 2);
    // The month is tested first, so daysInMonth is asked only about months 1 to 12.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    const Ticks hour = parseIntAt(text, 11, 2);
    const Ticks minute = parseIntAt(text, 14, 2);
    const Ticks second = parseIntAt(text, 17, 2);
    // Each step carries the sum to the next smaller unit. 1970-01-02T01:01:05Z is 1 day, 25 hours,
    // 1501 minutes, then 90065 seconds before the scaling to ticks.
    return (((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60 + second) * kTicksPerSecond;
}

WeatherObservation parseNwsObservation(const QJsonObject& reply, Position requested, Position station,
                                       const std::string& stationId, Ticks now) {
    const QJsonObject properties = requireObject(reply, "properties");

    WeatherObservation observation;
    observation.stationId = stationId;
    observation.stationLatitude = station.latitude;
    observation.stationLongitude = station.longitude;
    observation.requestLatitude = requested.latitude;
    observation.requestLongitude = requested.longitude;
    observation.fetchedAt = now;
    // A missing timestamp or one of another form becomes 0 ticks, but an exception from parseIntAt
    // still leaves this method.
    observation.observedAt = parseUtcTimestamp(jsonString(properties, "timestamp")).value_or(0);
    observation.temperatureF = readNwsQuantity(properties, "temperature", QuantityKind::Temperature);
    observation.windSpeedMph = readNwsQuantity(properties, "windSpeed", QuantityKind::Speed);
    // The direction gets no numeric member of its own here; it is only handed to describeWeather.
    const std::optional<double> direction = readNwsQuantity(properties, "windDirection", QuantityKind::Direction);

    std::vector<PresentWeather> presentWeather;
    for (const QJsonObject& entry : objectElements(properties, "presentWeather")) {
        presentWeather.push_back(
            {jsonString(entry, "weather"), jsonString(entry, "modifier"), jsonString(entry, "intensity")});
    }
    std::vector<std::string> cloudAmounts;
    for (const QJsonObject& layer : objectElements(properties, "cloudLayers")) {
        cloudAmounts.push_back(jsonString(layer, "amount"));
    }

    // Called after the temperature and wind speed are set, so the observation passed in already
    // holds them.
    describeWeather(observation, direction, jsonString(properties, "rawMessage"),
                    jsonString(properties, "textDescription"), presentWeather, cloudAmounts);
    return observation;
}

}  // namespace pole::weather
