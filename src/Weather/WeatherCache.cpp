/*
 * Keeps one observation on disk as a single line of text. cacheLine writes the fields in a fixed
 * order and readWeatherCache extracts them in the same order, both in the classic locale, so the
 * two must change together, and kFormatVersion with them. Reading returns nothing when the text
 * does not parse or a value fails its check. Writing fills a temporary sibling first and replaces
 * the cache only after that succeeded.
 */
#include "Weather/WeatherCache.h"

#include "Core/Files.h"

#include <fcntl.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace pole::weather {

namespace {

constexpr int kFormatVersion = 1;
constexpr std::size_t kCacheFileLimit = 65'536;

// These are the limits convertNwsUnits applies, so a value it let through is accepted again on
// reading.
bool isPlausibleTemperature(double value) { return std::isfinite(value) && std::fabs(value) <= 200.0; }
bool isPlausibleWindSpeed(double value) { return std::isfinite(value) && value >= 0.0 && value <= 400.0; }

// Seconds to ticks; none when the product would not fit.
std::optional<Ticks> ticksFromSeconds(long long seconds) {
    Ticks ticks = 0;
    if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks)) return std::nullopt;
    return ticks;
}

std::string cacheLine(const WeatherObservation& o) {
    std::ostringstream line;
    // Another global locale could write a decimal comma or group digits, which the reader would
    // not understand.
    line.imbue(std::locale::classic());
    // Seventeen significant digits are enough to restore a double exactly.
    line << std::setprecision(17);
    // Quoting keeps blanks, quotes and empty texts within one field. An optional value takes two
    // fields, a flag and a number: 41.5 is "1 41.5", none is "0 0". Times are cut to whole
    // seconds.
    line << kFormatVersion << ' ' << std::quoted(o.stationId) << ' ' << o.stationLatitude << ' ' << o.stationLongitude
         << ' ' << o.requestLatitude << ' ' << o.requestLongitude << ' ' << o.observedAt / kTicksPerSecond << ' '
         << o.fetchedAt / kTicksPerSecond << ' ' << (o.temperatureF ? 1 : 0) << ' ' << o.temperatureF.value_or(0.0)
         << ' ' << (o.windSpeedMph ? 1 : 0) << ' ' << o.windSpeedMph.value_or(0.0) << ' ' << std::quoted(o.windText)
         << ' ' << std::quoted(o.description) << ' ' << std::quoted(o.condition);
    return line.str();
}

}  // namespace

std::optional<WeatherObservation> readWeatherCache(const std::filesystem::path& path, Ticks now) {
    // Read like every file of the data folder: a FIFO under the name would
    // hold the reader up for good. The line is far shorter than the bound.
    const FileDescriptor descriptor = openRegularFile(path);
    if (!descriptor.valid()) return std::nullopt;
    const std::optional<FileBytes> bytes = readOpenFile(descriptor.get(), kCacheFileLimit);
    if (!bytes || bytes->tooLarge) return std::nullopt;
    std::istringstream file(bytes->bytes);
    file.imbue(std::locale::classic());

    int version = 0;
    WeatherObservation o;
    long long observedSeconds = 0;
    long long fetchedSeconds = 0;
    int hasTemperature = 0;
    double temperature = 0.0;
    int hasWind = 0;
    double wind = 0.0;
    file >> version >> std::quoted(o.stationId) >> o.stationLatitude >> o.stationLongitude >> o.requestLatitude >>
        o.requestLongitude >> observedSeconds >> fetchedSeconds >> hasTemperature >> temperature >> hasWind >> wind >>
        std::quoted(o.windText) >> std::quoted(o.description) >> std::quoted(o.condition);
    // After one failed extraction the later ones do nothing, so this single test covers the whole
    // line.
    if (!file || version != kFormatVersion) return std::nullopt;
    if (!isValidCoordinate({o.stationLatitude, o.stationLongitude}) ||
        !isValidCoordinate({o.requestLatitude, o.requestLongitude})) {
        return std::nullopt;
    }
    // Checked even when the flags say the values are absent; the 0 written in that case passes.
    if (!isPlausibleTemperature(temperature) || !isPlausibleWindSpeed(wind)) return std::nullopt;
    // A time the tick count cannot hold is as unreadable as a missing one.
    const std::optional<Ticks> observedAt = ticksFromSeconds(observedSeconds);
    const std::optional<Ticks> fetchedAt = ticksFromSeconds(fetchedSeconds);
    if (!observedAt || !fetchedAt) return std::nullopt;
    o.observedAt = *observedAt;
    o.fetchedAt = *fetchedAt;
    if (hasTemperature != 0) o.temperatureF = temperature;
    if (hasWind != 0) o.windSpeedMph = wind;
    // The caller passes no position, so the observation is judged against the request position
    // stored with it.
    if (!isUsableCachedObservation(o, {o.requestLatitude, o.requestLongitude}, now)) return std::nullopt;
    return o;
}

void writeWeatherCache(const std::filesystem::path& path, const WeatherObservation& observation) {
    const std::filesystem::path temp = makeTempSibling(path);
    try {
        {
            const std::string line = cacheLine(observation);
            FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            // Closing is part of the test because a write error may surface only then.
            if (!file.valid() || !writeAll(file.get(), temp, line.data(), line.size()) || !file.close()) {
                throw std::runtime_error("Could not cache NWS observation");
            }
        }
        // Flushed before the replacement, so that the cache name is not given to data still
        // waiting to be written.
        flushFile(temp);
        replaceFile(temp, path);
    } catch (...) {
        // Removes the partial file, then passes the same exception on to the caller.
        removeWithSidecars(temp);
        throw;
    }
    removeWithSidecars(temp);
}

}  // namespace pole::weather
