/*
 * Checks what the home screen shows and which stored record it stands on. A RecordCursor takes
 * inspections and a wanted id and gives the current record with its neighbours, and
 * recordDescription turns a record into the lines of its card. homeScreenModel combines the
 * inspection in progress, the cursor and the device settings into captions, icons and enabled
 * states. One test goes through a real database in a temporary folder, to show that the lighter
 * record given to the cursor yields the same card as the fully loaded one.
 */
#include "Inspection/HomeScreenModel.h"
#include "Inspection/RecordCursor.h"
#include "Inspection/RecordDescription.h"
#include "Records/Database.h"
#include "support/PassingRecord.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace pole;

namespace {

// Draft is the default status, so a test names a status only where completion matters.
Inspection record(std::int64_t id, std::int32_t status = kStatusDraft) {
    Inspection r;
    r.id = id;
    r.status = status;
    return r;
}

// A header that passes the checks (no location required).
Inspection withGoodHeader(Inspection r) {
    // A bare record without these values fails the header check, which the tile test uses for its
    // failing case.
    r.header.jobNumber = "J-1";
    r.header.inspector = "Dana Reyes";
    r.header.weather = "Rain";
    return r;
}

std::vector<Inspection> seeded() {
    // Out of order on purpose: the database gives the newest first.
    return {record(12), record(3, kStatusCompleted), record(7, kStatusCompleted)};
}

}  // namespace

// Neighbours follow id order, not list order: 12, 3, 7 is treated as 3, 7, 12, so 7 has 3 before
// it and 12 after it. The first and last records have no neighbour on their outer side.
TEST(RecordCursor, PositionsAndNeighbours) {
    struct Case {
        std::int64_t wanted;
        std::int64_t current;
        std::optional<std::int64_t> previous;
        std::optional<std::int64_t> next;
    };
    const Case cases[] = {
        {7, 7, 3, 12},
        {3, 3, std::nullopt, 7},
        {12, 12, 7, std::nullopt},
        {99, 3, std::nullopt, 7},  // unknown id: the oldest record
        {0, 3, std::nullopt, 7},   // an unsaved current record
    };
    for (const Case& c : cases) {
        // The list is a temporary, so the cursor must hold the records itself for current() to
        // stay valid below.
        const RecordCursor cursor(seeded(), c.wanted);
        // An ASSERT rather than an EXPECT, because the next line dereferences the pointer; a null
        // ends the test here.
        ASSERT_NE(cursor.current(), nullptr);
        EXPECT_EQ(cursor.current()->id, c.current) << c.wanted;
        EXPECT_EQ(cursor.previous(), c.previous) << c.wanted;
        EXPECT_EQ(cursor.next(), c.next) << c.wanted;
    }
}

// An empty list has no oldest record to fall back on, so current() is null and callers must check
// it.
TEST(RecordCursor, EmptyAndSingle) {
    const RecordCursor empty({}, 5);
    EXPECT_EQ(empty.current(), nullptr);
    EXPECT_FALSE(empty.previous());
    EXPECT_FALSE(empty.next());

    const RecordCursor single({record(4)}, 4);
    EXPECT_EQ(single.current()->id, 4);
    EXPECT_FALSE(single.previous());
    EXPECT_FALSE(single.next());
}

// Two drafts join the seeded list, so five records hold two completed ones, 3 and 7.
TEST(RecordCursor, CountsOnlyCompleted) {
    std::vector<Inspection> records = seeded();
    records.push_back(record(20));
    records.push_back(record(21));
    EXPECT_EQ(countCompletedInspections(records), 2u);
    EXPECT_EQ(countCompletedInspections({}), 0u);
}

