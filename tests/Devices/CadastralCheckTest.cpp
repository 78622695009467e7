#include "Devices/CadastralCheck.h"

#include "Records/Database.h"
#include "support/RawConnection.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace pole {
namespace {

// Section 7 of T12N R5W, about a mile square, as its four edges and four
// quarters, and the north-west quarter of section 8 east of it. The
// coordinates are binary fractions so that their texts are exact.
constexpr double kSouth = 45.0;
constexpr double kMidLat = 45.00732421875;
constexpr double kNorth = 45.0146484375;
constexpr double kWest = -93.0205078125;
constexpr double kMidLon = -93.01025390625;
constexpr double kEast = -93.0;
constexpr double kSection8MidLon = -92.98974609375;

constexpr const char* kFixture = R"SQL(
INSERT INTO reference_sets(id,category,version,provenance,verification) VALUES
  (901,'cadastral','plss-2021','County survey','Verified'),
  (902,'cadastral','draft-1','Unchecked','Provisional');
INSERT INTO cadastral_features VALUES
  (1,901,12,'N',5,'W',7,'N','Edge'),(2,901,12,'N',5,'W',7,'S','Edge'),
  (3,901,12,'N',5,'W',7,'E','Edge'),(4,901,12,'N',5,'W',7,'W','Edge'),
  (5,901,12,'N',5,'W',7,'NW','Quarter'),(6,901,12,'N',5,'W',7,'NE','Quarter'),
  (7,901,12,'N',5,'W',7,'SW','Quarter'),(8,901,12,'N',5,'W',7,'SE','Quarter'),
  (9,901,12,'N',5,'W',8,'NW','Quarter'),
  (10,902,12,'N',5,'W',9,'N','Edge');
INSERT INTO cadastral_vertices VALUES
  (1,0,45.0146484375,-93.0205078125),(1,1,45.0146484375,-93.0),
  (2,0,45.0,-93.0205078125),(2,1,45.0,-93.0),
  (3,0,45.0,-93.0),(3,1,45.0146484375,-93.0),
  (4,0,45.0,-93.0205078125),(4,1,45.0146484375,-93.0205078125),
  (5,0,45.00732421875,-93.0205078125),(5,1,45.0146484375,-93.0205078125),
  (5,2,45.0146484375,-93.01025390625),(5,3,45.00732421875,-93.01025390625),
  (6,0,45.00732421875,-93.01025390625),(6,1,45.0146484375,-93.01025390625),
  (6,2,45.0146484375,-93.0),(6,3,45.00732421875,-93.0),
  (7,0,45.0,-93.0205078125),(7,1,45.00732421875,-93.0205078125),
  (7,2,45.00732421875,-93.01025390625),(7,3,45.0,-93.01025390625),
  (8,0,45.0,-93.01025390625),(8,1,45.00732421875,-93.01025390625),
  (8,2,45.00732421875,-93.0),(8,3,45.0,-93.0),
  (9,0,45.00732421875,-93.0),(9,1,45.0146484375,-93.0),
  (9,2,45.0146484375,-92.98974609375),(9,3,45.00732421875,-92.98974609375),
  (10,0,45.2,-93.3),(10,1,45.2,-93.2);
)SQL";

constexpr double kTolerance = 804.67;
const std::string kWithin =
    "Within tolerance of verified local section-side geometry. Source: County survey; version plss-2021";
const std::string kOutside = "GPS is outside the configured tolerance of the entered section edge or quarter.";
const std::string kUncovered = "No verified geometry covers the entered township/range/section/side.";

Header location(int township, const char* townshipDirection, int range, const char* rangeDirection, int section,
                const char* side) {
    Header header;
    header.township = township;
    header.townshipDirection = townshipDirection;
    header.rangeNumber = range;
    header.rangeDirection = rangeDirection;
    header.section = section;
    header.side = side;
    return header;
}

Inspection recordAt(const Header& header, std::optional<std::pair<double, double>> position) {
    Inspection record;
    record.header = header;
    if (position) {
        GpsReading reading;
        reading.latitude = position->first;
        reading.longitude = position->second;
        record.gps = reading;
    }
    return record;
}

// One database for the whole suite: the checks only read it.
class CadastralCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test::TempDir;
        const auto file = folder->path() / "inspections.sqlite3";
        db = new Database(file, "Dana Reyes", "Eastern Standard Time", false);
        test::RawConnection(file).run(kFixture);
    }
    static void TearDownTestSuite() {
        delete db;
        delete folder;
    }

    static inline test::TempDir* folder = nullptr;
    static inline Database* db = nullptr;
};

