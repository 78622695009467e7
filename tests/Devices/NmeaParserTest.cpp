#include "Devices/NmeaParser.h"

#include "support/GpsText.h"
#include "support/Nmea.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pole {
namespace {

using test::nmeaSentence;
using test::unixTime;

const std::int64_t kNoon = unixTime(2024, 5, 14, 12, 0, 0);
constexpr double kUere = 3.0;

// Every member of a reading in one line; "none" for no fix.
std::string describe(const std::optional<GpsReading>& r) {
    if (!r) return "none";
    return fmt::format("{} src={} port='{}' reserved={} ls={}", test::describeReading(r), r->positionSource,
                       r->receiverPort, r->reserved, r->locationServiceValue ? "set" : "-");
}

// The reading at the usual test position (48.1173 N, 11.5166667 E) at noon.
std::string expected(const char* members, const char* position = "48.1173000,11.5166667") {
    return fmt::format("{} 2024-05-14T12:00:00Z {} src=1 port='' reserved=0 ls=-", position, members);
}

std::optional<GpsReading> run(const std::vector<std::string>& bodies, std::int64_t now = kNoon, double uere = kUere) {
    NmeaParser parser(uere);
    for (const std::string& body : bodies) parser.feed(nmeaSentence(body), now);
    return parser.latestFix(now);
}

const std::string kGga = "GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
const std::string kRmc = "GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,140524,,,A";

std::string gga(const std::string& time, const std::string& quality = "1", const std::string& hdop = "0.9") {
    return "GPGGA," + time + ",4807.038,N,01131.000,E," + quality + ",08," + hdop + ",545.4,M,46.9,M,,";
}

std::string gst(const std::string& time, const std::string& latSigma, const std::string& lonSigma) {
    return "GPGST," + time + ",1.0,2.0,1.0,45.0," + latSigma + "," + lonSigma + ",2.0";
}

std::string gsa(const std::string& fixType, const std::string& hdop) {
    return "GNGSA,A," + fixType + ",02,05,12,15,,,,,,,,,2.0," + hdop + ",1.6";
}

std::string pubx(const std::string& status, const std::string& accuracy) {
    return "PUBX,00,120000.00,4807.038,N,01131.000,E,545.4," + status + "," + accuracy +
           ",3.0,0.1,87.0,0.0,,0.9,1.2,0.8,8,0,0";
}

TEST(NmeaParser, RecognisesSentencesOfAnyTalker) {
    struct Case {
        std::string line;
        bool saw;
    };
    const Case cases[] = {
        {nmeaSentence("GPTXT,01,01,02,ANTENNA OK"), true},
        {nmeaSentence("GLGSV,1,1,00"), true},
        {nmeaSentence("BDXYZ"), true},
        {nmeaSentence(pubx("G3", "2.5")), true},
        {nmeaSentence("PUBX,03,1,2,3,4,5,6,7,8,9"), false},
        {nmeaSentence("PUBX,00,1,2,3,4,5,6,7,8"), false},  // ten fields
        {nmeaSentence("GPGGAX,1"), false},
        {nmeaSentence("GPGG"), false},
        {"$GPTXT,01*00\r\n", false},
    };
    for (const Case& c : cases) {
        NmeaParser parser(kUere);
        parser.feed(c.line, kNoon);
        EXPECT_EQ(parser.sawSentence(), c.saw) << c.line;
    }
}

TEST(NmeaParser, PositionSentences) {
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        std::string reading;
    };
    const Case cases[] = {
        {"GGA", {kGga}, expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1")},
        {"GGA from another talker", {"GN" + kGga.substr(2)}, expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1")},
        {"GGA quality 5", {gga("120000", "5")}, expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=5")},
        {"GGA quality 0", {gga("120000", "0")}, "none"},
        {"GGA estimated", {gga("120000", "6")}, "none"},
        {"GGA manual", {gga("120000", "7")}, "none"},
        {"GGA simulated", {gga("120000", "8")}, "none"},
        {"GGA without quality", {gga("120000", "")}, "none"},
        {"GGA without HDOP and satellites",
         {"GPGGA,120000,4807.038,N,01131.000,E,1,,,545.4,M,46.9,M,,"},
         expected("acc=- m=- sats=- hdop=- q=1")},
        {"GGA with 100 satellites and HDOP 0",
         {"GPGGA,120000,4807.038,N,01131.000,E,1,100,0,545.4,M,46.9,M,,"},
         expected("acc=- m=- sats=- hdop=- q=1")},
        {"GGA in the southern and western hemispheres",
         {"GPGGA,120000,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,"},
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1", "-48.1173000,-11.5166667")},
        {"GGA with a bad hemisphere", {"GPGGA,120000,4807.038,X,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"}, "none"},
        {"GGA six minutes old", {gga("115400")}, "none"},
        {"GNS autonomous",
         {"GNGNS,120000,4807.038,N,01131.000,E,AAN,08,0.9,545.4,46.9,,"},
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1")},
        {"GNS differential",
         {"GNGNS,120000,4807.038,N,01131.000,E,ADN,08,0.9,545.4,46.9,,"},
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=2")},
        {"GNS RTK fixed wins",
         {"GNGNS,120000,4807.038,N,01131.000,E,RFA,08,0.9,545.4,46.9,,"},
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=4")},
        {"GNS RTK float",
         {"GNGNS,120000,4807.038,N,01131.000,E,FFN,08,0.9,545.4,46.9,,"},
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=5")},
        {"GNS precise",
         {"GNGNS,120000,4807.038,N,01131.000,E,PN,08,0.9,545.4,46.9,,"},
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=3")},
        {"GNS no fix", {"GNGNS,120000,4807.038,N,01131.000,E,NNN,08,0.9,545.4,46.9,,"}, "none"},
        {"GNS estimated", {"GNGNS,120000,4807.038,N,01131.000,E,EE,08,0.9,545.4,46.9,,"}, "none"},
        {"RMC", {kRmc}, expected("acc=- m=- sats=- hdop=- q=-")},
        {"RMC void", {"GPRMC,120000,V,4807.038,N,01131.000,E,0.5,87.0,140524,,,A"}, "none"},
        {"RMC mode N", {"GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,140524,,,N"}, "none"},
        {"RMC mode E", {"GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,140524,,,E"}, "none"},
        {"RMC mode D",
         {"GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,140524,,,D"},
         expected("acc=- m=- sats=- hdop=- q=-")},
        {"RMC with an empty mode",
         {"GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,140524,,,"},
         expected("acc=- m=- sats=- hdop=- q=-")},
        {"RMC without a mode field",
         {"GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,140524,,"},
         expected("acc=- m=- sats=- hdop=- q=-")},
        {"RMC of yesterday", {"GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,130524,,,A"}, "none"},
        {"PUBX,00", {pubx("G3", "2.5")}, expected("acc=2.5000 m=1 sats=8 hdop=0.9000 q=-")},
        {"PUBX,00 differential 2D", {pubx("D2", "2.5")}, expected("acc=2.5000 m=1 sats=8 hdop=0.9000 q=-")},
        {"PUBX,00 without a fix", {pubx("NF", "2.5")}, "none"},
        {"PUBX,00 dead reckoning", {pubx("DR", "2.5")}, "none"},
        {"PUBX,00 without its own estimate", {pubx("G3", "")}, expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=-")},
        {"PUBX,00 with a negative estimate", {pubx("G3", "-1")}, expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=-")},
        {"PUBX,00 of 11 fields",
         {"PUBX,00,120000.00,4807.038,N,01131.000,E,545.4,G3,2.5,3.0"},
         expected("acc=2.5000 m=1 sats=- hdop=- q=-")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(run(c.bodies)), c.reading) << c.what;
        // The same after sentences the parser only takes as a sign of NMEA,
        // as a receiver sends them in between.
        std::vector<std::string> afterOthers{"GPGSV,1,1,00", "GPVTG,87.0,T,,M,0.5,N,0.9,K,A"};
        afterOthers.insert(afterOthers.end(), c.bodies.begin(), c.bodies.end());
        EXPECT_EQ(describe(run(afterOthers)), c.reading) << c.what << ", after other sentences";
    }
}

TEST(NmeaParser, AFailedPositionSentenceDiscardsTheFixAtOnce) {
    struct Case {
        const char* what;
        std::string line;
        bool keeps;
    };
    const Case cases[] = {
        {"GGA quality 0", nmeaSentence(gga("120000", "0")), false},
        {"RMC void", nmeaSentence("GPRMC,120000,V,4807.038,N,01131.000,E,0.5,87.0,140524,,,A"), false},
        {"GNS no fix", nmeaSentence("GNGNS,120000,4807.038,N,01131.000,E,NN,08,0.9,545.4,46.9,,"), false},
        {"PUBX,00 no fix", nmeaSentence(pubx("NF", "")), false},
        {"GGA from 12:00 by a clock at 12:06", nmeaSentence(gga("115400")), false},
        {"RMC of 29 February 2023", nmeaSentence("GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,290223,,,A"), false},
        {"GGA of nine fields", nmeaSentence("GPGGA,120000,4807.038,N,01131.000,E,0,08,0.9"), true},
        {"RMC of nine fields", nmeaSentence("GPRMC,120000,V,4807.038,N,01131.000,E,0.5,87.0"), true},
        {"GSA of 17 fields", nmeaSentence("GPGSA,A,1,,,,,,,,,,,,,2.0,1.4"), true},
        {"GST of seven fields", nmeaSentence("GPGST,120000,1,2,3,4,5"), true},
        {"TXT", nmeaSentence("GPTXT,01,01,02,ANTENNA OPEN"), true},
        {"GSV", nmeaSentence("GPGSV,1,1,01,05,60,040,44"), true},
        {"PUBX,03", nmeaSentence("PUBX,03,1,2,3,4,5,6,7,8,9"), true},
        {"GGA quality 0 with a wrong checksum", "$GPGGA,120000,4807.038,N,01131.000,E,0,08,0.9,545.4,M,,M,,*00\r\n",
         true},
    };
    for (const Case& c : cases) {
        NmeaParser parser(kUere);
        parser.feed(nmeaSentence(kGga), kNoon);
        const std::string before = describe(parser.latestFix(kNoon));
        ASSERT_NE(before, "none");
        parser.feed(c.line, kNoon);
        EXPECT_EQ(describe(parser.latestFix(kNoon)), c.keeps ? before : "none") << c.what;
    }
}

TEST(NmeaParser, SentencesOfOneEpochMerge) {
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        std::string reading;
    };
    const Case cases[] = {
        {"RMC then GGA of the same second: the RMC's position with the GGA's values",
         {kRmc, "GPGGA,120000,4807.0384,N,01131.0004,E,2,07,0.9,545.4,M,46.9,M,,"},
         expected("acc=2.7000 m=3 sats=7 hdop=0.9000 q=2")},
        {"time fields that read as the same number",
         {kRmc, "GPGGA,120000.00,4807.038,N,01131.000,E,2,07,0.9,545.4,M,46.9,M,,"},
         expected("acc=2.7000 m=3 sats=7 hdop=0.9000 q=2")},
        {"the next second begins a new reading",
         {kRmc, "GPGGA,120001,4807.0384,N,01131.0004,E,2,07,0.9,545.4,M,46.9,M,,"},
         "48.1173067,11.5166733 2024-05-14T12:00:01Z acc=2.7000 m=3 sats=7 hdop=0.9000 q=2 src=1 port='' "
         "reserved=0 ls=-"},
        {"a position 2e-5 degrees away begins a new reading",
         {kRmc, "GPGGA,120000,4807.0392,N,01131.000,E,2,07,0.9,545.4,M,46.9,M,,"},
         expected("acc=2.7000 m=3 sats=7 hdop=0.9000 q=2", "48.1173200,11.5166667")},
        {"a later HDOP of the epoch does not recompute the accuracy",
         {kGga, gga("120000", "1", "2.0")},
         expected("acc=2.7000 m=3 sats=8 hdop=2.0000 q=1")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(run(c.bodies)), c.reading) << c.what;
    }

    // A stored fix older than 4 s is no longer continued.
    NmeaParser parser(kUere);
    parser.feed(nmeaSentence(kGga), kNoon);
    parser.feed(nmeaSentence(kRmc), kNoon + 5);
    EXPECT_EQ(describe(parser.latestFix(kNoon + 5)), expected("acc=- m=- sats=- hdop=- q=-"));
}

TEST(NmeaParser, TheSatellitesUsedOfAnEpochAddUpOverTalkers) {
    const auto ggaOf = [](const std::string& talker, const std::string& time, const std::string& count) {
        return talker + "GGA," + time + ",4807.038,N,01131.000,E,1," + count + ",0.9,545.4,M,46.9,M,,";
    };
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        std::string sats;
    };
    const Case cases[] = {
        {"GPS and GLONASS of one second", {ggaOf("GP", "120000", "06"), ggaOf("GL", "120000", "10")}, "sats=16"},
        {"three constellations, RMC between",
         {ggaOf("GP", "120000", "06"), kRmc, ggaOf("GL", "120000", "05"), ggaOf("GB", "120000", "04")},
         "sats=15"},
        {"a talker's repeated sentence replaces its count",
         {ggaOf("GP", "120000", "06"), ggaOf("GL", "120000", "10"), ggaOf("GP", "120000", "07")},
         "sats=17"},
        {"the combined talker's count is the whole",
         {ggaOf("GP", "120000", "06"), ggaOf("GN", "120000", "14"), ggaOf("GL", "120000", "08")},
         "sats=14"},
        {"a new second starts afresh",
         {ggaOf("GP", "115959", "06"), ggaOf("GL", "115959", "10"), ggaOf("GP", "120000", "07")},
         "sats=7"},
        {"the sum stays within 99", {ggaOf("GP", "120000", "60"), ggaOf("GL", "120000", "50")}, "sats=99"},
    };
    for (const Case& c : cases) {
        const std::string reading = describe(run(c.bodies));
        EXPECT_NE(reading.find(" " + c.sats + " "), std::string::npos) << c.what << ": " << reading;
    }
}

TEST(NmeaParser, TheClockDifferenceOfFixesTooFarFromTheClock) {
    // The computer's clock minus the receiver's time, as seen from each
    // position sentence that is good in all but its time.
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        std::int64_t now;
        std::optional<std::int64_t> difference;
        bool fix;
    };
    const std::string rmcDated = "GPRMC,120000,A,4807.038,N,01131.000,E,0.5,87.0,140524,,,A";
    const Case cases[] = {
        {"the clock right", {kGga}, kNoon, 0, true},
        {"30 s ahead: the fix is made", {kGga}, kNoon + 30, 30, true},
        {"400 s ahead: no fix", {kGga}, kNoon + 400, 400, false},
        {"90 s behind: no fix", {kGga}, kNoon - 90, -90, false},
        {"three days ahead, by the date", {rmcDated}, kNoon + 3 * 86400 + 5, 3 * 86400 + 5, false},
        // ... while its fix is made: without a date it is placed on the
        // clock's day, 5 s old.
        {"a GGA without a date after the dated RMC reads the same",
         {rmcDated, kGga},
         kNoon + 3 * 86400 + 5,
         3 * 86400 + 5,
         true},
        {"a GGA without a fix tells nothing", {gga("120000", "0")}, kNoon + 400, std::nullopt, false},
        {"a void RMC tells nothing",
         {"GPRMC,120000,V,4807.038,N,01131.000,E,0.5,87.0,140524,,,N"},
         kNoon + 400,
         std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        NmeaParser parser(kUere);
        for (const std::string& body : c.bodies) parser.feed(nmeaSentence(body), c.now);
        EXPECT_EQ(parser.clockDifference(c.now), c.difference) << c.what;
        EXPECT_EQ(parser.latestFix(c.now).has_value(), c.fix) << c.what;
    }

    // Seen 4 s ago it holds; 5 s ago it is gone.
    NmeaParser parser(kUere);
    parser.feed(nmeaSentence(kGga), kNoon + 400);
    EXPECT_EQ(parser.clockDifference(kNoon + 404), 400);
    EXPECT_EQ(parser.clockDifference(kNoon + 405), std::nullopt);
}

TEST(NmeaParser, AccuracyFromGstOfTheSameEpoch) {
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        double uere;
        std::string reading;
    };
    const Case cases[] = {
        {"GGA then GST", {kGga, gst("120000", "3.0", "4.0")}, kUere, expected("acc=5.0000 m=2 sats=8 hdop=0.9000 q=1")},
        {"GST then GGA", {gst("120000", "3.0", "4.0"), kGga}, kUere, expected("acc=5.0000 m=2 sats=8 hdop=0.9000 q=1")},
        {"GST time written differently",
         {kGga, gst("120000.000", "3.0", "4.0")},
         kUere,
         expected("acc=5.0000 m=2 sats=8 hdop=0.9000 q=1")},
        {"GST of another second",
         {kGga, gst("115959", "3.0", "4.0")},
         kUere,
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1")},
        {"GST with a negative sigma",
         {kGga, gst("120000", "-3.0", "4.0")},
         kUere,
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1")},
        {"GST without sigmas", {kGga, "GPGST,120000,,,,,,,"}, kUere, expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1")},
        {"GST six minutes old",
         {gst("115400", "3.0", "4.0"), kGga},
         kUere,
         expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1")},
        {"the receiver's own estimate stays",
         {pubx("G3", "2.5"), gst("120000", "3.0", "4.0")},
         kUere,
         expected("acc=2.5000 m=1 sats=8 hdop=0.9000 q=-")},
        {"no UERE, no HDOP estimate", {kGga}, 0.0, expected("acc=- m=- sats=8 hdop=0.9000 q=1")},
        {"no UERE, GST still counts",
         {kGga, gst("120000", "3.0", "4.0")},
         0.0,
         expected("acc=5.0000 m=2 sats=8 hdop=0.9000 q=1")},
        {"a merged GST accuracy stays",
         {kGga, gst("120000", "3.0", "4.0"), kRmc},
         kUere,
         expected("acc=5.0000 m=2 sats=8 hdop=0.9000 q=1")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(run(c.bodies, kNoon, c.uere)), c.reading) << c.what;
    }

    // The earlier GST no longer matches the next second until that second's GST arrives.
    NmeaParser parser(kUere);
    for (const std::string& body : {kGga, gst("120000", "3.0", "4.0"), gga("120001")}) {
        parser.feed(nmeaSentence(body), kNoon + 1);
    }
    auto fix = parser.latestFix(kNoon + 1);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->accuracyMethod, 3);
    EXPECT_DOUBLE_EQ(*fix->horizontalAccuracy, 2.7);
    parser.feed(nmeaSentence(gst("120001", "0.3", "0.4")), kNoon + 1);
    fix = parser.latestFix(kNoon + 1);
    EXPECT_EQ(fix->accuracyMethod, 2);
    EXPECT_DOUBLE_EQ(*fix->horizontalAccuracy, 0.5);
}

TEST(NmeaParser, GsaHdopWaitsForTheNextPositionSentenceOfTheEpoch) {
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        std::string reading;
    };
    const Case cases[] = {
        {"merged", {kRmc, gsa("3", "1.4"), kRmc}, expected("acc=4.2000 m=3 sats=- hdop=1.4000 q=-")},
        {"2D counts", {kRmc, gsa("2", "1.4"), kRmc}, expected("acc=4.2000 m=3 sats=- hdop=1.4000 q=-")},
        {"a short sentence between keeps it",
         {kRmc, gsa("3", "1.4"), "GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9", kRmc},
         expected("acc=4.2000 m=3 sats=- hdop=1.4000 q=-")},
        {"never without a merge",
         {kRmc, gsa("3", "1.4"), "GPRMC,120001,A,4807.038,N,01131.000,E,0.5,87.0,140524,,,A"},
         "48.1173000,11.5166667 2024-05-14T12:00:01Z acc=- m=- sats=- hdop=- q=- src=1 port='' reserved=0 ls=-"},
        {"GSA without a fix", {gsa("3", "1.4"), kRmc, kRmc}, expected("acc=- m=- sats=- hdop=- q=-")},
        {"GSA of fix type 1", {kRmc, gsa("1", "1.4"), kRmc}, expected("acc=- m=- sats=- hdop=- q=-")},
        {"GSA with HDOP 0", {kRmc, gsa("3", "0"), kRmc}, expected("acc=- m=- sats=- hdop=- q=-")},
        {"a later GSA without HDOP clears it",
         {kRmc, gsa("3", "1.4"), gsa("3", ""), kRmc},
         expected("acc=- m=- sats=- hdop=- q=-")},
        {"the fix's own HDOP stays", {kGga, gsa("3", "1.4"), kRmc}, expected("acc=2.7000 m=3 sats=8 hdop=0.9000 q=1")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(run(c.bodies)), c.reading) << c.what;
    }
}

TEST(NmeaParser, AFixIsCurrentForFourSeconds) {
    NmeaParser parser(kUere);
    parser.feed(nmeaSentence(kGga), kNoon);
    EXPECT_TRUE(parser.latestFix(kNoon));
    EXPECT_TRUE(parser.latestFix(kNoon + 4));
    EXPECT_FALSE(parser.latestFix(kNoon + 5));
    EXPECT_FALSE(parser.latestFix(kNoon - 1));  // the clock went back
}

TEST(NmeaParser, ATimeJustBeforeMidnightBelongsToTheDayBefore) {
    const std::int64_t now = unixTime(2024, 5, 15, 0, 0, 10);
    NmeaParser parser(kUere);
    parser.feed(nmeaSentence(gga("235959.50")), now);
    const auto fix = parser.latestFix(now);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->utcTime, "2024-05-14T23:59:59Z");
}

}  // namespace
}  // namespace pole
