#include "Devices/GpsStatusDecoder.h"

#include "support/GpsText.h"
#include "support/Nmea.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pole {
namespace {

using test::nmeaSentence;
using test::unixTime;

const std::int64_t kNoon = unixTime(2024, 5, 14, 12, 0, 0);

void feed(GpsStatusDecoder& decoder, const std::vector<std::string>& bodies, std::int64_t now = kNoon) {
    for (const std::string& body : bodies) decoder.feed(nmeaSentence(body), now);
}

std::vector<std::string> satellites(const GpsNmeaStatus& status) { return test::describeSatellites(status.satellites); }

TEST(GpsStatusDecoder, CountsGoodAndBadLines) {
    GpsStatusDecoder decoder(3.0);
    decoder.feed("$GPGGA,120000,4807.038,N,01131.000,E,0,08,0.9,545.4,M,,M,,*00\r\n", kNoon);
    GpsNmeaStatus status = decoder.snapshot(kNoon);
    EXPECT_EQ(status.invalidSentences, 1u);
    EXPECT_EQ(status.validSentences, 0u);
    EXPECT_EQ(status.fixText, "Unavailable");  // the bad GGA changed nothing

    decoder.feed(nmeaSentence("GPTXT,01,01,02,ANTENNA OK") + "$GPGGA,1,2" + "\x01" + "$GP", kNoon);
    status = decoder.snapshot(kNoon);
    EXPECT_EQ(status.validSentences, 1u);
    EXPECT_EQ(status.invalidSentences, 1u);  // dropped partial lines are not counted
    EXPECT_EQ(status.fixText, "Unavailable");
    EXPECT_TRUE(status.satellites.empty());
    EXPECT_FALSE(status.fix);
}

TEST(GpsStatusDecoder, SatelliteSeries) {
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        std::vector<std::string> satellites;
    };
    const Case cases[] = {
        {"a series of three",
         {"GPGSV,3,1,09,02,45,120,41,05,60,040,44,12,30,300,38,15,12,200,30",
          "GPGSV,3,2,09,18,70,010,46,24,25,090,35,29,55,250,43,31,05,330,", "GPGSV,3,3,09,33,40,180,"},
         {"GP:12/30/300/38", "GP:15/12/200/30", "GP:18/70/10/46", "GP:2/45/120/41", "GP:24/25/90/35", "GP:29/55/250/43",
          "GP:31/5/330/-", "GP:33/40/180/-", "GP:5/60/40/44"}},
        {"message 1 clears the series",
         {"GPGSV,2,1,05,02,45,120,41,05,60,040,44,12,30,300,38,15,12,200,30", "GPGSV,2,2,05,18,70,010,46",
          "GPGSV,2,1,04,02,46,121,40,05,60,040,44,12,30,300,38,15,12,200,30"},
         {"GP:12/30/300/38", "GP:15/12/200/30", "GP:2/46/121/40", "GP:5/60/40/44"}},
        {"talkers are kept apart",
         {"GPGSV,1,1,01,05,60,040,44", "GLGSV,1,1,01,05,20,100,30"},
         {"GL:5/20/100/30", "GP:5/60/40/44"}},
        {"out-of-range values are left empty", {"GPGSV,1,1,02,007,91,360,100,1000,10,10,10"}, {"GP:7/-/-/-"}},
        {"a block without its signal field is left out", {"GPGSV,1,1,02,05,60,040,44,06,30,100"}, {"GP:5/60/40/44"}},
        {"number above total", {"GPGSV,2,3,01,05,60,040,44"}, {}},
        {"total above 32", {"GPGSV,33,1,01,05,60,040,44"}, {}},
        {"the strongest signal of a satellite wins",
         {"GPGSV,1,1,01,05,60,040,30,1", "GPGSV,1,1,01,05,61,041,42,7"},
         {"GP:5/61/41/42"}},
        {"on equal signals the first series stays",
         {"GPGSV,1,1,01,05,61,041,42,7", "GPGSV,1,1,01,05,60,040,42,1"},
         {"GP:5/60/40/42"}},
        {"an absent signal loses to any",
         {"GPGSV,1,1,01,05,60,040,,1", "GPGSV,1,1,01,05,61,041,00,7"},
         {"GP:5/61/41/0"}},
    };
    for (const Case& c : cases) {
        GpsStatusDecoder decoder(3.0);
        feed(decoder, c.bodies);
        EXPECT_EQ(satellites(decoder.snapshot(kNoon)), c.satellites) << c.what;
    }
}