struct MatchCase {
    const char* name;
    Header header;
    double latitude;
    double longitude;
    double tolerance;
    int status;
    std::string message;
    std::optional<std::string> suggestedSide;  // of the nearest feature, when one is suggested
    std::optional<int> suggestedSection;
};

TEST_F(CadastralCheck, MatchesPositionsAgainstTheSection) {
    const double nwLat = (kMidLat + kNorth) / 2;
    const double nwLon = (kWest + kMidLon) / 2;
    const double s8Lat = nwLat;
    const double s8Lon = (kEast + kSection8MidLon) / 2;
    const MatchCase cases[] = {
        {"inside the named quarter", location(12, "N", 5, "W", 7, "NW"), nwLat, nwLon, kTolerance, 1, kWithin, {}, {}},
        {"no side matches any feature of the section",
         location(12, "N", 5, "W", 7, ""),
         nwLat,
         (kMidLon + kEast) / 2,
         kTolerance,
         1,
         kWithin,
         {},
         {}},
        {"another quarter of the section within the tolerance",
         location(12, "N", 5, "W", 7, "SE"),
         nwLat,
         nwLon,
         kTolerance,
         1,
         kWithin,
         {},
         {}},
        {"another quarter beyond a tight tolerance", location(12, "N", 5, "W", 7, "SE"), nwLat, nwLon, 300.0, 2,
         kOutside, "NW", 7},
        {"far west of the section",
         location(12, "N", 5, "W", 7, ""),
         nwLat,
         kWest - 0.05,
         kTolerance,
         2,
         kOutside,
         {},
         {}},
        {"in the neighbouring section", location(12, "N", 5, "W", 7, "W"), s8Lat, s8Lon, kTolerance, 2, kOutside, "NW",
         8},
        {"a section without verified geometry beside a known one", location(12, "N", 5, "W", 9, ""), s8Lat, s8Lon,
         kTolerance, 0, kUncovered, "NW", 8},
        {"a provisional set does not count",
         location(12, "N", 5, "W", 9, "N"),
         45.2,
         -93.25,
         kTolerance,
         0,
         kUncovered,
         {},
         {}},
        {"other direction letters do not match", location(12, "S", 5, "W", 7, "NW"), nwLat, nwLon, kTolerance, 0,
         kUncovered, "NW", 7},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CadastralCheckResult result = matchCadastralGeometry(*db, c.header, c.latitude, c.longitude, c.tolerance);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        ASSERT_EQ(result.nearest.has_value(), c.suggestedSide.has_value());
        if (result.nearest) {
            EXPECT_EQ(result.nearest->side, *c.suggestedSide);
            EXPECT_EQ(result.nearest->section, c.suggestedSection);
            EXPECT_EQ(result.nearest->township, 12);
            EXPECT_EQ(result.nearest->rangeDirection, "W");
        }
    }
}

TEST_F(CadastralCheck, ADistanceEqualToTheToleranceIsWithinIt) {
    // A point due north of the north edge.
    const double latitude = kNorth + 0.001;
    const double longitude = (kWest + kEast) / 2;
    const auto features = db->cadastralFeatures();
    const double distance = distanceToPolyline(features[0], latitude, longitude);
    EXPECT_NEAR(distance, 0.001 * 0.017453292519943295 * 6371008.8, 1e-6);

    const Header north = location(12, "N", 5, "W", 7, "N");
    EXPECT_EQ(matchCadastralGeometry(*db, north, latitude, longitude, distance).status, 1);
    const CadastralCheckResult beyond =
        matchCadastralGeometry(*db, north, latitude, longitude, std::nextafter(distance, 0.0));
    EXPECT_EQ(beyond.status, 2);
    EXPECT_FALSE(beyond.nearest);
}