TEST(RecordCursor, TheDatabasesPlaceHoldsAllTheCardShows) {
    test::TempDir folder;
    Database db(folder.path() / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
    Inspection stored = test::passingRecord(db.createInspection(std::nullopt));
    stored.header.location = "Creek Rd";
    stored.header.township = 14;
    stored.header.rangeNumber = 35;
    stored.header.section = 7;
    stored.header.side = "A";
    stored.fields["disposition"] = "DANGER";
    stored.constructionCodes = {"A1", "C2"};
    stored.fields["construction_order"] = "A1,C2";
    stored.inspectionMethods = {"Sound", "Bore"};
    stored.notes = "Shell rot\tat groundline";
    stored.fields["EDM"] = "1234";
    stored.extInt[0] = 7;
    stored.extText[2] = "crew B";
    // The edits above exist only in memory until this call, the one write that follows them. The
    // comparison with the loaded record therefore needs setPhoto to save the record's fields as
    // well as the picture.
    db.setPhoto(stored, 1, ImageData{"image/jpeg", {0xFF, 0xD8, 0xFF, 0x00}});

    const RecordCursor cursor(db.recordPlace(stored.id));
    ASSERT_NE(cursor.current(), nullptr);
    const Inspection whole = db.loadInspection(stored.id);
    const RecordDescription shown = recordDescription(*cursor.current());
    const RecordDescription loaded = recordDescription(whole);
    EXPECT_EQ(shown.mapLine, loaded.mapLine);
    EXPECT_EQ(shown.locationLine, loaded.locationLine);
    EXPECT_EQ(shown.poleLine, loaded.poleLine);
    EXPECT_EQ(shown.methodsLine, loaded.methodsLine);
    EXPECT_EQ(shown.notesLine, loaded.notesLine);
    EXPECT_TRUE(shown.alert);
    EXPECT_EQ(cursor.current()->uuid, whole.uuid);

    // Only what lies behind the photographs and drawing in the row stays out.
    std::map<std::string, std::string> fields = whole.fields;
    // The erase must succeed, which proves that the loaded record has EDM. The maps can then be
    // equal only if EDM is the one field the cursor's record lacks.
    EXPECT_EQ(fields.erase("EDM"), 1u);
    EXPECT_EQ(cursor.current()->fields, fields);
    EXPECT_FALSE(cursor.current()->extInt[0]);
    EXPECT_FALSE(cursor.current()->extText[2]);
}

// Codes follow construction_order, C1 before A7, while methods come out alphabetically. In the
// pole line, species and preservative are joined without a space, and original and effective end
// with a trailing one. Each line break or tab in the notes becomes one space, so the final CR and
// LF leave two.
TEST(RecordDescription, FullRecord) {
    Inspection r = record(5);
    r.header.mapNumber = "M-17";
    r.header.location = "Creek Rd";
    r.header.township = 14;
    r.header.townshipDirection = "N";
    r.header.rangeNumber = 35;
    r.header.rangeDirection = "E";
    r.header.section = 7;
    r.header.side = "A";
    r.poleNumber = "P-100";
    r.fields = {{"vintage", "1978"}, {"species", "SP"},  {"preservative", "CCA"}, {"class", "3"},
                {"height", "40"},    {"original", "38"}, {"effective", "31"},     {"disposition", "REJECT"}};
    r.constructionCodes = {"C1", "A7"};
    r.fields["construction_order"] = "C1,A7";
    r.inspectionMethods = {"Sound", "Bore", "Excavate"};
    r.notes = "cracked\nat\tgroundline\r\n";

    const RecordDescription d = recordDescription(r);
    EXPECT_EQ(d.mapLine, "Map #: M-17");
    EXPECT_EQ(d.locationLine, "T14N R35E Sect 7 Side A");
    EXPECT_EQ(d.poleLine, "P-100 Creek Rd | 1978 | SPCCA | 3\\40 | C1, A7 | 38-31 ");
    EXPECT_EQ(d.methodsLine, "Bore, Excavate, Sound");
    EXPECT_EQ(d.notesLine, "cracked at groundline  ");
    EXPECT_TRUE(d.alert);
}

// Missing values leave their labels and separators in place, so the card keeps its shape. Township
// 5 gives T5 here, without the zero that the header text puts before it.
TEST(RecordDescription, EmptyRecordAndPartialLocation) {
    Inspection r = record(5);
    r.header.side = "";
    const RecordDescription empty = recordDescription(r);
    EXPECT_EQ(empty.mapLine, "Map #: ");
    EXPECT_EQ(empty.locationLine, "T R Sect  Side ");
    EXPECT_EQ(empty.poleLine, "  |  |  | \\ |  | - ");
    EXPECT_EQ(empty.methodsLine, "");
    EXPECT_FALSE(empty.alert);

    r.header.township = 5;
    r.header.townshipDirection = "";
    EXPECT_EQ(recordDescription(r).locationLine, "T5 R Sect  Side ");
}

// The match is on the exact stored text, so other case or a trailing space gives no alert.
TEST(RecordDescription, AlertOnlyForExactDispositions) {
    const std::pair<const char*, bool> cases[] = {
        {"REJECT", true}, {"DANGER", true}, {"Reject", false}, {"danger", false}, {"REJECT ", false}, {"", false},
    };
    for (const auto& [disposition, alert] : cases) {
        Inspection r = record(1);
        r.fields["disposition"] = disposition;
        EXPECT_EQ(recordDescription(r).alert, alert) << disposition;
    }
}

// One line per 20 units of height, rounded up with a small tolerance: 20.001 and 40.0015 add no
// line, but 20.01 does. Zero and negative heights still give one line.
TEST(RecordDescription, LineLimitFollowsMeasuredHeight) {
    const std::pair<double, int> cases[] = {
        {0, 1}, {20, 1}, {20.001, 1}, {20.01, 2}, {39.9, 2}, {40, 2}, {40.0015, 2}, {60, 3}, {-5, 1},
    };
    for (const auto& [height, lines] : cases) {
        EXPECT_EQ(summaryLineLimit(height), lines) << height;
    }
}

// The height follows the width within limits. A prominent tile of width 180 gets 60, a third, and
// the height stops at 96; the other kind gets 60 for 60 and stops at 88. Narrow tiles of both
// kinds get 24.
TEST(HomeScreenModel, TilePictureAndLogoSizes) {
    const struct {
        double width;
        bool prominent;
        double height;
    } cases[] = {
        {180, true, 60}, {180, false, 88}, {20, true, 24}, {20, false, 24},
        {400, true, 96}, {60, false, 60},  {0, false, 24},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(homeTilePictureHeight(c.width, c.prominent), c.height) << c.width << " " << c.prominent;
    }
    EXPECT_DOUBLE_EQ(homeLogoWidth(372), 150);
    EXPECT_DOUBLE_EQ(homeLogoWidth(50), 0);
    // Only the exact lower-case text counts as sound, so an upper-case OK is treated like a
    // failure.
    EXPECT_TRUE(integrityIsSound("ok"));
    EXPECT_FALSE(integrityIsSound("Unavailable"));
    EXPECT_FALSE(integrityIsSound("OK"));
}

// The first argument and the cursor stand for separate records. The first drives the inspection
// caption and the header icon; the cursor drives the count, the arrows, the edit tile and the
// neighbour.
TEST(HomeScreenModel, TilesFollowRecordsAndHeader) {
    DeviceSettings settings;
    settings.Inspector = "Dana Reyes";

    // Seeded list, the middle record shown, the current record a stored Draft with a good header.
    const RecordCursor middle(seeded(), 7);
    HomeScreenModel model = homeScreenModel(withGoodHeader(record(12)), middle, settings);
    EXPECT_EQ(model.countText, "Records:  2");
    EXPECT_EQ(model.inspectionCaption, "Continue inspection");
    EXPECT_TRUE(model.inspectionShown);
    EXPECT_TRUE(model.previousEnabled);
    EXPECT_EQ(model.previousIcon, "previous active.png");
    EXPECT_TRUE(model.nextEnabled);
    EXPECT_EQ(model.nextIcon, "next active.png");
    EXPECT_TRUE(model.editEnabled);
    EXPECT_EQ(model.headerIcon, "header_001.png");
    EXPECT_EQ(model.settingsIcon, "settings.png");
    // The next record is preferred as the neighbour. The previous one is taken when there is no
    // next, as in the case below.
    EXPECT_EQ(model.neighbour, 12);

    // Last record: next disabled, the neighbour is the previous one.
    model = homeScreenModel(withGoodHeader(record(12)), RecordCursor(seeded(), 12), settings);
    EXPECT_FALSE(model.nextEnabled);
    EXPECT_EQ(model.nextIcon, "next inactive.png");
    EXPECT_EQ(model.neighbour, 7);

    // Completed current record: "New inspection".
    model = homeScreenModel(withGoodHeader(record(3, kStatusCompleted)), middle, settings);
    EXPECT_EQ(model.inspectionCaption, "New inspection");
    EXPECT_TRUE(model.inspectionShown);

    // A header that fails: inspection tile collapsed, header tile asks for attention.
    model = homeScreenModel(record(12), middle, settings);
    EXPECT_FALSE(model.inspectionShown);
    EXPECT_EQ(model.headerIcon, "header required_001.png");

    // Empty database, a fresh unsaved record, an inspector of blanks.
    settings.Inspector = " \t ";
    // The header passes here, so it is not what hides the inspection tile. An inspector setting of
    // only spaces and tabs counts as blank and turns the settings icon to its focus form.
    model = homeScreenModel(withGoodHeader(Inspection{}), RecordCursor({}, 0), settings);
    EXPECT_EQ(model.countText, "Records:  0");
    EXPECT_EQ(model.inspectionCaption, "New inspection");
    EXPECT_FALSE(model.inspectionShown);
    EXPECT_FALSE(model.previousEnabled);
    EXPECT_FALSE(model.nextEnabled);
    EXPECT_FALSE(model.editEnabled);
    EXPECT_EQ(model.editIcon, "edit inactive.png");
    EXPECT_EQ(model.settingsIcon, "settings focus.png");
    EXPECT_FALSE(model.neighbour);
}
