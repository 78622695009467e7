/*
 * Checks how reference data enters the database and how inspections are screened against it. Brand
 * catalogues and circumference tables are imported as numbered, versioned sets; code lists then
 * read the newest set of their category. The circumference, groundline and cadastral tests fill
 * such sets, partly by raw SQL, and look at what the lookups return for them. The fixture writes
 * through Database and observes the file through a second connection, which shows what was really
 * committed. The last layer, the range arithmetic and number formatting, is also tested directly
 * without a database.
 */
#include "Configuration/BrandCatalogs.h"
#include "Records/CircumferenceAdvice.h"
#include "Records/Database.h"

#include "SqliteTestSupport.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::RawConnection;

// Ends the messages of checks that found a reference row. Messages saying that no check was
// possible do not carry it.
constexpr const char* kSource = "\n\nSource: USDA RUS Bulletin 1728F-700";

// Opens a new database together with a second connection to the same file, used to inspect rows
// and to plant ones that the import functions would not write.
class ReferenceData : public ::testing::Test {
protected:
    ReferenceData() : file_(dir_ / "inspections.sqlite3"), db_(std::make_unique<Database>(file_, "", "", false)) {}

    // How often another connection has seen this file committed to.
    std::string dataVersion() const { return raw_.query("PRAGMA data_version"); }
    // Lists the set headers alone, which is enough to tell whether an import left a new set
    // behind.
    std::string sets() const { return raw_.query("SELECT id,category,version FROM reference_sets ORDER BY id"); }

    // The order of these members matters: the folder must exist before the path is formed, and
    // Database must have created the file and its tables before raw_ opens it.
    test::TempDir dir_;
    fs::path file_;
    std::unique_ptr<Database> db_;
    RawConnection raw_{file_};
};

// The codes are deliberately out of alphabetical order, so a test can tell that the order of the
// catalogue is kept.
BrandCatalog speciesCatalog() {
    return {"species", "Sample", "2024.1", {{"SP", "Southern Pine"}, {"DF", "Douglas Fir"}, {"WL", "Western Larch"}}};
}

BrandCatalog treatCatalog() { return {"preservative", "Sample", "3", {{"C", "Creosote"}, {"N", "None"}}}; }

TEST_F(ReferenceData, ImportsChangedCataloguesAsNewSetsAndNothingWhenUnchanged) {
    // The seeds of a new file occupy sets 1 to 6.
    db_->importBrands({speciesCatalog(), treatCatalog()});
    // The stored version joins the version of the catalogue with the id of the new set, as in
    // asset:2024.1:7. Two imports that share a catalogue version therefore still get distinct
    // versions.
    EXPECT_EQ(raw_.query("SELECT id,category,version,provenance,verification FROM reference_sets WHERE id>6"),
              "7|species|asset:2024.1:7|SpeciesBrands.xml; supplied source: Sample; customer supplied, not "
              "independently verified|Provisional\n"
              "8|preservative|asset:3:8|TreatBrands.xml; supplied source: Sample; customer supplied, not "
              "independently verified|Provisional");
    EXPECT_EQ(db_->codes("species"), (std::vector<std::string>{"SP", "DF", "WL"}));
    EXPECT_EQ(db_->codeLabels("preservative"), (std::vector<Brand>{{"C", "Creosote"}, {"N", "None"}}));

    // The same catalogues again: not a byte is written.
    const std::string before = dataVersion();
    // SQLite changes data_version for a connection when another one commits, and commits in WAL
    // mode write to this file. With both values unchanged, the second import cannot have committed
    // a rewrite of the same rows.
    const auto walSize = fs::file_size(file_.string() + "-wal");
    db_->importBrands({speciesCatalog(), treatCatalog()});
    EXPECT_EQ(dataVersion(), before);
    EXPECT_EQ(fs::file_size(file_.string() + "-wal"), walSize);
    EXPECT_EQ(raw_.query("SELECT COUNT(*) FROM reference_sets"), "8");

    // A changed name, source or version makes a further set each time.
    BrandCatalog renamed = speciesCatalog();
    // Every copy below builds on the one before, so each import differs from the newest set in
    // exactly one respect: first a name, then the source, then the version.
    renamed.brands[1].name = "Douglas-fir";
    db_->importBrands({renamed});
    BrandCatalog resourced = renamed;
    resourced.source = "Other";
    db_->importBrands({resourced});
    BrandCatalog reversioned = resourced;
    reversioned.version = "2025.1";
    db_->importBrands({reversioned});
    // Sets 9 and 10 come from the same catalogue version 2024.1 and differ only in the appended
    // id.
    EXPECT_EQ(raw_.query("SELECT id,version FROM reference_sets WHERE id>8"),
              "9|asset:2024.1:9\n10|asset:2024.1:10\n11|asset:2025.1:11");
    EXPECT_EQ(db_->codeLabels("species")[1].name, "Douglas-fir");
    // Older sets stay for the records made with them.
    EXPECT_EQ(raw_.query("SELECT COUNT(*) FROM pole_species WHERE set_id=7"), "3");
}