TEST(CadastralDistance, EdgesQuartersAndDegenerateFeatures) {
    CadastralFeature edge;
    edge.vertices = {{kSouth, kWest}, {kSouth, kEast}};
    const double metresPerDegree = 0.017453292519943295 * 6371008.8;
    // Beyond the east end the nearest point is the end vertex.
    // East-west distances shrink with the cosine of the point's latitude.
    const auto eastOffset = [&](double latitude) {
        return 0.001 * std::cos(latitude * 0.017453292519943295) * metresPerDegree;
    };
    EXPECT_NEAR(distanceToPolyline(edge, kSouth - 0.001, kEast + 0.001),
                std::hypot(eastOffset(kSouth - 0.001), 0.001 * metresPerDegree), 1e-6);

    CadastralFeature quarter;
    quarter.quarter = true;
    quarter.vertices = {{kSouth, kWest}, {kMidLat, kWest}, {kMidLat, kMidLon}, {kSouth, kMidLon}};
    EXPECT_EQ(distanceToPolyline(quarter, (kSouth + kMidLat) / 2, (kWest + kMidLon) / 2), 0.0);
    // Outside the ring, east of its closing side: the ring closes back to the first vertex.
    EXPECT_NEAR(distanceToPolyline(quarter, (kSouth + kMidLat) / 2, kMidLon + 0.001),
                eastOffset((kSouth + kMidLat) / 2), 1e-6);

    CadastralFeature lone;
    lone.vertices = {{kSouth, kWest}};
    EXPECT_EQ(distanceToPolyline(lone, kSouth, kWest), std::numeric_limits<double>::infinity());
}

// A provider whose features the test sets, or that fails.
class ListProvider : public ICadastralProvider {
public:
    std::vector<CadastralFeature> features;
    bool fail = false;
    std::vector<CadastralFeature> cadastralFeatures() const override {
        if (fail) throw std::runtime_error("database is locked");
        return features;
    }
};

TEST(CadastralMatch, DegenerateFeaturesAreSkippedAndTheFirstOfEqualsIsSuggested) {
    const Header entered = location(12, "N", 5, "W", 7, "N");
    ListProvider provider;
    CadastralFeature twoVertexQuarter;
    twoVertexQuarter.quarter = true;
    twoVertexQuarter.location = location(12, "N", 5, "W", 7, "N");
    twoVertexQuarter.vertices = {{kSouth, kWest}, {kSouth, kEast}};
    CadastralFeature oneVertexEdge = twoVertexQuarter;
    oneVertexEdge.quarter = false;
    oneVertexEdge.vertices = {{kSouth, kWest}};
    provider.features = {twoVertexQuarter, oneVertexEdge};
    EXPECT_EQ(matchCadastralGeometry(provider, entered, kSouth, kWest, kTolerance).message, kUncovered);

    CadastralFeature first;
    first.location = location(12, "N", 5, "W", 8, "S");
    first.vertices = {{kSouth, kWest}, {kSouth, kEast}};
    CadastralFeature second = first;
    second.location.section = 9;
    CadastralFeature matchingFar = first;
    matchingFar.location = location(12, "N", 5, "W", 7, "N");
    matchingFar.vertices = {{kSouth + 0.1, kWest}, {kSouth + 0.1, kEast}};
    CadastralFeature matchingNear = matchingFar;
    matchingNear.provenance = "Near";
    matchingNear.vertices = first.vertices;
    provider.features = {first, second};
    const CadastralCheckResult tie = matchCadastralGeometry(provider, entered, kSouth + 0.001, kMidLon, kTolerance);
    ASSERT_TRUE(tie.nearest);
    EXPECT_EQ(tie.nearest->section, 8);

    provider.features = {matchingFar, matchingNear};
    const CadastralCheckResult later = matchCadastralGeometry(provider, entered, kSouth, kMidLon, kTolerance);
    EXPECT_EQ(later.status, 1);
    EXPECT_EQ(later.message, "Within tolerance of verified local section-side geometry. Source: Near; version ");

    provider.features.clear();
    const CadastralCheckResult none = matchCadastralGeometry(provider, entered, kSouth, kMidLon, kTolerance);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.message, kUncovered);
}

