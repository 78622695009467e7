#include "RecordsFixture.h"

#include "Core/Guid.h"
#include "support/FixedClock.h"
#include "support/Messages.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace pole;
using namespace pole::test;
namespace fs = std::filesystem;

namespace {

using Records = RecordsFixture;
using namespace std::chrono_literals;

TEST_F(Records, TheFirstRecordHasTheDefaultHeaderTheInspectorAndAStampInTheZone) {
    test::FixedClock clock(test::utc(2024y / std::chrono::January / 15, 17h + 4min + 5s + 678ms));
    const Inspection record = db->createInspection(std::nullopt);

    EXPECT_GT(record.id, 0);
    EXPECT_EQ(record.status, kStatusDraft);
    EXPECT_EQ(record.header.customer, kDefaultCustomer);
    EXPECT_EQ(record.header.inspector, "Dana Reyes");
    EXPECT_EQ(record.header.location, "");
    EXPECT_EQ(record.uuid.size(), 38u);
    EXPECT_TRUE(isGuidText(record.uuid));
    // The clock's UTC reading moved by the zone's offset then: five hours in January.
    EXPECT_EQ(record.createdLocal, "2024-01-15T12:04:05.678");

    const auto rows =
        sql("SELECT uuid,created_local,status,customer,inspector,location,township,section,"
            "pole_number,species,construction_codes FROM inspections");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (SqlRow{record.uuid, record.createdLocal, "Draft", std::string(kDefaultCustomer), "Dana Reyes",
                               "", std::nullopt, std::nullopt, "", std::nullopt, std::nullopt}));
}

TEST_F(Records, TheStampTakesTheZonesOffsetAtTheMomentOfCreation) {
    const struct {
        std::chrono::system_clock::time_point now;
        const char* zone;
        const char* stamp;
    } cases[] = {
        // The spring change in the east: 07:00 UTC on 10 March 2024.
        {test::utc(2024y / std::chrono::March / 10, 6h + 59min + 59s + 999ms), "Eastern Standard Time",
         "2024-03-10T01:59:59.999"},
        {test::utc(2024y / std::chrono::March / 10, 7h), "Eastern Standard Time", "2024-03-10T03:00:00.000"},
        // The autumn change: 06:00 UTC on 3 November 2024, the hour from 1 a.m. twice.
        {test::utc(2024y / std::chrono::November / 3, 5h + 30min), "Eastern Standard Time", "2024-11-03T01:30:00.000"},
        {test::utc(2024y / std::chrono::November / 3, 6h + 30min), "Eastern Standard Time", "2024-11-03T01:30:00.000"},
        {test::utc(2024y / std::chrono::July / 15, 12h), "Hawaiian Standard Time", "2024-07-15T02:00:00.000"},
        {test::utc(2024y / std::chrono::July / 15, 12h), "US Mountain Standard Time", "2024-07-15T05:00:00.000"},
        // Behind UTC the local day, month and year are still the old ones.
        {test::utc(2025y / std::chrono::January / 1, 2h + 30min), "Pacific Standard Time", "2024-12-31T18:30:00.000"},
        {test::utc(2024y / std::chrono::March / 1, 3h), "Central Standard Time", "2024-02-29T21:00:00.000"},
    };
    test::FixedClock clock(cases[0].now);
    for (const auto& c : cases) {
        clock.set(c.now);
        db->setInspector("Dana Reyes", c.zone);
        const Inspection record = db->createInspection(std::nullopt);
        EXPECT_EQ(record.createdLocal, c.stamp) << c.zone;
        EXPECT_EQ(value(fmt::format("SELECT created_local FROM inspections WHERE id={}", record.id)), c.stamp);
    }
}