TEST_F(ReferenceData, TheShippedCataloguesOfferThePoleFormQuickCodes) {
    const fs::path assets = test::testDataPath("../assets");
    db_->importBrands({loadBrandCatalog(assets / "SpeciesBrands.xml", "species"),
                       loadBrandCatalog(assets / "TreatBrands.xml", "preservative")});
    const auto species = db_->codes("species");
    const auto treatments = db_->codes("preservative");
    // These must be ASSERT and not EXPECT, because begin() + 4 below would run past the end of a
    // shorter list.
    ASSERT_GE(species.size(), 4u);
    ASSERT_GE(treatments.size(), 4u);
    // Only the first four codes and their order are fixed. Further entries in the shipped files
    // may change freely.
    EXPECT_EQ(std::vector<std::string>(species.begin(), species.begin() + 4),
              (std::vector<std::string>{"SP", "DF", "WC", "WL"}));
    EXPECT_EQ(std::vector<std::string>(treatments.begin(), treatments.begin() + 4),
              (std::vector<std::string>{"C", "P", "CCA", "N"}));
}

TEST_F(ReferenceData, AnInvalidCatalogueRollsBackTheWholeImport) {
    const std::string before = sets();
    // A catalogue without brands, a category that does not take brand catalogues, and a known
    // category in the wrong case.
    for (const BrandCatalog& bad :
         {BrandCatalog{"species", "S", "1", {}}, BrandCatalog{"class", "S", "1", {{"1", "One"}}},
          BrandCatalog{"Species", "S", "1", {{"SP", "Pine"}}}}) {
        EXPECT_THAT(
            [&] {
                // The valid catalogue goes first, so an import that committed one catalogue at a
                // time would leave a species set behind.
                db_->importBrands({speciesCatalog(), bad});
            },
            test::ThrowsWithText("Invalid brand catalog."))
            << bad.category;
        EXPECT_EQ(sets(), before) << "the valid catalogue before it is not kept either";
    }
}

// Reads the seeds of a new database. Unknown category names give an empty list and no error.
TEST_F(ReferenceData, CodeListsFollowTheNewestSetOfKnownCategories) {
    EXPECT_EQ(db_->codes("species"), (std::vector<std::string>{"DF", "LP", "SP", "WC"}));
    EXPECT_EQ(db_->codes("class").front(), "0");
    EXPECT_EQ(db_->codes("construction").size(), 27u);
    EXPECT_EQ(db_->codes("height").size(), 25u);
    // This is the category of a set and the next one the name of a table, but neither is a
    // category with a code list.
    EXPECT_TRUE(db_->codes("circumference_advisory").empty());
    EXPECT_TRUE(db_->codes("pole_species").empty());
    // The classes do have codes, as seen above, but no labels to go with them.
    EXPECT_TRUE(db_->codeLabels("class").empty());
    EXPECT_EQ(db_->codeLabels("preservative").back(), (Brand{"X", "Historical/Unknown"}));
}

