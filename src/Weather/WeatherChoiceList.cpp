/*
 * Builds the list of weather words offered for a record, starting from the built-in defaults so
 * that these come first. loadWeatherConditions reads the catalogue, passes its names through
 * normalizeWeatherWords and then appends the record's own condition, so that a recorded word is
 * still on offer when neither source has it.
 */
#include "Weather/WeatherChoiceList.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/WeatherChoices.h"
#include "Core/Text.h"
#include "Core/WeatherCondition.h"
#include "Platform/AppFolders.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <string_view>

namespace pole {

namespace {

// Entries must be in lower case, because each name is lowered before it is looked up here.
constexpr std::array<std::string_view, 10> kReplacedWords{
    "rainy",        "foggy",      "partly cloudy", "mostly cloudy", "heavy rain", "freezing rain", "freezing drizzle",
    "thunderstorm", "heavy snow", "blowing snow"};

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

std::vector<std::string> normalizeWeatherWords(const std::vector<std::string>& names) {
    std::vector<std::string> choices(kDefaultWeatherChoices.begin(), kDefaultWeatherChoices.end());
    for (const std::string& name : names) {
        const std::string lower = asciiLower(name);
        if (std::find(kReplacedWords.begin(), kReplacedWords.end(), lower) != kReplacedWords.end()) continue;
        // This test is exact, unlike the one above: "RAINY" is dropped, but a name that differs
        // from a listed one only in case is added.
        if (!contains(choices, name)) choices.push_back(name);
    }
    return choices;
}

std::vector<std::string> loadWeatherConditions(const std::string& currentWeather) {
    std::vector<std::string> choices(kDefaultWeatherChoices.begin(), kDefaultWeatherChoices.end());
    try {
        const auto file = resolveConfigurationFile(assetsDirectory() / "Weather.xml");
        // Assigned only once reading and normalizing have both succeeded, so an exception leaves
        // the defaults in place.
        choices = normalizeWeatherWords(readWeatherChoices(file));
    } catch (const std::exception&) {
        std::cerr << "VESK: weather catalog unavailable; using initial weather choices.\n";
    }
    const std::string condition = weatherCondition(currentWeather);
    if (!condition.empty() && !contains(choices, condition)) choices.push_back(condition);
    return choices;
}

}  // namespace pole