TEST_F(Records, NewRecordsCopyTheTemplateHeaderAndClearTheLocation) {
    Inspection first = db->createInspection(std::nullopt);
    first.header.customer = "North Coop";
    first.header.mapNumber = "M-9";
    first.header.location = "Mile 4";
    first.header.jobNumber = "J-77";
    first.header.township = 14;
    first.header.townshipDirection = "S";
    first.header.rangeNumber = 35;
    first.header.rangeDirection = "E";
    first.header.section = 7;
    first.header.side = "NE";
    first.header.weather = "Light Rain 12mph-NW 41F";
    first.poleNumber = "P-1";
    db->savePole(first);
    Inspection second = db->createInspection(std::nullopt);
    second.header.customer = "South Coop";
    db->saveHeader(second);

    // Without a template id the newest record is the template.
    const Inspection third = db->createInspection(std::nullopt);
    EXPECT_EQ(third.header.customer, "South Coop");
    // With one, that record's header is copied, the weather cut to its condition.
    const Inspection fourth = db->createInspection(first.id);
    EXPECT_EQ(fourth.header.customer, "North Coop");
    EXPECT_EQ(fourth.header.mapNumber, "M-9");
    EXPECT_EQ(fourth.header.jobNumber, "J-77");
    EXPECT_EQ(fourth.header.township, 14);
    EXPECT_EQ(fourth.header.townshipDirection, "S");
    EXPECT_EQ(fourth.header.rangeNumber, 35);
    EXPECT_EQ(fourth.header.rangeDirection, "E");
    EXPECT_EQ(fourth.header.section, 7);
    EXPECT_EQ(fourth.header.side, "NE");
    EXPECT_EQ(fourth.header.weather, "Light Rain");
    EXPECT_EQ(fourth.header.location, "");
    EXPECT_EQ(fourth.poleNumber, "");
    EXPECT_EQ(db->loadInspection(fourth.id).header.weather, "Light Rain");
    EXPECT_EQ(value(fmt::format("SELECT location || '/' || map_number || '/' || section FROM inspections WHERE id={}",
                                fourth.id)),
              "/M-9/7");

    EXPECT_THAT([&] { db->createInspection(9999); }, test::ThrowsWithText("Inspection not found"));
}

TEST_F(Records, SaveAndLoadKeepEveryMember) {
    Inspection record = passingRecord(db->createInspection(std::nullopt));
    record.notes = "5\xE2\x80\xB2 6\xE2\x80\xB3 split";
    record.fields["clearance"] = "12.5";
    record.fields["EDM"] = "1500";
    record.fields["warning_ack"] = "in memory only";
    record.fields["header_township"] = "14N";
    record.constructionCodes = {"B2", "A1"};
    record.inspectionMethods = {"S", "B"};
    record.extInt[0] = -42;
    record.extFloat[4] = 2.5;
    record.extText[2] = "tag";
    record.extBool[1] = false;
    record.extBool[4] = true;
    GpsReading fix;
    fix.latitude = 44.5;
    fix.longitude = -123.25;
    fix.utcTime = "2024-07-15T12:00:00Z";
    fix.horizontalAccuracy = 3.5;
    fix.fixQuality = 2;
    fix.satellitesUsed = 9;
    fix.hdop = 0.9;
    fix.positionSource = 1;
    record.gps = fix;
    db->savePole(record);

    const Inspection loaded = db->loadInspection(record.id);
    EXPECT_EQ(loaded.uuid, record.uuid);
    EXPECT_EQ(loaded.createdLocal, record.createdLocal);
    EXPECT_EQ(loaded.notes, record.notes);
    EXPECT_EQ(loaded.poleNumber, "P-100");
    auto expectedFields = record.fields;
    expectedFields.erase("warning_ack");
    EXPECT_EQ(loaded.fields, expectedFields);
    EXPECT_EQ(loaded.constructionCodes, record.constructionCodes);
    EXPECT_EQ(loaded.inspectionMethods, record.inspectionMethods);
    EXPECT_EQ(loaded.extInt, record.extInt);
    EXPECT_EQ(loaded.extFloat, record.extFloat);
    EXPECT_EQ(loaded.extText, record.extText);
    EXPECT_EQ(loaded.extBool, record.extBool);
    ASSERT_TRUE(loaded.gps);
    EXPECT_EQ(loaded.gps->latitude, 44.5);
    EXPECT_EQ(loaded.gps->longitude, -123.25);
    EXPECT_EQ(loaded.gps->utcTime, fix.utcTime);
    EXPECT_EQ(loaded.gps->horizontalAccuracy, 3.5);
    EXPECT_EQ(loaded.gps->fixQuality, 2);
    EXPECT_EQ(loaded.gps->satellitesUsed, 9);
    EXPECT_EQ(loaded.gps->hdop, 0.9);
    EXPECT_EQ(loaded.gps->positionSource, 1);
    EXPECT_FALSE(loaded.gps->accuracyMethod);

    const auto rows = sql(fmt::format(
        "SELECT construction_codes,inspection_methods,typeof(EDM),EDM,vintage,reading1,ext_int_1,ext_bool_2,"
        "ext_bool_5,ext_int_2,GPSAccuracyMethod,GPSPositionSource,header_township FROM inspections WHERE id={}",
        record.id));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (SqlRow{"A1,B2", "B,S", "integer", "1500", "1975", std::nullopt, "-42", "0", "1", std::nullopt,
                               std::nullopt, "1", "14N"}));

    // A key removed from the map is NULL after the next save and absent after the next load.
    record.fields.erase("clearance");
    db->savePole(record);
    EXPECT_EQ(value(fmt::format("SELECT clearance IS NULL FROM inspections WHERE id={}", record.id)), "1");
    EXPECT_EQ(db->loadInspection(record.id).fields.count("clearance"), 0u);

    EXPECT_THAT([&] { db->loadInspection(record.id + 100); }, test::ThrowsWithText("Inspection not found"));
}