TEST(GpsStatusDecoder, UsedFlagsComeFromGsaOfTheTalkerItsSystemOrTheCombinedTalker) {
    const std::string gpGsv = "GPGSV,1,1,03,05,60,040,44,12,30,300,38,15,12,200,30";
    const std::string glGsv = "GLGSV,1,1,02,65,40,100,35,66,20,200,25";
    const std::string gbGsv = "GBGSV,1,1,02,05,50,010,40,07,35,250,33";
    const std::string gaGsv = "GAGSV,1,1,01,05,45,075,39";
    const std::string gga = "GNGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        std::vector<std::string> satellites;
    };
    const Case cases[] = {
        {"GPGSA marks GP satellites",
         {gpGsv, glGsv, "GPGSA,A,3,05,12,,,,,,,,,,,2.0,1.2,1.6"},
         {"GL:65/40/100/35", "GL:66/20/200/25", "GP:12/30/300/38*", "GP:15/12/200/30", "GP:5/60/40/44*"}},
        {"GNGSA with the system identifier marks that system's satellites alone",
         {gpGsv, glGsv, gbGsv, "GNGSA,A,3,05,12,,,,,,,,,,,2.0,1.2,1.6,1", "GNGSA,A,3,65,,,,,,,,,,,,2.0,1.2,1.6,2",
          "GNGSA,A,3,07,,,,,,,,,,,,2.0,1.2,1.6,4"},
         {"GB:5/50/10/40", "GB:7/35/250/33*", "GL:65/40/100/35*", "GL:66/20/200/25", "GP:12/30/300/38*",
          "GP:15/12/200/30", "GP:5/60/40/44*"}},
        {"GNGSA without a system identifier marks its numbers in every constellation",
         {gpGsv, glGsv, gaGsv, "GNGSA,A,3,05,12,65,,,,,,,,,,2.0,1.2,1.6"},
         {"GA:5/45/75/39*", "GL:65/40/100/35*", "GL:66/20/200/25", "GP:12/30/300/38*", "GP:15/12/200/30",
          "GP:5/60/40/44*"}},
        {"two GNGSA of one epoch without identifiers add up",
         {gga, gpGsv, glGsv, "GNGSA,A,3,05,12,,,,,,,,,,,2.0,1.2,1.6", "GNGSA,A,3,65,66,,,,,,,,,,,2.0,1.2,1.6"},
         {"GL:65/40/100/35*", "GL:66/20/200/25*", "GP:12/30/300/38*", "GP:15/12/200/30", "GP:5/60/40/44*"}},
        {"the next epoch's GNGSA starts afresh",
         {gpGsv, glGsv, "GNGSA,A,3,05,12,,,,,,,,,,,2.0,1.2,1.6", "GNGSA,A,3,65,66,,,,,,,,,,,2.0,1.2,1.6", gga,
          "GNGSA,A,3,15,,,,,,,,,,,,2.0,1.2,1.6"},
         {"GL:65/40/100/35", "GL:66/20/200/25", "GP:12/30/300/38", "GP:15/12/200/30*", "GP:5/60/40/44"}},
        {"GPGSA marks no GL satellite, GLGSA no GP one",
         {gpGsv, glGsv, "GPGSA,A,3,65,,,,,,,,,,,,2.0,1.2,1.6", "GLGSA,A,3,05,,,,,,,,,,,,2.0,1.2,1.6"},
         {"GL:65/40/100/35", "GL:66/20/200/25", "GP:12/30/300/38", "GP:15/12/200/30", "GP:5/60/40/44"}},
        {"a GSA with a system identifier",
         {glGsv, "GLGSA,A,3,66,,,,,,,,,,,,2.0,1.2,1.6,2"},
         {"GL:65/40/100/35", "GL:66/20/200/25*"}},
        {"a GSA of a new epoch replaces the set",
         {gpGsv, "GPGSA,A,3,05,12,,,,,,,,,,,2.0,1.2,1.6", gga, "GPGSA,A,3,15,,,,,,,,,,,,2.0,1.2,1.6"},
         {"GP:12/30/300/38", "GP:15/12/200/30*", "GP:5/60/40/44"}},
        {"satellite numbers are compared without leading zeros",
         {gpGsv, "GPGSA,A,3,005,0012,,,,,,,,,,,2.0,1.2,1.6"},
         {"GP:12/30/300/38*", "GP:15/12/200/30", "GP:5/60/40/44*"}},
    };
    for (const Case& c : cases) {
        GpsStatusDecoder decoder(3.0);
        feed(decoder, c.bodies);
        EXPECT_EQ(satellites(decoder.snapshot(kNoon)), c.satellites) << c.what;
    }
}