// Builds a table row. The height is in whole feet, the two circumferences are in hundredths of an
// inch and the groundline is in hundredths of a foot, so 4000 is 40.00 in and 600 is six feet. All
// four are plain integers, and the compiler will not notice if they are swapped.
CircumferenceReferenceRow row(std::string species, std::string poleClass, int height, int sixFoot, int top,
                              int groundline) {
    return {std::move(species),
            std::move(poleClass),
            "UEP_Bulletin_1728F-700.pdf",
            height,
            sixFoot,
            top,
            groundline,
            3,
            12};
}

CircumferenceReferenceSet referenceSet(std::string version, std::vector<CircumferenceReferenceRow> rows) {
    return {std::move(version), kCircumferenceProvenance, std::move(rows)};
}

// Makes an inspection with just the fields that the checks read. An empty circumference leaves the
// field out altogether, as opposed to storing an empty text.
Inspection record(const std::string& species, const std::string& poleClass, const std::string& height,
                  const std::string& original) {
    Inspection inspection;
    inspection.fields["species"] = species;
    inspection.fields["class"] = poleClass;
    inspection.fields["height"] = height;
    if (!original.empty()) inspection.fields["original"] = original;
    return inspection;
}

TEST_F(ReferenceData, ImportsACircumferenceTableOnceAndRepairsLostRows) {
    const auto set =
        referenceSet("usda-local-v1-1", {row("SP", "2", 40, 4000, 2400, 600), row("SP", "2", 45, 4300, 2400, 650)});
    db_->importCircumferenceReferences(set);
    EXPECT_EQ(raw_.query("SELECT id,category,version,verification FROM reference_sets WHERE id>6"),
              "7|circumference_advisory|usda-local-v1-1|Provisional");
    EXPECT_EQ(raw_.query("SELECT * FROM circumference_references ORDER BY rowid"),
              "7|SP|2|40|4000|2400|600|3|12|UEP_Bulletin_1728F-700.pdf\n"
              "7|SP|2|45|4300|2400|650|3|12|UEP_Bulletin_1728F-700.pdf");

    // Taken after the first import, so it covers only what the repeated import does.
    const std::string before = dataVersion();
    db_->importCircumferenceReferences(set);
    EXPECT_EQ(dataVersion(), before) << "an unchanged table writes nothing";

    // Rows lost from a stored set are put back; its provenance stays as stored.
    raw_.run(
        "DELETE FROM circumference_references WHERE height_ft=45; "
        "UPDATE reference_sets SET provenance='stored' WHERE id=7");
    // The version stays the same, and it is the version that identifies a stored table. The import
    // therefore puts back the lost row but does not replace the provenance.
    auto changed = set;
    changed.provenance = "new text";
    db_->importCircumferenceReferences(changed);
    EXPECT_EQ(raw_.query("SELECT COUNT(*) FROM circumference_references WHERE set_id=7"), "2");
    EXPECT_EQ(raw_.query("SELECT provenance FROM reference_sets WHERE id=7"), "stored");

    // A new version is a new set, and the check reads the newest one.
    db_->importCircumferenceReferences(referenceSet("usda-local-v1-2", {row("SP", "2", 40, 3000, 2400, 600)}));
    EXPECT_EQ(raw_.query("SELECT COUNT(*) FROM reference_sets WHERE category='circumference_advisory'"), "2");
    EXPECT_NE(db_->circumferenceReference(record("SP", "2", "40", "29")).message.find("29.40-37.00"),
              std::string::npos);
}