TEST_F(Records, ListsReadBackAsSetsWhateverTheirSpacing) {
    const Inspection record = db->createInspection(std::nullopt);
    run(
        fmt::format("UPDATE inspections SET construction_codes='A1, B2, A1',inspection_methods=' S ,\t,B\r\n' "
                    "WHERE id={}",
                    record.id));
    const Inspection loaded = db->loadInspection(record.id);
    EXPECT_EQ(loaded.constructionCodes, (std::set<std::string>{"A1", "B2"}));
    EXPECT_EQ(loaded.inspectionMethods, (std::set<std::string>{"B", "S"}));
    db->savePole(loaded);
    EXPECT_EQ(value(fmt::format("SELECT construction_codes || '|' || inspection_methods FROM inspections WHERE id={}",
                                record.id)),
              "A1,B2|B,S");
}

TEST_F(Records, ASaveThatFailsTheChecksReturnsTheRecordToDraft) {
    Inspection record = passingRecord(db->createInspection(std::nullopt));
    record.fields["header_township"] = "14N";
    record.fields["header_range"] = "35E";
    record.fields["header_section"] = "7";
    db->completeInspection(record);
    const std::string where = fmt::format(" FROM inspections WHERE id={}", record.id);
    EXPECT_EQ(sql("SELECT status,header_township,header_range,header_section" + where),
              (std::vector<SqlRow>{{"Completed", std::nullopt, std::nullopt, std::nullopt}}));

    // A Completed record that still passes stays Completed; its typed location stays cleared.
    record.status = kStatusCompleted;
    db->savePole(record);
    EXPECT_EQ(sql("SELECT status,header_township" + where), (std::vector<SqlRow>{{"Completed", std::nullopt}}));
    EXPECT_EQ(db->loadInspection(record.id).status, kStatusCompleted);

    // A field problem sets it back to Draft and keeps the typed location.
    record.fields["vintage"] = "1700";
    db->savePole(record);
    EXPECT_EQ(sql("SELECT status,header_township,header_section" + where),
              (std::vector<SqlRow>{{"Draft", "14N", "7"}}));

    // So does a header problem alone.
    record.fields["vintage"] = "1975";
    db->completeInspection(record);
    record.header.weather = " ";
    db->savePole(record);
    EXPECT_EQ(value("SELECT status" + where), "Draft");

    // Saving never completes a record.
    record.header.weather = "Rain";
    record.status = kStatusDraft;
    db->savePole(record);
    EXPECT_EQ(value("SELECT status" + where), "Draft");
}

