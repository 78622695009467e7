#pragma once

#include "Weather/WeatherObservation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole::weather {

// One phenomenon of an observation's present weather, as the service names its parts.
struct PresentWeather {
    std::string weather;    // "rain", "fog_mist", ...
    std::string modifier;   // "freezing", "blowing", ...
    std::string intensity;  // "light", "heavy", ...
};

// The compass point of a direction in degrees (0 <= direction <= 360): "N", "NNE", ... "NNW".
std::string compassPoint(double degrees);

// Fills windText, description and condition of an observation whose station
// position, time stamp and wind speed are already set.
void describeWeather(WeatherObservation& observation, std::optional<double> windDirection, std::string_view rawMessage,
                     std::string_view textDescription, const std::vector<PresentWeather>& presentWeather,
                     const std::vector<std::string>& cloudAmounts);

// The condition word a weather text describes ("Light Rain", "Wintry Mix",
// "Sunny" or "Clear" for a fair sky by day or night), or "" when none fits.
std::string classifyWeather(std::string_view text, bool daylight);

// True when the sun is less than about 0.83 degrees below the horizon there then.
bool isDaylight(Position position, Ticks time);

// The condition part of the text followed by the observed wind and temperature
// ("Rain 12mph-NW 42F"). Without an observation, or when the text has no
// condition, the condition part alone.
std::string formatObservationText(const std::string& text, const WeatherObservation* observation);

// Appends a blank and the piece.
void appendSpaced(std::string& text, std::string_view piece);

// Whether a recorded weather text and an observed condition disagree enough
// to suggest a review: two different sky words never do.
bool weatherSelectionDiffers(const std::string& recorded, const std::string& observed);

// The sentence that suggests reviewing the recorded weather.
std::string weatherAdvisoryText(const std::string& recorded);

}  // namespace pole::weather