TEST_F(ReferenceData, CircumferenceCheckMatchesTheRecordAsWritten) {
    db_->importCircumferenceReferences(referenceSet("v", {row("SP", "2", 40, 4000, 2400, 600)}));
    // Status 1 means within the range, 2 outside it and 0 that no check was possible. For a
    // six-foot value of 40.00 in the range runs from 98 %, 39.20, to 20 % more, 48.00.
    const ReferenceCheck within = db_->circumferenceReference(record("SP", "2", "40", "40"));
    EXPECT_EQ(within.status, 1);
    EXPECT_EQ(within.message, std::string("Within groundline circumference entry screening range. Species SP, "
                                          "class 2, height 40 ft: entered 40.00 in; reference 39.20-48.00 in.") +
                                  kSource);
    const ReferenceCheck outside = db_->circumferenceReference(record("SP", "2", "40", "38.5"));
    EXPECT_EQ(outside.status, 2);
    EXPECT_EQ(outside.message, std::string("Circumference entered is out of range for groundline entry screening. "
                                           "Species SP, class 2, height 40 ft: entered 38.50 in; reference "
                                           "39.20-48.00 in.") +
                                   kSource);

    struct Case {
        Inspection inspection;
        std::string height;
    };
    // The height is compared as text with the stored 40, so 40.0 and 040 find no row although they
    // are equal as numbers. A circumference that is absent or not a number ends in the same
    // message.
    for (const auto& [inspection, height] : std::vector<Case>{{record("SP", "2", "40.0", "40"), "40.0"},
                                                              {record("SP", "2", "040", "40"), "040"},
                                                              {record("SP", "2", "40", ""), "40"},
                                                              {record("SP", "2", "40", "forty"), "40"}}) {
        const ReferenceCheck check = db_->circumferenceReference(inspection);
        EXPECT_EQ(check.status, 0) << height;
        EXPECT_EQ(check.message, "Circumference check unavailable for species SP, class 2, height " + height +
                                     " ft. No matching published reference is installed; no range was inferred. "
                                     "You may continue.");
    }
    EXPECT_EQ(db_->circumferenceReference(record("DF", "2", "40", "40")).status, 0);
}

// A restored database can hold rows the table reader never admits.
TEST_F(ReferenceData, ARestoredRowOfSixFeetOrLessIsUnavailableInsteadOfDividingByZero) {
    db_->importCircumferenceReferences(referenceSet("v", {row("SP", "2", 40, 4000, 2400, 600)}));
    // Set 7 is the one just imported, as the seeds take 1 to 6. The first two rows have a
    // groundline other than six feet and so need the taper, which divides by the height less six
    // feet: 0 for the first and -10 for the second.
    raw_.run(
        "INSERT INTO circumference_references VALUES(7,'SP','3',6,4000,2400,550,3,12,'x');"
        "INSERT INTO circumference_references VALUES(7,'SP','4',-4,4000,2400,550,3,12,'x');"
        "INSERT INTO circumference_references VALUES(7,'SP','5',6,4000,2400,600,3,12,'x');");
    const ReferenceCheck six = db_->circumferenceReference(record("SP", "3", "6", "40"));
    EXPECT_EQ(six.status, 0);
    EXPECT_EQ(six.message,
              "Circumference check unavailable for species SP, class 3, height 6 ft. No matching "
              "published reference is installed; no range was inferred. You may continue.");
    EXPECT_EQ(db_->circumferenceReference(record("SP", "4", "-4", "40")).status, 0);
    // With the groundline at six feet no taper is needed: the range still applies.
    EXPECT_EQ(db_->circumferenceReference(record("SP", "5", "6", "40")).status, 1);
}