TEST_F(Records, CompletingARecordWithProblemsThrowsTheSentencesAndWritesNothing) {
    Inspection record = passingRecord(db->createInspection(std::nullopt));
    record.header.weather = "";
    record.fields["species"] = "";
    record.fields["boron_count"] = "9";
    record.poleNumber = "P-200";
    EXPECT_THAT(
        [&] { db->completeInspection(record); },
        test::ThrowsWithText("Weather is required. species is required. boron_count must be blank or 3 through 8. "));
    EXPECT_EQ(sql(fmt::format("SELECT status,pole_number,species FROM inspections WHERE id={}", record.id)),
              (std::vector<SqlRow>{{"Draft", "", std::nullopt}}));
}

TEST_F(Records, BoronAndSuperfumeFlagsAreStoredOnlyWithoutACount) {
    const struct {
        std::optional<std::string> flag;
        std::optional<std::string> count;
        std::optional<std::string> stored;
    } cases[] = {
        {"1", std::nullopt, "1"},
        {"1", "", "1"},
        {"1", "4", std::nullopt},
        {"0", std::nullopt, std::nullopt},
        {"yes", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    Inspection record = db->createInspection(std::nullopt);
    for (const auto& c : cases) {
        for (const std::string name : {"boron", "superfume"}) {
            record.fields.erase(name);
            record.fields.erase(name + "_count");
            if (c.flag) record.fields[name] = *c.flag;
            if (c.count) record.fields[name + "_count"] = *c.count;
        }
        db->savePole(record);
        EXPECT_EQ(sql(fmt::format("SELECT boron,superfume FROM inspections WHERE id={}", record.id)),
                  (std::vector<SqlRow>{{c.stored, c.stored}}))
            << c.flag.value_or("(absent)") << " / " << c.count.value_or("(absent)");
    }
}

TEST_F(Records, AFailedSaveLeavesTheStoredRecordAsItWas) {
    Inspection record = db->createInspection(std::nullopt);
    record.header.customer = "Kept Coop";
    record.poleNumber = "P-1";
    db->savePole(record);
    Inspection changed = record;
    changed.header.customer = "Lost Coop";
    changed.poleNumber = "P-2";
    changed.fields["EDM"] = "20001";  // breaks the column's check
    EXPECT_THROW(db->savePole(changed), std::runtime_error);
    EXPECT_EQ(sql(fmt::format("SELECT customer,pole_number,EDM FROM inspections WHERE id={}", record.id)),
              (std::vector<SqlRow>{{"Kept Coop", "P-1", std::nullopt}}));

    Inspection gone = record;
    gone.id = record.id + 50;
    EXPECT_THAT([&] { db->saveHeader(gone); }, test::ThrowsWithText("Record no longer exists"));
    EXPECT_THAT([&] { db->savePole(gone); }, test::ThrowsWithText("Record no longer exists"));
}

TEST_F(Records, DeleteNeedsTheMatchingUuid) {
    const Inspection keep = db->createInspection(std::nullopt);
    const Inspection target = db->createInspection(std::nullopt);
    EXPECT_FALSE(db->deleteInspection(target.id, keep.uuid));
    EXPECT_FALSE(db->deleteInspection(target.id + 10, target.uuid));
    EXPECT_EQ(value("SELECT count(*) FROM inspections"), "2");
    EXPECT_TRUE(db->deleteInspection(target.id, target.uuid));
    EXPECT_EQ(sql("SELECT id FROM inspections"), (std::vector<SqlRow>{{std::to_string(keep.id)}}));
    EXPECT_FALSE(db->deleteInspection(target.id, target.uuid));
}

TEST_F(Records, SearchLatestDraftAndPrevious) {
    // Ids 1 to 112, pole numbers chosen so that "12" matches by text and by id.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<112) "
        "INSERT INTO inspections(uuid,created_local,customer) SELECT 'u' || i,'2024-01-01T00:00:00.000','C' FROM n");
    run("UPDATE inspections SET pole_number='P-' || id");
    run("UPDATE inspections SET pole_number='X' WHERE id IN (12,112)");
    run("UPDATE inspections SET pole_number='A120' WHERE id=5");
    run("UPDATE inspections SET status='Completed' WHERE id>=110");

    const auto ids = [](const std::vector<Inspection>& records) {
        std::vector<std::int64_t> out;
        for (const auto& r : records) out.push_back(r.id);
        return out;
    };
    // Pole numbers holding "12", and id 12 exactly; id 112 matches neither.
    std::vector<std::int64_t> expected;
    for (int id = 112; id >= 1; --id) {
        const std::string pole = id == 12 || id == 112 ? "X" : id == 5 ? "A120" : "P-" + std::to_string(id);
        if (pole.find("12") != std::string::npos || id == 12) expected.push_back(id);
    }
    EXPECT_EQ(ids(db->searchInspections("12")), expected);
    EXPECT_EQ(db->searchInspections("").size(), 112u);
    EXPECT_EQ(db->searchInspections("").front().id, 112);
    EXPECT_TRUE(db->searchInspections(" 12").empty());
    EXPECT_TRUE(db->searchInspections("p-1").empty());  // case matters

    ASSERT_TRUE(db->latestDraft());
    EXPECT_EQ(db->latestDraft()->id, 109);
    ASSERT_TRUE(db->previousInspection(112));
    EXPECT_EQ(db->previousInspection(112)->id, 111);
    EXPECT_FALSE(db->previousInspection(1));
    run("UPDATE inspections SET status='Completed'");
    EXPECT_FALSE(db->latestDraft());
}

TEST_F(Records, TheHomeScreensPlaceGivesTheRecordItsNeighboursAndTheCompletedCount) {
    const RecordPlace none = db->recordPlace(1);
    EXPECT_FALSE(none.record);
    EXPECT_FALSE(none.previousId);
    EXPECT_FALSE(none.nextId);
    EXPECT_EQ(none.completed, 0u);

    // Ids 1 to 6 with 2 and 5 deleted; 3 and 4 Completed.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<6) "
        "INSERT INTO inspections(uuid,created_local,customer,pole_number) "
        "SELECT 'u' || i,'2024-01-01T00:00:00.000','C','P-' || i FROM n");
    run("DELETE FROM inspections WHERE id IN (2,5)");
    run("UPDATE inspections SET status='Completed' WHERE id IN (3,4)");
    const struct {
        std::int64_t wanted;
        std::int64_t shown;
        std::optional<std::int64_t> previous;
        std::optional<std::int64_t> next;
    } cases[] = {
        {1, 1, std::nullopt, 3},
        {3, 3, 1, 4},
        {4, 4, 3, 6},
        {6, 6, 4, std::nullopt},
        {2, 1, std::nullopt, 3},  // a deleted id, an unsaved record (0) or an unknown one: the oldest
        {0, 1, std::nullopt, 3},
        {99, 1, std::nullopt, 3},
    };
    for (const auto& c : cases) {
        const RecordPlace place = db->recordPlace(c.wanted);
        ASSERT_TRUE(place.record) << c.wanted;
        EXPECT_EQ(place.record->id, c.shown) << c.wanted;
        EXPECT_EQ(place.record->poleNumber, "P-" + std::to_string(c.shown)) << c.wanted;
        EXPECT_EQ(place.previousId, c.previous) << c.wanted;
        EXPECT_EQ(place.nextId, c.next) << c.wanted;
        EXPECT_EQ(place.completed, 2u) << c.wanted;
    }
}