TEST_F(CadastralCheck, OutcomeMessagesAndSignatures) {
    const Header nw = location(12, "N", 5, "W", 7, "NW");
    struct Case {
        const char* name;
        Inspection record;
        int status;
        std::string message;
        std::string signature;
    };
    const Case cases[] = {
        {"within", recordAt(nw, std::pair{45.0107421875, -93.015625}), 1, kWithin,
         "45.0107421875,-93.015625|12|N|5|W|7|NW|804.67|1|" + kWithin},
        {"neighbouring section suggested",
         recordAt(location(12, "N", 5, "W", 9, ""), std::pair{45.0107421875, -92.9951171875}), 0,
         kUncovered + " Suggested: T12N R5W Section 8 NW",
         "45.0107421875,-92.9951171875|12|N|5|W|9||804.67|0|" + kUncovered + kUncovered +
             " Suggested: T12N R5W Section 8 NW"},
        {"no reading", recordAt(nw, std::nullopt), 0,
         "No coordinates are recorded. The cadastral location cannot be checked.",
         "none|12|N|5|W|7|NW|804.67|0|No coordinates are recorded. The cadastral location cannot be checked."},
        {"latitude beyond the pole", recordAt(nw, std::pair{91.0, -93.0}), 0,
         "The recorded coordinates are invalid. The cadastral location cannot be checked.",
         "91,-93|12|N|5|W|7|NW|804.67|0|The recorded coordinates are invalid. The cadastral location cannot be "
         "checked."},
        {"longitude not a number", recordAt(nw, std::pair{45.0, std::nan("")}), 0,
         "The recorded coordinates are invalid. The cadastral location cannot be checked.",
         "45,nan|12|N|5|W|7|NW|804.67|0|The recorded coordinates are invalid. The cadastral location cannot be "
         "checked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadastralCheckOutcome outcome = checkCadastralLocation(*db, c.record, true, kTolerance);
        EXPECT_TRUE(outcome.applicable);
        EXPECT_EQ(outcome.result.status, c.status);
        EXPECT_EQ(outcome.result.message, c.message);
        EXPECT_EQ(outcome.signature, c.signature);
    }
}

TEST_F(CadastralCheck, NotApplicableWithoutTheSettingOrACompleteLocation) {
    const std::pair position{45.0107421875, -93.015625};
    EXPECT_FALSE(checkCadastralLocation(*db, recordAt(location(12, "N", 5, "W", 7, "NW"), position), false, kTolerance)
                     .applicable);
    const Header incomplete[] = {location(1000, "N", 5, "W", 7, ""), location(12, "N", 5, "W", 37, ""),
                                 location(12, "n", 5, "W", 7, ""), location(12, "N", 5, "WW", 7, ""),
                                 location(12, "N", 0, "W", 7, "")};
    for (const Header& header : incomplete) {
        const CadastralCheckOutcome outcome = checkCadastralLocation(*db, recordAt(header, position), true, kTolerance);
        EXPECT_FALSE(outcome.applicable);
        EXPECT_EQ(outcome.result.status, 0);
        EXPECT_EQ(outcome.result.message, "No verified local cadastral boundaries installed.");
        EXPECT_EQ(outcome.signature, "");
    }
}

TEST(CadastralOutcome, AProviderFailureWarnsWithoutThrowing) {
    ListProvider provider;
    provider.fail = true;
    const CadastralCheckOutcome outcome = checkCadastralLocation(
        provider, recordAt(location(12, "N", 5, "W", 7, ""), std::pair{45.0, -93.0}), true, 100.0);
    EXPECT_TRUE(outcome.applicable);
    EXPECT_EQ(outcome.result.status, 0);
    EXPECT_EQ(outcome.result.message, "Cadastral validation unavailable: database is locked");
    EXPECT_FALSE(outcome.result.nearest);
    EXPECT_EQ(outcome.signature, "45,-93|12|N|5|W|7||100|0|Cadastral validation unavailable: database is locked");
}

TEST_F(CadastralCheck, EveryInputChangesTheSignature) {
    const Inspection base = recordAt(location(12, "N", 5, "W", 7, "NW"), std::pair{45.0107421875, -93.015625});
    const std::string signature = checkCadastralLocation(*db, base, true, kTolerance).signature;
    Inspection moved = base;
    moved.gps->longitude += 1e-12;
    Inspection side = base;
    side.header.side = "";
    Inspection range = base;
    range.header.rangeNumber = 6;
    EXPECT_NE(checkCadastralLocation(*db, moved, true, kTolerance).signature, signature);
    EXPECT_NE(checkCadastralLocation(*db, side, true, kTolerance).signature, signature);
    EXPECT_NE(checkCadastralLocation(*db, range, true, kTolerance).signature, signature);
    EXPECT_NE(checkCadastralLocation(*db, base, true, 804.6700000000001).signature, signature);
    EXPECT_EQ(checkCadastralLocation(*db, base, true, kTolerance).signature, signature);
}

}  // namespace
}  // namespace pole