TEST(GpsStatusDecoder, SatellitesAndSetsAgeOutAfterFifteenSeconds) {
    GpsStatusDecoder decoder(3.0);
    feed(decoder, {"GPGSV,1,1,01,05,60,040,44"}, kNoon);
    feed(decoder, {"GPGSA,A,3,05,,,,,,,,,,,,2.0,1.2,1.6"}, kNoon + 5);
    EXPECT_EQ(satellites(decoder.snapshot(kNoon + 15)), (std::vector<std::string>{"GP:5/60/40/44*"}));
    EXPECT_EQ(satellites(decoder.snapshot(kNoon + 16)), (std::vector<std::string>{}));
    feed(decoder, {"GPGSV,1,1,01,05,60,040,44"}, kNoon + 16);
    EXPECT_EQ(satellites(decoder.snapshot(kNoon + 20)), (std::vector<std::string>{"GP:5/60/40/44*"}));
    EXPECT_EQ(satellites(decoder.snapshot(kNoon + 21)), (std::vector<std::string>{"GP:5/60/40/44"}));
}

TEST(GpsStatusDecoder, FixTextDopsSpeedCourseAndAltitude) {
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        std::string expected;
    };
    const std::string gga1 = "GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    const std::string gga0 = "GPGGA,120000,,,,,0,00,,,M,,M,,";
    const Case cases[] = {
        {"nothing yet", {}, "Unavailable pdop=- hdop=- vdop=- kmh=- course=- alt=- valid=0 invalid=0"},
        {"GGA with a fix", {gga1}, "Fix available pdop=- hdop=0.90 vdop=- kmh=- course=- alt=545.40 valid=1 invalid=0"},
        {"GGA only: no fix, then a fix again",
         {gga1, gga0, gga1},
         "Fix available pdop=- hdop=0.90 vdop=- kmh=- course=- alt=545.40 valid=3 invalid=0"},
        {"GGA only, beginning without a fix",
         {gga0, gga1},
         "Fix available pdop=- hdop=0.90 vdop=- kmh=- course=- alt=545.40 valid=2 invalid=0"},
        {"GGA only: no fix while quality 0 lasts",
         {gga1, gga0},
         "No fix pdop=- hdop=- vdop=- kmh=- course=- alt=- valid=2 invalid=0"},
        {"a GSA's no fix stays beside a GGA's fix of its epoch",
         {"GPGSA,A,1,,,,,,,,,,,,,,,", gga1},
         "No fix pdop=- hdop=0.90 vdop=- kmh=- course=- alt=545.40 valid=2 invalid=0"},
        // The newest epoch decides: a GSA's no fix belongs to the epoch of the
        // position sentences heard with it.
        {"a GSA's no fix gives way to the fix of the next epoch",
         {"GPRMC,115959,V,,,,,,,140524,,,N", "GPGGA,115959,,,,,0,00,,,M,,M,,", "GPGSA,A,1,,,,,,,,,,,,,,,",
          "GPRMC,120000,A,4807.038,N,01131.000,E,10.0,87.5,140524,,,A", gga1},
         "Fix available pdop=- hdop=0.90 vdop=- kmh=18.52 course=87.50 alt=545.40 valid=5 invalid=0"},
        {"a GSA's no fix after the epoch's GGA holds against its RMC",
         {gga1, "GPGSA,A,1,,,,,,,,,,,,,,,", "GPRMC,120000.00,A,4807.038,N,01131.000,E,10.0,87.5,140524,,,A"},
         "No fix pdop=- hdop=- vdop=- kmh=18.52 course=87.50 alt=545.40 valid=3 invalid=0"},
        {"and gives way to the GGA of the next",
         {gga1, "GPGSA,A,1,,,,,,,,,,,,,,,", "GPGGA,120001,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"},
         "Fix available pdop=- hdop=0.90 vdop=- kmh=- course=- alt=545.40 valid=3 invalid=0"},
        {"GSA 3D, lost, then GGA",
         {"GPGSA,A,3,05,,,,,,,,,,,,2.1,1.2,1.7", gga0, gga1},
         "Fix available pdop=2.10 hdop=0.90 vdop=1.70 kmh=- course=- alt=545.40 valid=3 invalid=0"},
        {"after the fix is lost a GSA's DOPs of 0 are no values",
         {gga1, "GPGSA,A,1,,,,,,,,,,,,00.0,00.0,00.0", "GPGGA,120001,,,,,0,00,00.0,,M,,M,,"},
         "No fix pdop=- hdop=- vdop=- kmh=- course=- alt=- valid=3 invalid=0"},
        {"GSA 3D",
         {"GPGSA,A,3,05,,,,,,,,,,,,2.1,1.2,1.7"},
         "3D pdop=2.10 hdop=1.20 vdop=1.70 kmh=- course=- alt=- valid=1 invalid=0"},
        {"GSA 2D then GGA",
         {"GPGSA,A,2,05,,,,,,,,,,,,2.1,1.2,1.7", gga1},
         "2D pdop=2.10 hdop=0.90 vdop=1.70 kmh=- course=- alt=545.40 valid=2 invalid=0"},
        {"GSA without a fix",
         {"GPGSA,A,1,,,,,,,,,,,,,,,"},
         "No fix pdop=- hdop=- vdop=- kmh=- course=- alt=- valid=1 invalid=0"},
        {"GSA with DOPs out of range",
         {"GPGSA,A,3,05,,,,,,,,,,,,1000,-1,x"},
         "3D pdop=- hdop=- vdop=- kmh=- course=- alt=- valid=1 invalid=0"},
        {"RMC valid",
         {"GPRMC,120000,A,4807.038,N,01131.000,E,10.0,87.5,140524,,,A"},
         "Fix available pdop=- hdop=- vdop=- kmh=18.52 course=87.50 alt=- valid=1 invalid=0"},
        {"RMC void",
         {"GPRMC,120000,A,4807.038,N,01131.000,E,10.0,87.5,140524,,,A", "GPRMC,120001,V,,,,,,,140524,,,N"},
         "No fix pdop=- hdop=- vdop=- kmh=- course=- alt=- valid=2 invalid=0"},
        {"RMC void, then valid again",
         {"GPRMC,120001,V,,,,,,,140524,,,N", "GPRMC,120002,A,4807.038,N,01131.000,E,10.0,87.5,140524,,,A"},
         "Fix available pdop=- hdop=- vdop=- kmh=18.52 course=87.50 alt=- valid=2 invalid=0"},
        {"RMC with course out of range",
         {"GPRMC,120000,A,4807.038,N,01131.000,E,10.0,361,140524,,,A"},
         "Fix available pdop=- hdop=- vdop=- kmh=18.52 course=- alt=- valid=1 invalid=0"},
        {"altitude in feet",
         {"GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,1789.0,F,46.9,M,,"},
         "Fix available pdop=- hdop=0.90 vdop=- kmh=- course=- alt=- valid=1 invalid=0"},
        {"GGA of ten fields changes nothing",
         {"GPGGA,120000,4807.038,N,01131.000,E,0,08,0.9,545.4"},
         "Unavailable pdop=- hdop=- vdop=- kmh=- course=- alt=- valid=1 invalid=0"},
    };
    for (const Case& c : cases) {
        GpsStatusDecoder decoder(3.0);
        feed(decoder, c.bodies);
        EXPECT_EQ(test::describeStatus(decoder.snapshot(kNoon)), c.expected) << c.what;
    }
}