TEST_F(Records, LocationsAreCheckedBeforeTheyAreStored) {
    const Inspection record = db->createInspection(std::nullopt);
    GpsReading fix;
    fix.latitude = 90;
    fix.longitude = -180;
    db->setLocation(record.id, fix);
    EXPECT_EQ(sql(fmt::format("SELECT latitude,longitude,GPSDateTimeUTC,GPSPositionSource FROM inspections WHERE id={}",
                              record.id)),
              (std::vector<SqlRow>{{"90.0", "-180.0", std::nullopt, std::nullopt}}));

    for (const auto& [lat, lon] :
         {std::pair{90.0001, 0.0}, std::pair{0.0, 180.5}, std::pair{-90.5, 0.0}, std::pair{std::nan(""), 0.0},
          std::pair{0.0, std::numeric_limits<double>::infinity()}}) {
        fix.latitude = lat;
        fix.longitude = lon;
        EXPECT_THAT([&] { db->setLocation(record.id, fix); },
                    test::ThrowsWithText<std::invalid_argument>("Invalid longitude or latitude."));
    }
    fix.latitude = 45;
    fix.longitude = -120;
    EXPECT_THAT([&] { db->setLocation(record.id + 5, fix); }, test::ThrowsWithText("Record no longer exists."));
    db->gpsEnabled = false;
    EXPECT_THAT([&] { db->setLocation(record.id, fix); },
                test::ThrowsWithText("GPS is disabled; coordinates were not changed."));
    EXPECT_EQ(value(fmt::format("SELECT latitude FROM inspections WHERE id={}", record.id)), "90.0");
}

