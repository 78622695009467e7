#include "Devices/GpsStatusDecoder.h"
#include "Devices/NmeaCapture.h"
#include "Devices/NmeaFields.h"

#include "support/GpsText.h"
#include "support/Nmea.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Captures of real receivers (fixtures/nmea, see its README) fed as they were
// recorded, header lines included, in chunks that split sentences anywhere.

namespace pole {
namespace {

using test::unixTime;

constexpr double kUere = 5.0;

// The capture up to and including the line that holds cutAfter (all of it
// when empty), fed in 7-byte chunks with the clock at now.
GpsNmeaStatus replay(const char* file, std::int64_t now, const std::string& cutAfter = {}) {
    std::string bytes = test::readFile(test::testDataPath(std::string("Devices/fixtures/nmea/") + file));
    if (!cutAfter.empty()) {
        const std::size_t at = bytes.find(cutAfter);
        if (at == std::string::npos) throw std::runtime_error("no such line in " + std::string(file));
        bytes.resize(bytes.find('\n', at) + 1);
    }
    GpsStatusDecoder decoder(kUere);
    for (std::size_t i = 0; i < bytes.size(); i += 7) decoder.feed(std::string_view(bytes).substr(i, 7), now);
    return decoder.snapshot(now);
}

TEST(RecordedNmea, Captures) {
    struct Case {
        const char* file;
        std::int64_t now;
        std::string cutAfter;
        std::string fix;
        std::string status;
        std::vector<std::string> satellites;
    };
    const Case cases[] = {
        {"bu353s4.log",
         unixTime(2014, 12, 31, 3, 7, 44),
         "",
         "-37.7847950,175.3149017 2014-12-31T03:07:43Z acc=5.5000 m=3 sats=7 hdop=1.1000 q=1",
         "3D pdop=1.90 hdop=1.10 vdop=1.60 kmh=0.00 course=181.39 alt=60.20 valid=90 invalid=0",
         {"GP:1/29/132/23*", "GP:13/7/305/4", "GP:17/71/207/31*", "GP:2/35/348/-", "GP:20/17/70/18*", "GP:24/12/219/-",
          "GP:26/8/293/24*", "GP:28/59/95/30*", "GP:3/15/91/-", "GP:30/23/11/29*", "GP:6/36/347/26*", "GP:8/38/8/-"}},
        // Differential RMC and a GGA of quality 2 with no satellite count
        // worth the name make one fix; the GSA lists no satellites.
        {"foretrex-201.log",
         unixTime(2010, 8, 26, 20, 0, 17),
         "",
         "55.0739067,10.4256400 2010-08-26T20:00:16Z acc=12.5000 m=3 sats=0 hdop=2.5000 q=2",
         "2D pdop=2.70 hdop=2.50 vdop=1.00 kmh=0.00 course=0.00 alt=-9.10 valid=136 invalid=0",
         {"GP:11/19/274/0", "GP:14/18/127/0", "GP:15/1/13/0", "GP:18/25/53/0", "GP:19/75/249/43", "GP:22/55/78/31",
          "GP:24/83/92/0", "GP:28/17/327/0", "GP:33/23/211/42", "GP:37/26/166/42", "GP:6/43/153/44", "GP:8/4/301/0"}},
        // Demo mode: void RMC and simulated GGA never make a fix, although the
        // GSA claims 3D. The last line is cut off after its '*'.
        {"garmin-geko201.log",
         unixTime(2005, 6, 14, 21, 44, 25),
         "",
         "none",
         "3D pdop=3.60 hdop=2.00 vdop=3.00 kmh=- course=- alt=695.70 valid=212 invalid=1",
         {"GP:1/20/319/41*", "GP:14/48/286/47*", "GP:2/18/92/40*", "GP:25/9/307/36*", "GP:30/67/295/50*",
          "GP:4/9/49/36*", "GP:5/60/46/48*", "GP:6/39/195/46*", "GP:9/40/115/46*"}},
        // Read ten seconds after midnight: the dateless GGA still belongs to
        // the RMC's day. The capture ends inside a GSV series.
        {"gp-320fw-2019-04-06-overflow.log",
         unixTime(2019, 4, 7, 0, 0, 10),
         "",
         "48.1499650,11.5846667 2019-04-06T23:57:43Z acc=7.0000 m=3 sats=4 hdop=1.4000 q=1",
         "3D pdop=2.60 hdop=1.40 vdop=2.20 kmh=0.19 course=0.00 alt=464.40 valid=141 invalid=0",
         {"GP:11/72/261/-", "GP:13/26/209/40*", "GP:14/38/185/-", "GP:20/78/50/40*", "GP:31/27/62/40*",
          "GP:4/17/308/40*", "GP:6/41/277/-", "GP:7/25/308/-"}},
        // The GST of 23:27:21 gives that epoch its accuracy ...
        {"skytraq-fix.log",
         unixTime(2016, 3, 28, 23, 27, 22),
         "$GPGST,232721.000",
         "44.0687298,-121.3141209 2016-03-28T23:27:21Z acc=0.4243 m=2 sats=5 hdop=5.6000 q=2",
         "",
         {}},
        // ... while the empty GST of 23:27:22 leaves HDOP times UERE.
        {"skytraq-fix.log",
         unixTime(2016, 3, 28, 23, 27, 23),
         "",
         "44.0687299,-121.3141208 2016-03-28T23:27:22Z acc=28.0000 m=3 sats=5 hdop=5.6000 q=1",
         "3D pdop=9.40 hdop=5.60 vdop=7.50 kmh=0.00 course=159.20 alt=1132.56 valid=100 invalid=0",
         {}},
    };
    for (const Case& c : cases) {
        const GpsNmeaStatus status = replay(c.file, c.now, c.cutAfter);
        EXPECT_EQ(test::describeReading(status.fix), c.fix) << c.file;
        if (!c.status.empty()) {
            EXPECT_EQ(test::describeStatus(status), c.status) << c.file;
        }
        if (!c.satellites.empty()) {
            EXPECT_EQ(test::describeSatellites(status.satellites), c.satellites) << c.file;
        }
    }
}

// One line of what a snapshot shows: the epoch's time, the fix, the status
// and the satellites.
std::string describeEpoch(const std::string& time, const GpsNmeaStatus& status) {
    std::string line = time + " | " + test::describeReading(status.fix) + " | " + test::describeStatus(status) + " |";
    for (const std::string& satellite : test::describeSatellites(status.satellites)) line += " " + satellite;
    if (status.clockDifferenceSeconds) line += " | clock " + std::to_string(*status.clockDifferenceSeconds);
    return line;
}

TEST(RecordedNmea, EveryEpochOfEveryCapture) {
    // Each capture replayed epoch by epoch with the computer's clock a second
    // after the epoch's time, as a receiver is heard live; the snapshot after
    // each epoch is held against the capture's .epochs file beside it, one
    // line an epoch. ORLANTIC_WRITE_EPOCHS=1 writes those files instead, to be
    // read line by line before they are committed.
    const std::pair<const char*, std::int64_t> captures[] = {
        // The date of each capture, near which its times without one lie.
        {"bu353s4.log", unixTime(2014, 12, 31, 3, 7, 44)},
        {"foretrex-201.log", unixTime(2010, 8, 26, 20, 0, 17)},
        {"garmin-geko201.log", unixTime(2005, 6, 14, 21, 44, 25)},
        {"gp-320fw-2019-04-06-overflow.log", unixTime(2019, 4, 6, 23, 58, 0)},
        {"skytraq-fix.log", unixTime(2016, 3, 28, 23, 27, 22)},
    };
    const bool write = std::getenv("ORLANTIC_WRITE_EPOCHS") != nullptr;
    for (const auto& [file, near] : captures) {
        SCOPED_TRACE(file);
        const std::filesystem::path path = test::testDataPath(std::string("Devices/fixtures/nmea/") + file);
        const std::vector<NmeaEpoch> epochs = splitNmeaEpochs(test::readFile(path));
        std::filesystem::path expectedPath = path;
        expectedPath.replace_extension(".epochs");
        std::vector<std::string> lines;
        GpsStatusDecoder decoder(kUere);
        std::int64_t now = near;
        for (const NmeaEpoch& epoch : epochs) {
            if (const std::optional<std::int64_t> time = readNmeaTime(epoch.timeField, {}, near)) now = *time + 1;
            for (std::size_t i = 0; i < epoch.bytes.size(); i += 7) {
                decoder.feed(std::string_view(epoch.bytes).substr(i, 7), now);
            }
            const GpsNmeaStatus status = decoder.snapshot(now);
            lines.push_back(describeEpoch(epoch.timeField, status));
            // A fix shown is the epoch's own.
            if (status.fix) {
                EXPECT_EQ(status.fix->utcTime.substr(11, 8), formatNmeaUtc(now - 1).substr(11, 8)) << lines.back();
            }
        }
        if (write) {
            std::ofstream(expectedPath) << fmt::format("{}\n", fmt::join(lines, "\n"));
            continue;
        }
        std::istringstream expected(test::readFile(expectedPath));
        std::size_t index = 0;
        for (std::string line; std::getline(expected, line); ++index) {
            ASSERT_LT(index, lines.size()) << "more epochs expected than replayed";
            EXPECT_EQ(lines[index], line) << "epoch " << index + 1;
        }
        EXPECT_EQ(index, lines.size());
    }
}

TEST(RecordedNmea, StaleCapturesMakeNoFix) {
    // The same capture read twelve hours later: every time stamp is too old.
    const GpsNmeaStatus status = replay("bu353s4.log", unixTime(2014, 12, 31, 15, 7, 44));
    EXPECT_EQ(test::describeReading(status.fix), "none");
    EXPECT_EQ(status.validSentences, 90u);
}

}  // namespace
}  // namespace pole
