/*
 * Checks the list of weather conditions offered for choice: the built-in defaults come first and
 * other names follow. Names reach it from a catalogue or from the weather text of the current
 * record.
 */
#include "Configuration/WeatherChoices.h"
#include "Weather/WeatherChoiceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pole {
namespace {

std::vector<std::string> defaultsAnd(std::vector<std::string> extra) {
    std::vector<std::string> list(kDefaultWeatherChoices.begin(), kDefaultWeatherChoices.end());
    list.insert(list.end(), extra.begin(), extra.end());
    return list;
}

TEST(WeatherChoiceList, CatalogueNamesFollowTheDefaults) {
    // Sunny and Rainy add nothing to the defaults. A repeated Tornado is taken once, but tornado
    // differs in case and stays as an entry of its own.
    EXPECT_EQ(normalizeWeatherWords({"Sunny", "Tornado", "Rainy", "tornado", "Tornado"}),
              defaultsAnd({"Tornado", "tornado"}));
    EXPECT_EQ(normalizeWeatherWords({"PARTLY CLOUDY", "Blowing Snow", "Thunderstorm", "Heavy Rain "}),
              defaultsAnd({"Heavy Rain "}));
    EXPECT_EQ(normalizeWeatherWords({}), defaultsAnd({}));
}

TEST(WeatherChoiceList, TheRecordsOwnConditionIsOffered) {
    // The delivered catalogue holds the defaults, so the lists are the same with or without it.
    EXPECT_EQ(loadWeatherConditions("Hail Storm 5mph-N 40F"), defaultsAnd({"Hail Storm"}));
    EXPECT_EQ(loadWeatherConditions("Rain 5mph-N 40F"), defaultsAnd({}));
    EXPECT_EQ(loadWeatherConditions(""), defaultsAnd({}));
}

}  // namespace
}  // namespace pole