TEST_F(Records, SavesWriteTheFixOnlyWhenThereIsOneAndGpsIsOn) {
    Inspection record = db->createInspection(std::nullopt);
    GpsReading fix;
    fix.latitude = 44.5;
    fix.longitude = -123.0;
    db->setLocation(record.id, fix);
    db->savePole(record);  // no fix on the record: the stored one stays
    EXPECT_EQ(value(fmt::format("SELECT latitude FROM inspections WHERE id={}", record.id)), "44.5");
    fix.latitude = 10;
    record.gps = fix;
    db->gpsEnabled = false;
    db->savePole(record);
    EXPECT_EQ(value(fmt::format("SELECT latitude FROM inspections WHERE id={}", record.id)), "44.5");
    db->gpsEnabled = true;
    db->savePole(record);
    EXPECT_EQ(value(fmt::format("SELECT latitude FROM inspections WHERE id={}", record.id)), "10.0");
}

TEST_F(Records, TheInspectorAndZoneOfNewRecords) {
    db->setInspector("Lee Park", "Pacific Standard Time");
    EXPECT_EQ(db->createInspection(std::nullopt).header.inspector, "Lee Park");
    EXPECT_THAT([&] { db->setInspector("Other", "Pacific"); },
                test::ThrowsWithText("Select a supported US time zone."));
    EXPECT_EQ(db->createInspection(std::nullopt).header.inspector, "Lee Park");
}

TEST_F(Records, DrawingBytesComeOnlyFromFilesInsideTheMediaFolder) {
    Inspection record = db->createInspection(std::nullopt);
    const std::string where = fmt::format(" FROM inspections WHERE id={}", record.id);
    const fs::path drawing = media() / std::to_string(record.id) / "drawing-a.bmp";
    writeFile(drawing, "BMdrawing");
    writeFile(dataFolder.path() / "secret.txt", "secret");
    fs::create_symlink(dataFolder.path() / "secret.txt", media() / "escape.bmp");

    record.fields["drawing_path"] = drawing.string();
    db->savePole(record);
    EXPECT_EQ(value("SELECT drawing_data" + where), "BMdrawing");

    // Same path and stored bytes: the file is not read again.
    fs::remove(drawing);
    db->savePole(record);
    EXPECT_EQ(value("SELECT drawing_data" + where), "BMdrawing");

    const struct {
        std::string path;
        std::optional<std::string> stored;
    } cases[] = {
        {(media() / "missing.bmp").string(), std::nullopt},
        {"", std::nullopt},
        {(dataFolder.path() / "secret.txt").string(), std::nullopt},
        {(media() / ".." / "secret.txt").string(), std::nullopt},
        {"../secret.txt", std::nullopt},
        {"escape.bmp", std::nullopt},
        {(media() / "escape.bmp").string(), std::nullopt},
        {"/etc/passwd", std::nullopt},
        {media().string(), std::nullopt},
        {"legacy/drawing.bmp", "BMlegacy"},  // stored relative to the media folder by the migration
    };
    writeFile(media() / "legacy" / "drawing.bmp", "BMlegacy");
    for (const auto& c : cases) {
        record.fields["drawing_path"] = c.path;
        db->savePole(record);
        EXPECT_EQ(value("SELECT drawing_data" + where), c.stored) << c.path;
    }

    writeFile(media() / "empty.bmp", "");
    record.fields["drawing_path"] = "empty.bmp";
    db->savePole(record);
    EXPECT_EQ(value("SELECT typeof(drawing_data) || length(drawing_data)" + where), "blob0");
}

}  // namespace
