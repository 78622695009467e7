#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace pole {

// The weather choices the header form offers when Weather.xml cannot be read.
inline constexpr std::array<const char*, 18> kDefaultWeatherChoices{
    "Sunny",      "Clear", "Cloudy",     "Overcast", "Haze",  "Smoke", "Fog",        "Mist", "Drizzle",
    "Light Rain", "Rain",  "Light Snow", "Snow",     "Sleet", "Hail",  "Wintry Mix", "Dust", "Windy"};

// Reads a Weather.xml: the choices in document order. Failures are
// std::runtime_error with the sentence for the user.
std::vector<std::string> readWeatherChoices(const std::filesystem::path& path);

}  // namespace pole
