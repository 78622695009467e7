#pragma once

#include "Weather/WeatherObservation.h"

#include <filesystem>
#include <optional>

namespace pole::weather {

// The file name of the last observation, kept in the data folder.
inline constexpr const char* kWeatherCacheFileName = "weather-observation.cache";

// The cached observation when the file holds a readable, plausible line of
// format 1 that is still usable at its own requested position now; none
// otherwise (also when the file is missing).
std::optional<WeatherObservation> readWeatherCache(const std::filesystem::path& path, Ticks now);

// Replaces the cache file with one line for the observation: a flushed
// temporary sibling is moved over it, so the file is always either the old
// or the complete new one. Throws "Could not cache NWS observation" when the
// line cannot be written and "Cannot save output. Close any viewer using the
// file and check folder permissions." when the move fails.
void writeWeatherCache(const std::filesystem::path& path, const WeatherObservation& observation);

}  // namespace pole::weather
