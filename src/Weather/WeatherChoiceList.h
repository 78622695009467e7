#pragma once

#include <string>
#include <vector>

namespace pole {

// The weather choices of the header form from a catalogue's names: the 18
// defaults, then each name the defaults lack, in order, without exact repeats
// and without the old compound words ("Rainy", "Partly Cloudy", ...) that the
// defaults replace.
std::vector<std::string> normalizeWeatherWords(const std::vector<std::string>& names);

// The choices offered for a record: Weather.xml of the assets folder (the
// active configuration set's copy when it holds one), or the defaults when it
// cannot be read, followed by the record's own condition when the list lacks it.
std::vector<std::string> loadWeatherConditions(const std::string& currentWeather);

}  // namespace pole
