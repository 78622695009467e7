#pragma once

#include "Weather/WeatherObservation.h"

#include <QJsonObject>

#include <optional>
#include <string>
#include <string_view>

namespace pole::weather {

enum class QuantityKind { Temperature, Direction, Speed };

// The member's text when it exists and is a JSON string; "" when it is
// missing, null or of another type.
std::string jsonString(const QJsonObject& object, std::string_view name);

// The member as an object or array; throws std::runtime_error naming the
// member when it is missing or of another type.
QJsonObject requireObject(const QJsonObject& object, std::string_view name);

// A quantity of the service ({"value": 5, "unitCode": "wmoUnit:degC"}) in the
// program's unit (degrees Fahrenheit, degrees, miles per hour); none when the
// member, its number or its unit is missing, null or not understood.
std::optional<double> readNwsQuantity(const QJsonObject& object, std::string_view name, QuantityKind kind);

// The value in the program's unit, or none for an unknown unit, a value that
// is not finite or a result out of its plausible range.
std::optional<double> convertNwsUnits(double value, std::string_view unitCode, QuantityKind kind);

// "YYYY-MM-DDThh:mm:ssZ" or the same with "+00:00" to ticks; none for another
// form, another offset or a date that does not exist. Throws from parseIntAt
// when a date or time field holds no digits.
std::optional<Ticks> parseUtcTimestamp(const std::string& text);

// The integer written at the position, read as std::stoi reads it (the length
// is cut at the end of the text). Throws std::invalid_argument without digits,
// std::out_of_range when the value does not fit or the start is past the end.
int parseIntAt(const std::string& text, std::size_t start, std::size_t length);

// One latest-observation reply of the service. Throws std::runtime_error when
// the reply has no "properties" object or an entry of "presentWeather" or
// "cloudLayers" is not an object, and the errors of parseIntAt. Missing,
// null or mistyped values only leave their member empty.
WeatherObservation parseNwsObservation(const QJsonObject& reply, Position requested, Position station,
                                       const std::string& stationId, Ticks now);

}  // namespace pole::weather