// Tests the range arithmetic on bare rows, with entered values on an edge and one hundredth beyond
// it.
TEST(CircumferenceAdvice, RangeEdges) {
    struct Case {
        CircumferenceReferenceRow row;
        std::int32_t entered;
        std::int32_t status;
        std::string range;
    };
    const auto six = row("SP", "2", 40, 4000, 2400, 600);
    // One fifth of 3000 is only 600, so the minimum widening of 700 applies here and the upper
    // edge is 3700, not 3600.
    const auto floor = row("SP", "5", 40, 3000, 2400, 600);
    const auto taper = row("SP", "2", 40, 4000, 2400, 550);
    // Fractions are rounded outward: for 3501 the lower edge 3430.98 becomes 34.30 and the upper
    // edge 4201.2 becomes 42.02. With a taper the lower edge is the top circumference, and the
    // upper one is 2400 + (4800 - 2400) * 40 / 34 = 5223.5, rounded up to 52.24. The same sum for
    // a height of seven feet divides by 1 and gives 19200.
    const std::vector<Case> cases{
        // Groundline at six feet: 98 % of the six-foot minimum up to one fifth more.
        {six, 4000, 1, "39.20-48.00"},
        {six, 3920, 1, "39.20-48.00"},
        {six, 3919, 2, "39.20-48.00"},
        {six, 4800, 1, "39.20-48.00"},
        {six, 4801, 2, "39.20-48.00"},
        // The widening is at least 7 inches.
        {floor, 2900, 2, "29.40-37.00"},
        {floor, 3700, 1, "29.40-37.00"},
        {row("SP", "4", 40, 3500, 2100, 600), 4200, 1, "34.30-42.00"},
        {row("SP", "4", 40, 3501, 2100, 600), 4202, 1, "34.30-42.02"},
        // Other setting depths: the straight taper from the top, rounded up.
        {taper, 5300, 2, "24.00-52.24"},
        {taper, 5224, 1, "24.00-52.24"},
        {taper, 5225, 2, "24.00-52.24"},
        {taper, 2400, 1, "24.00-52.24"},
        {taper, 2399, 2, "24.00-52.24"},
        // The shortest pole with a taper: seven feet.
        {row("SP", "2", 7, 4000, 2400, 550), 3000, 1, "24.00-192.00"},
    };
    for (const Case& c : cases) {
        const ReferenceCheck check = circumferenceAdviceText(c.row, c.entered);
        EXPECT_EQ(check.status, c.status) << c.entered << " " << c.range;
        EXPECT_NE(check.message.find("; reference " + c.range + " in."), std::string::npos) << check.message;
    }
    // At six feet or less the divisor of the taper is zero or negative, so the check must report
    // itself unavailable and not a range.
    for (const int height : {6, 5, 0, -1}) {
        const ReferenceCheck check = circumferenceAdviceText(row("SP", "2", height, 4000, 2400, 550), 4000);
        EXPECT_EQ(check.status, 0) << height;
        EXPECT_EQ(check.message, "Circumference check unavailable for species SP, class 2, height " +
                                     std::to_string(height) +
                                     " ft. No matching published reference is installed; no range was inferred. "
                                     "You may continue.");
    }
}

TEST(CircumferenceAdvice, FormatsHundredths) {
    // Values such as 1205 and 7 need the hundredths padded to two digits; without that they would
    // read 12.5 and 0.7.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {1234, "12.34"}, {1205, "12.05"}, {7, "0.07"}, {0, "0.00"}, {100, "1.00"}, {10, "0.10"}, {19599, "195.99"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(formatHundredths(value), text) << value;
}

