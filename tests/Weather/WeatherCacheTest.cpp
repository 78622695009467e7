/*
 * Checks the one-line file that keeps the last weather observation between runs. Observations are
 * written and read back, hand-made lines with one thing wrong must read as no observation, and
 * writes that fail must leave the old file and nothing beside it. Reading takes the current time
 * as an argument because an observation that is too old or too far ahead is refused as well.
 */
#include "Weather/WeatherCache.h"
#include "support/FailingWriter.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"
#include "support/WeatherReplies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pole::weather {
namespace {

namespace fs = std::filesystem;
using pole::test::messageOf;
using pole::test::readFile;
using pole::test::TempDir;
using pole::test::writeFile;
using test::kHour;
using test::kMinute;
using test::ticksAt;

// Seven minutes after observation() was made and one second after it was fetched, so the sample is
// fresh when read at this time.
const Ticks kNow = ticksAt(2024, 3, 1, 19);

// The description holds quotes and a backslash so that a round trip also proves the escaping. The
// wind speed has more digits than a short decimal form would keep.
WeatherObservation observation() {
    WeatherObservation o;
    o.stationId = "KLWC";
    o.description = R"(Light "Rain" \ Fog/Mist)";
    o.condition = "Light Rain";
    o.windText = "NW";
    o.stationLatitude = 38.9584;
    o.stationLongitude = -95.2299;
    o.requestLatitude = 38.95;
    o.requestLongitude = -95.25;
    o.observedAt = ticksAt(2024, 3, 1, 18, 53);
    o.fetchedAt = ticksAt(2024, 3, 1, 18, 59, 59);
    o.temperatureF = 41.0;
    o.windSpeedMph = 12.661059413021112;
    return o;
}

// The order of a directory listing is unspecified, so the tests compare this result only where a
// single name is expected.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(WeatherCache, TheLineHoldsEveryFieldAndReadsBack) {
    TempDir dir;
    const fs::path cache = dir / kWeatherCacheFileName;
    WeatherObservation o = observation();
    // This is less than a second, so the written time stays 1709319180 and the value read back
    // equals observation() without the addition.
    o.observedAt += 4'999'999;  // times are kept in whole seconds
    writeWeatherCache(cache, o);

    // Numbers carry 17 significant digits, enough for a double to come back bit for bit: 38.9584
    // is written as 38.958399999999997. The 1 before the temperature and the 1 before the wind
    // speed mark those values as present.
    EXPECT_EQ(
        readFile(cache),
        R"(1 "KLWC" 38.958399999999997 -95.229900000000001 38.950000000000003 -95.25 1709319180 1709319599 1 41 1 )"
        R"(12.661059413021112 "NW" "Light \"Rain\" \\ Fog/Mist" "Light Rain")");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{kWeatherCacheFileName});

    const auto read = readWeatherCache(cache, kNow);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, observation());
}

TEST(WeatherCache, AbsentValuesRoundTrip) {
    TempDir dir;
    const fs::path cache = dir / kWeatherCacheFileName;
    WeatherObservation o = observation();
    o.temperatureF.reset();
    o.windSpeedMph.reset();
    o.stationId = "";
    // A line break inside a text must not end the record, although the cache is a single line.
    o.description = "line\nbreak";
    writeWeatherCache(cache, o);
    EXPECT_EQ(readWeatherCache(cache, kNow), o);

    // A second write replaces the first.
    o.windSpeedMph = 0.0;
    o.windText = "CALM";
    // A wind speed of 0.0 is a measured calm and has to come back as a value, unlike the absent
    // speed written before it.
    writeWeatherCache(cache, o);
    EXPECT_EQ(readWeatherCache(cache, kNow), o);
}

