/*
 * Turns what a station reports into a condition word, a wind text and the short weather line of a
 * record, and compares recorded words with observed ones. describeWeather works through its
 * sources in order: coded present weather, then the plain description, then the cloud amounts,
 * which only fill an empty condition or refine "Cloudy". It reads the station's position, the
 * observation time and the wind speed from the observation, so these must be set before the call.
 * formatObservationText and weatherSelectionDiffers then use the finished values. No state is kept
 * between calls.
 */
#include "Weather/WeatherText.h"

#include "Core/CivilDate.h"
#include "Core/Text.h"
#include "Core/WeatherCondition.h"

#include <array>
#include <cmath>
#include <numbers>

namespace pole::weather {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr Ticks kTicksPerDay = 864'000'000'000;
constexpr Ticks kTicksPerHour = 36'000'000'000;

constexpr std::array<const char*, 16> kCompass{"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                               "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

bool isWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

// A variable wind group of a METAR anywhere in the text: a whole word of
// "VRB", digits, optionally "G" and gust digits, and "KT" or "MPS". Matched
// by hand: a backtracking matcher recurses per digit and a long run of digits
// in a received text could exhaust the stack.
bool containsVariableWind(std::string_view text) {
    for (std::size_t at = text.find("VRB"); at != std::string_view::npos; at = text.find("VRB", at + 1)) {
        // A letter, digit or underscore in front means that "VRB" is only the tail of a longer
        // word.
        if (at > 0 && isWordCharacter(text[at - 1])) continue;
        std::size_t end = skipDigits(text, at + 3);
        if (end == at + 3) continue;
        if (end < text.size() && text[end] == 'G') {
            const std::size_t gust = skipDigits(text, end + 1);
            // A "G" without digits is not skipped, so the unit test below fails on it:
            // "VRB05G15KT" matches, "VRB05GKT" does not.
            if (gust > end + 1) end = gust;
        }
        std::size_t unit = 0;
        if (text.substr(end, 2) == "KT") {
            unit = 2;
        } else if (text.substr(end, 3) == "MPS") {
            unit = 3;
        } else {
            continue;
        }
        end += unit;
        // The unit must end the word: "VRB05KT" matches and "VRB05KTS" does not. After a miss the
        // search goes on to the next "VRB".
        if (end == text.size() || !isWordCharacter(text[end])) return true;
    }
    return false;
}

bool contains(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

bool isSkyWord(const std::string& word) {
    return word == "Sunny" || word == "Clear" || word == "Cloudy" || word == "Overcast";
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // word is not replaced again. The searched word must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string presentWeatherWords(const std::vector<PresentWeather>& entries) {
    std::string words;
    for (const PresentWeather& entry : entries) {
        words += entry.intensity;
        words += ' ';
        // Only these two modifiers are passed on, since classifyWeather looks for "freezing rain",
        // "freezing drizzle" and "blowing snow". Without one, two blanks remain, as in "light
        // rain"; classifyWeather folds them before it searches for "light rain".
        if (entry.modifier == "freezing" || entry.modifier == "blowing") words += entry.modifier;
        words += ' ';
        // The code "fog_mist" must lose its "fog", because classifyWeather tests for fog before
        // mist and would return "Fog".
        words += replaceAll(entry.weather == "fog_mist" ? std::string("mist") : entry.weather, "_", " ");
        words += ' ';
    }
    return words;
}

std::string speedText(double speed) {
    // Speeds below 0.5 would round to "0" and look calm. So 0.05 gives "0.01", 0.3 gives "0.3" and
    // 0.49 gives "0.5", while 0.5 and above round to whole numbers.
    if (speed > 0.0 && speed < 0.1) return "0.01";
    if (speed >= 0.1 && speed < 0.5) return "0." + std::to_string(std::lround(speed * 10.0));
    return std::to_string(std::llround(speed));
}

}  // namespace

std::string compassPoint(double degrees) {
    // Adding half a sector centres each point on its direction, and the remainder wraps the last
    // half sector back to north. 200 degrees gives 211.25 / 22.5 = 9.4, index 9, "SSW"; 350 gives
    // 16.06, index 16, which wraps to "N". The caller must pass a finite value that is not
    // negative.
    return kCompass[static_cast<std::size_t>(std::floor((degrees + 11.25) / 22.5)) % kCompass.size()];
}

void describeWeather(WeatherObservation& observation, std::optional<double> windDirection, std::string_view rawMessage,
                     std::string_view textDescription, const std::vector<PresentWeather>& presentWeather,
                     const std::vector<std::string>& cloudAmounts) {
    observation.windText.clear();
    // Zero speed is tested first, so a calm report reads "CALM" even when it also carries a
    // direction or a variable wind group.
    if (observation.windSpeedMph && *observation.windSpeedMph == 0.0) {
        observation.windText = "CALM";
    } else if (containsVariableWind(rawMessage)) {
        observation.windText = "VRB";
    } else if (windDirection && std::isfinite(*windDirection) && *windDirection >= 0.0 && *windDirection <= 360.0) {
        observation.windText = compassPoint(*windDirection);
    }

    observation.description = std::string(textDescription);

    const bool daylight =
        isDaylight({observation.stationLatitude, observation.stationLongitude}, observation.observedAt);
    observation.condition = classifyWeather(presentWeatherWords(presentWeather), daylight);
    if (observation.condition.empty()) observation.condition = classifyWeather(textDescription, daylight);

    // Cloud amounts say nothing about rain, fog and the like, so any condition other than "Cloudy"
    // is final here.
    if (!observation.condition.empty() && observation.condition != "Cloudy") return;
    for (const std::string& amount : cloudAmounts) {
        // An overcast layer decides at once: "FEW" followed by "OVC" gives "Overcast". The clear
        // codes count only while nothing else is set, so "SCT" followed by "CLR" stays "Cloudy".
        if (amount == "OVC") {
            observation.condition = "Overcast";
            break;
        }
        if (amount == "FEW" || amount == "SCT" || amount == "BKN") {
            observation.condition = "Cloudy";
        } else if ((amount == "CLR" || amount == "SKC") && observation.condition.empty()) {
            observation.condition = daylight ? "Sunny" : "Clear";
        }
    }
}

std::string classifyWeather(std::string_view text, bool daylight) {
    // Lower case, and every run of white space one blank.
    std::string t;
    bool blank = false;
    for (const char c : asciiLower(text)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            blank = true;
            continue;
        }
        // The blank is written only before a following character, so leading and trailing white
        // space disappears.
        if (blank && !t.empty()) t += ' ';
        blank = false;
        t += c;
    }

    // The order of the tests is the priority, with specific phrases ahead of the words they
    // contain. "Thunderstorm and heavy rain" gives "Thunderstorm", and "freezing rain" must be
    // caught before the plain rain test.
    if (contains(t, "thunder")) return "Thunderstorm";
    if (contains(t, "freezing rain") || contains(t, "freezing drizzle")) return "Freezing Rain";
    if (contains(t, "blowing snow")) return "Blowing Snow";
    // "snow grains" holds "rain" only inside "grains"; that is snow, not a mix.
    const bool rain = contains(replaceAll(t, "grains", ""), "rain");
    if (contains(t, "wintry mix") || contains(t, "mixed precipitation") || (rain && contains(t, "snow"))) {
        return "Wintry Mix";
    }
    if (contains(t, "hail")) return "Hail";
    if (contains(t, "sleet") || contains(t, "ice pellets")) return "Sleet";
    // Tested before the general snow branch, so "light snow grains" gives "Snow" and not "Light
    // Snow".
    if (contains(t, "ice crystals") || contains(t, "snow grains") || contains(t, "snow pellets")) return "Snow";
    if (contains(t, "snow")) {
        if (contains(t, "heavy snow")) return "Heavy Snow";
        return contains(t, "light snow") ? "Light Snow" : "Snow";
    }
    if (contains(t, "rain")) {
        if (contains(t, "heavy rain")) return "Heavy Rain";
        return contains(t, "light rain") ? "Light Rain" : "Rain";
    }
    if (contains(t, "drizzle")) return "Drizzle";
    if (contains(t, "dust") || contains(t, "sand")) return "Dust";
    if (contains(t, "smoke")) return "Smoke";
    if (contains(t, "fog")) return "Fog";
    if (contains(t, "mist")) return "Mist";
    if (contains(t, "haze")) return "Haze";
    if (contains(t, "overcast")) return "Overcast";
    if (contains(t, "cloud")) return "Cloudy";
    if (contains(t, "sunny")) return "Sunny";
    // Here the whole text must match, so "mostly clear" gives no condition, whereas "partly
    // cloudy" already returned "Cloudy" above.
    if (t == "clear" || t == "fair") return daylight ? "Sunny" : "Clear";
    return "";
}

bool isDaylight(Position position, Ticks time) {
    // Division truncates towards zero, so times before 1970 need one day less: -1 tick gives day 0
    // - 1 = -1, and the time within the day stays positive.
    const Ticks day = time / kTicksPerDay - (time % kTicksPerDay < 0 ? 1 : 0);
    const double dayOfYear = static_cast<double>(day - daysFromCivil(civilFromDays(day).year, 1, 1));
    // Approximates the sun's declination. 1 January is day 0, so the cosine peaks ten days
    // earlier, on 22 December, with -23.44 degrees.
    const double declination = -23.44 * std::cos(2.0 * std::numbers::pi * (dayOfYear + 10.0) / 365.25);
    const double hours = static_cast<double>(time - day * kTicksPerDay) / static_cast<double>(kTicksPerHour);
    // Degrees from solar noon, with 15 degrees of longitude to the hour. At longitude -90 and
    // 18:00 UTC this is 15 * (18 - 6 - 12) = 0. Values beyond a full turn do no harm, as only the
    // cosine is used.
    const double hourAngle = 15.0 * (hours + position.longitude / 15.0 - 12.0);
    const double phi = position.latitude * kRadiansPerDegree;
    const double delta = declination * kRadiansPerDegree;
    const double sinElevation =
        std::cos(hourAngle * kRadiansPerDegree) * std::cos(delta) * std::cos(phi) + std::sin(delta) * std::sin(phi);
    // The limit is the sine of about -0.83 degrees, so a sun centred just below the horizon still
    // counts as daylight.
    return sinElevation > -0.0145;
}

void appendSpaced(std::string& text, std::string_view piece) {
    text += ' ';
    text += piece;
}

std::string formatObservationText(const std::string& text, const WeatherObservation* observation) {
    std::string result = weatherCondition(text);
    // Text without a known condition gives an empty result, and wind or temperature is never shown
    // alone.
    if (result.empty() || observation == nullptr) return result;
    if (observation->windSpeedMph) {
        std::string wind = speedText(*observation->windSpeedMph) + "mph";
        // Condition "Rain" with 8 mph, "SW" and 54.4 degrees gives "Rain 8mph-SW 54F". With no
        // speed, the wind text stands by itself, as in "Rain VRB 54F".
        if (!observation->windText.empty()) wind += "-" + observation->windText;
        appendSpaced(result, wind);
    } else if (!observation->windText.empty()) {
        appendSpaced(result, observation->windText);
    }
    if (observation->temperatureF) appendSpaced(result, std::to_string(std::llround(*observation->temperatureF)) + "F");
    return result;
}

bool weatherSelectionDiffers(const std::string& recorded, const std::string& observed) {
    std::string condition = weatherCondition(recorded);
    // Older records may hold compound words; they are mapped to the current ones so that "Foggy"
    // against an observed "Fog" is no disagreement.
    if (condition == "Rainy") {
        condition = "Rain";
    } else if (condition == "Foggy") {
        condition = "Fog";
    } else if (condition == "Partly Cloudy" || condition == "Mostly Cloudy") {
        condition = "Cloudy";
    }
    if (condition.empty() || observed.empty() || condition == observed) return false;
    // The sky words count as one group: "Sunny" against "Overcast" does not differ, but "Sunny"
    // against "Rain" does.
    return !(isSkyWord(condition) && isSkyWord(observed));
}

std::string weatherAdvisoryText(const std::string& recorded) {
    return "Online weather services indicate review of current weather selection (" + weatherCondition(recorded) +
           ") maybe warranted.";
}

}  // namespace pole::weather