TEST_F(ReferenceData, GroundlineCheckUsesOnlyVerifiedDimensions) {
    raw_.run(
        "INSERT INTO reference_sets(id,category,version,provenance,verification) "
        "VALUES(20,'dimensions','d-1','Provisional table','Provisional');"
        "INSERT INTO pole_dimensions VALUES(20,'SP','2',40,'Groundline',3800);");
    // An entry of 37 lies below the stored 38.00, so status 0 and not 2 shows that the provisional
    // set was left out.
    EXPECT_EQ(db_->groundlineDimensionCheck(record("SP", "2", "40", "37")).status, 0);

    // The row for the top has a far larger value. Were it taken for the groundline, the entry of
    // 38 below would fail.
    raw_.run(
        "INSERT INTO reference_sets(id,category,version,provenance,verification) "
        "VALUES(21,'dimensions','d-2','Verified table','Verified');"
        "INSERT INTO pole_dimensions VALUES(21,'SP','2',40,'Groundline',3800);"
        "INSERT INTO pole_dimensions VALUES(21,'SP','2',40,'Top',9999);");
    const ReferenceCheck below = db_->groundlineDimensionCheck(record("SP", "2", "40", "37"));
    EXPECT_EQ(below.status, 2);
    EXPECT_EQ(below.message, "Groundline reference: Verified table; version d-2");
    // The stored dimension is a minimum that itself still passes: 38 is accepted and 37.99 is not.
    EXPECT_EQ(db_->groundlineDimensionCheck(record("SP", "2", "40", "38")).status, 1);
    EXPECT_EQ(db_->groundlineDimensionCheck(record("SP", "2", "40", "37.99")).status, 2);
    EXPECT_EQ(db_->groundlineDimensionCheck(record("SP", "2", "40.0", "38")).status, 0);
    // Without an entered circumference the answer is the same as for a missing reference, even
    // though set 21 is installed.
    const ReferenceCheck none = db_->groundlineDimensionCheck(record("SP", "2", "40", ""));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.message,
              "Dimensional validation unavailable: no verified groundline measurement reference installed.");
}

TEST_F(ReferenceData, CadastralFeaturesAreVerifiedAndConsistent) {
    // Features 100 and 101 are the valid ones: an edge with a one-letter side and a quarter with a
    // two-letter side. 102 and 103 have these the wrong way round and 104 belongs to a provisional
    // set, so none of the three may come back. The vertices of 100 are inserted with number 2
    // before number 1.
    raw_.run(
        "INSERT INTO reference_sets(id,category,version,provenance,verification) VALUES"
        "(30,'cadastral','c-1','PLSS survey','Verified'),(31,'cadastral','c-2','Draft','Provisional');"
        "INSERT INTO cadastral_features VALUES(100,30,12,'N',5,'W',7,'N','Edge');"
        "INSERT INTO cadastral_features VALUES(101,30,12,'N',5,'W',7,'NE','Quarter');"
        "INSERT INTO cadastral_features VALUES(102,30,12,'N',5,'W',7,'N','Quarter');"
        "INSERT INTO cadastral_features VALUES(103,30,12,'N',5,'W',7,'NE','Edge');"
        "INSERT INTO cadastral_features VALUES(104,31,12,'N',5,'W',8,'S','Edge');"
        "INSERT INTO cadastral_vertices VALUES(100,2,45.5,-100.25),(100,1,45.0,-100.0);"
        "INSERT INTO cadastral_vertices VALUES(101,1,46.0,-101.0);");
    const std::vector<CadastralFeature> features = db_->cadastralFeatures();
    // Must stop the test on a mismatch, since the lines below index both elements.
    ASSERT_EQ(features.size(), 2u);
    EXPECT_FALSE(features[0].quarter);
    EXPECT_EQ(features[0].location.township, 12);
    EXPECT_EQ(features[0].location.townshipDirection, "N");
    EXPECT_EQ(features[0].location.rangeNumber, 5);
    EXPECT_EQ(features[0].location.rangeDirection, "W");
    EXPECT_EQ(features[0].location.section, 7);
    EXPECT_EQ(features[0].location.side, "N");
    EXPECT_EQ(features[0].provenance, "PLSS survey");
    EXPECT_EQ(features[0].version, "c-1");
    // The vertices follow their stored sequence numbers and not the order of insertion; otherwise
    // the line would run backwards.
    EXPECT_EQ(features[0].vertices, (std::vector<std::pair<double, double>>{{45.0, -100.0}, {45.5, -100.25}}));
    EXPECT_TRUE(features[1].quarter);
    EXPECT_EQ(features[1].location.side, "NE");
    EXPECT_EQ(features[1].vertices.size(), 1u);
}

}  // namespace
}  // namespace pole
