// weather-observation.cache from the data folder: the reader gives none or an
// observation that is usable at its own requested position, and writing that
// observation reads back to the same observation.
#include "FuzzSupport.h"
#include "Weather/WeatherCache.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole::weather;
    // 2024-03-01T19:00:00Z, the time of the seeds' observations.
    constexpr Ticks kNow = 17'093'196'000'000'000;
    const auto path = pole::fuzz::writeInput(data, size, kWeatherCacheFileName);
    const auto observation = readWeatherCache(path, kNow);
    if (!observation) return 0;
    FUZZ_CHECK(
        isUsableCachedObservation(*observation, {observation->requestLatitude, observation->requestLongitude}, kNow));
    FUZZ_CHECK(!observation->temperatureF || std::fabs(*observation->temperatureF) <= 200.0);
    const auto copy = pole::fuzz::scratchPath("copy.cache");
    writeWeatherCache(copy, *observation);
    FUZZ_CHECK(readWeatherCache(copy, kNow) == observation);
    return 0;
}