TEST(GpsStatusDecoder, TheSnapshotCarriesTheCurrentFix) {
    GpsStatusDecoder decoder(3.0);
    feed(decoder, {"GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"});
    const auto fix = decoder.snapshot(kNoon + 4).fix;
    ASSERT_TRUE(fix);
    EXPECT_NEAR(fix->latitude, 48.1173, 1e-9);
    EXPECT_EQ(fix->accuracyMethod, 3);
    EXPECT_FALSE(decoder.snapshot(kNoon + 5).fix);
}

TEST(GpsStatusDecoder, TheClockDifferenceIsToldWhereItRefusesTheFix) {
    // The window a fix may be taken in: up to 10 s behind the clock and up
    // to 2 s ahead of it.
    const std::pair<std::int64_t, std::optional<std::int64_t>> cases[] = {
        {kNoon + 10, std::nullopt}, {kNoon + 11, 11}, {kNoon - 2, std::nullopt}, {kNoon - 3, -3}, {kNoon + 400, 400}};
    for (const auto& [now, difference] : cases) {
        GpsStatusDecoder decoder(3.0);
        feed(decoder, {"GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"}, now);
        EXPECT_EQ(decoder.snapshot(now).clockDifferenceSeconds, difference) << now - kNoon;
    }
}

std::string talkerName(int index) { return {static_cast<char>('A' + index / 26), static_cast<char>('A' + index % 26)}; }