TEST(WeatherCache, UnusableLinesAreIgnored) {
    // The usable line that the cases below vary. Cutting 14 characters off its end removes the
    // last text with its quotes (12), the space before it and the closing quote of the
    // description, so the line stops inside a quoted text.
    const std::string good =
        R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709319180 1709319599 1 41 1 12.5 "NW" "Light Rain" "Light Rain")";
    // A value out of range spoils the line even when its flag says it is absent, as with 250
    // degrees or a wind of 401. Read at 19:00, an observation of 16:00 is too old and one of 19:06
    // is too far ahead. A description alone does not count as something observed.
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"version 2", R"(2 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709319180 1709319599 1 41 1 12.5 "NW" "" "")"},
        {"station latitude 91", R"(1 "KLWC" 91 -95.2299 38.95 -95.25 1709319180 1709319599 1 41 1 12.5 "NW" "" "")"},
        {"requested longitude 181",
         R"(1 "KLWC" 38.9584 -95.2299 38.95 181 1709319180 1709319599 1 41 1 12.5 "NW" "" "")"},
        {"temperature 250", R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709319180 1709319599 1 250 1 12.5 "NW" "" "")"},
        {"temperature 250 marked absent",
         R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709319180 1709319599 0 250 1 12.5 "NW" "" "")"},
        {"wind -1", R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709319180 1709319599 1 41 1 -1 "NW" "" "")"},
        {"wind 401 marked absent",
         R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709319180 1709319599 1 41 0 401 "NW" "" "")"},
        {"observed three hours back",
         R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709308800 1709319599 1 41 1 12.5 "NW" "" "")"},
        {"observed six minutes ahead",
         R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709319960 1709319599 1 41 1 12.5 "NW" "" "")"},
        {"a time beyond the tick range",
         R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 9223372036854775807 1709319599 1 41 1 12.5 "NW" "" "")"},
        {"nothing observed", R"(1 "KLWC" 38.9584 -95.2299 38.95 -95.25 1709319180 1709319599 0 41 0 12.5 "" "Fog" "")"},
        {"not a number", R"(1 "KLWC" north -95.2299 38.95 -95.25 1709319180 1709319599 1 41 1 12.5 "NW" "" "")"},
        {"nan", R"(1 "KLWC" nan -95.2299 38.95 -95.25 1709319180 1709319599 1 41 1 12.5 "NW" "" "")"},
        {"cut short", good.substr(0, good.size() - 14)},
        {"empty", ""},
    };
    TempDir dir;
    const fs::path cache = dir / kWeatherCacheFileName;
    writeFile(cache, good);
    // Without this check every case below could pass for a reason that has nothing to do with its
    // change.
    ASSERT_TRUE(readWeatherCache(cache, kNow)) << "the good line";
    for (const auto& c : cases) {
        writeFile(cache, c.line);
        EXPECT_EQ(readWeatherCache(cache, kNow), std::nullopt) << c.name;
    }
    EXPECT_EQ(readWeatherCache(dir / "missing.cache", kNow), std::nullopt);
    // A FIFO under the name is no cache, and is not waited on.
    pole::test::makeFifo(dir / "pipe.cache");
    {
        // Opening a FIFO for reading normally blocks until a writer opens it. The watchdog is
        // given the pipe to feed, so a reader that waits shows up as fired() and does not hang the
        // test run.
        pole::test::Watchdog watchdog(pole::test::feedFifos({dir / "pipe.cache"}));
        EXPECT_EQ(readWeatherCache(dir / "pipe.cache", kNow), std::nullopt);
        EXPECT_FALSE(watchdog.fired()) << "waited for a writer";
    }
    // Two hours after the observation it is still usable, and a tick later not.
    writeFile(cache, good);
    EXPECT_TRUE(readWeatherCache(cache, ticksAt(2024, 3, 1, 18, 53) + 2 * kHour));
    EXPECT_FALSE(readWeatherCache(cache, ticksAt(2024, 3, 1, 18, 53) + 2 * kHour + 1));
    EXPECT_TRUE(readWeatherCache(cache, ticksAt(2024, 3, 1, 18, 53) - 5 * kMinute));
}

TEST(WeatherCache, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    EXPECT_EQ(messageOf([&] { writeWeatherCache(dir / "missing" / kWeatherCacheFileName, observation()); }),
              "Could not cache NWS observation");

    // A folder standing where the file should go cannot be replaced.
    const fs::path blocked = dir / "blocked";
    fs::create_directories(blocked / kWeatherCacheFileName / "inside");
    // The folder is not empty, so moving a finished file onto its name fails. This reaches the
    // failure at the last step, where a temporary file could be left behind.
    EXPECT_EQ(messageOf([&] { writeWeatherCache(blocked / kWeatherCacheFileName, observation()); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_EQ(filesIn(blocked), std::vector<std::string>{kWeatherCacheFileName});
    EXPECT_TRUE(fs::is_directory(blocked / kWeatherCacheFileName / "inside"));
}

TEST(WeatherCache, AFullOrFailingDiskKeepsTheCachedObservationAndLeavesNoTemporaryFile) {
    TempDir dir;
    const fs::path cache = dir / kWeatherCacheFileName;
    WeatherObservation next = observation();
    next.condition = "Fog";
    // A trial write of the same observation finds out how many writes there are to fail. Its file
    // is removed so that the folder listings below hold the cache alone.
    const pole::test::WriteCount count =
        pole::test::countWrites([&] { writeWeatherCache(dir / "measure.cache", next); });
    fs::remove(dir / "measure.cache");
    for (const pole::test::DiskFailure& failure : pole::test::diskFailures(count)) {
        SCOPED_TRACE(testing::PrintToString(failure));
        // The old observation is written again for each failure, since a failed last flush leaves
        // the new one in place.
        writeWeatherCache(cache, observation());
        const std::string before = readFile(cache);
        {
            // The failing writer lives only in this block, so the checks after it read the folder
            // under normal conditions.
            const auto disk = failure.writer();
            EXPECT_EQ(messageOf([&] { writeWeatherCache(cache, next); }),
                      failure.flush ? "Cannot flush output file." : "Could not cache NWS observation");
        }
        // Only a failed flush of the folder, after the move, leaves the new one.
        EXPECT_EQ(readFile(cache) == before, !failure.lastFlush);
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{kWeatherCacheFileName});
    }
}

}  // namespace
}  // namespace pole::weather