TEST(GpsStatusDecoder, CapsBoundWhatAReceiverCanFill) {
    // At most 64 series: 100 talkers of one satellite each show 64.
    GpsStatusDecoder series(3.0);
    for (int t = 0; t < 100; ++t) feed(series, {talkerName(t) + "GSV,1,1,01,5,10,10,10"});
    const auto manyTalkers = series.snapshot(kNoon);
    ASSERT_EQ(manyTalkers.satellites.size(), 64u);
    EXPECT_EQ(manyTalkers.satellites.back().talker, talkerName(63));

    // At most 128 satellites in a snapshot: 40 talkers of four satellites
    // offer 160; the first 32 talkers remain.
    GpsStatusDecoder decoder(3.0);
    for (int t = 0; t < 40; ++t) {
        feed(decoder, {talkerName(t) + "GSV,1,1,04,1,10,10,10,2,10,10,10,3,10,10,10,4,10,10,10"});
    }
    const auto snapshot = decoder.snapshot(kNoon);
    ASSERT_EQ(snapshot.satellites.size(), 128u);
    EXPECT_EQ(snapshot.satellites.back().talker, talkerName(31));

    // A group holds at most 128 satellites: eight series of 32 messages of
    // four satellites offer 1024 numbers, 896 of them beyond the cap.
    GpsStatusDecoder one(3.0);
    for (int message = 1; message <= 32; ++message) {
        std::string body = fmt::format("GPGSV,32,{},128", message);
        for (int k = 0; k < 4; ++k) body += fmt::format(",{},10,10,10", (message - 1) * 4 + k + 1);
        feed(one, {body});
    }
    for (int message = 2; message <= 32; ++message) {
        std::string body = fmt::format("GPGSV,32,{},128", message);
        for (int k = 0; k < 4; ++k) body += fmt::format(",{},10,10,10", 500 + (message - 1) * 4 + k);
        feed(one, {body});
    }
    const auto single = one.snapshot(kNoon);
    EXPECT_EQ(single.satellites.size(), 128u);
    for (const GpsSatellite& s : single.satellites) EXPECT_LT(std::stoi(s.prn), 129) << s.prn;

    // At most 32 GSA sets: the 33rd key changes neither the sets nor the DOPs.
    GpsStatusDecoder active(3.0);
    feed(active, {"GPGSV,1,1,01,05,60,040,44"});
    for (int system = 1; system <= 32; ++system) {
        feed(active, {fmt::format("GNGSA,A,3,,,,,,,,,,,,,2.0,1.0,1.5,{}", system)});
    }
    feed(active, {"GPGSA,A,3,05,,,,,,,,,,,,9.0,9.0,9.0"});
    const auto capped = active.snapshot(kNoon);
    EXPECT_EQ(satellites(capped), (std::vector<std::string>{"GP:5/60/40/44"}));
    EXPECT_EQ(capped.fixText, "3D");
    EXPECT_EQ(capped.pdop, 2.0);
}

}  // namespace
}  // namespace pole
