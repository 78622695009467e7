#include "Reports/ExportTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

using namespace pole;

namespace {

Inspection record(std::int64_t id, std::int32_t status) {
    Inspection r;
    r.id = id;
    r.status = status;
    return r;
}

ExportDefinition definitionOf(std::vector<std::string> sources, std::string records = "all") {
    ExportDefinition d;
    d.records = std::move(records);
    for (const std::string& source : sources) d.fields.push_back({source, "H " + source, 22.0});
    return d;
}

std::vector<std::int64_t> idsOf(const ExportTable& table) {
    std::vector<std::int64_t> ids;
    for (const Inspection& r : table.records) ids.push_back(r.id);
    return ids;
}

// A record with every value an export column can show.
Inspection fullRecord() {
    Inspection r = record(-7, kStatusCompleted);
    r.uuid = "{3F2504E0-4F89-41D3-9A0C-0305E82C3301}";
    r.createdLocal = "2024-05-06T07:08:09.123";
    r.header.customer = "Ridge Co-op";
    r.header.inspector = "J. Doe";
    r.header.weather = "Cloudy";
    r.header.mapNumber = "M-4";
    r.header.location = "North line";
    r.header.jobNumber = "J 100";
    r.header.side = "E";
    r.header.township = 12;
    r.header.townshipDirection = "N";
    r.header.rangeNumber = 3;
    r.header.rangeDirection = "W";
    r.header.section = 36;
    r.poleNumber = "P-17";
    r.notes = "leaning\ttwo lines\nsecond";
    r.fields = {{"reading1", "4.5"},
                {"species", "SP"},
                {"EDM", "1234"},
                {"disposition", "REJECT"},
                {"effective_basis", "C"},
                {"guy_markers", "2"},
                {"construction_order", "B2, A1"}};
    r.constructionCodes = {"A1", "B2"};
    r.inspectionMethods = {"sound", "Bore", "excavate"};
    GpsReading g;
    g.latitude = 0.1;
    g.longitude = -120.5;
    g.horizontalAccuracy = 3.25;
    g.utcTime = "2024-05-06T14:08:09Z";
    g.positionSource = 1;
    g.satellitesUsed = 9;
    g.hdop = 0.9;
    g.fixQuality = 2;
    g.accuracyMethod = 1;
    r.gps = g;
    r.extInt[0] = -42;
    r.extFloat[4] = 2.5;
    r.extText[1] = "free text";
    r.extBool[2] = false;
    r.extBool[4] = true;
    return r;
}

TEST(ExportTable, RecordChoiceAndOrder) {
    const std::vector<Inspection> records{record(5, kStatusCompleted), record(2, kStatusDraft),
                                          record(3, kStatusCompleted), record(1, kStatusCompleted),
                                          record(4, kStatusDraft)};
    const struct {
        const char* choice;
        std::vector<std::int64_t> ids;
        std::vector<std::string> statuses;
    } cases[] = {
        {"all", {1, 2, 3, 4, 5}, {"Completed", "Draft", "Completed", "Draft", "Completed"}},
        {"saved", {1, 3, 5}, {"Completed", "Completed", "Completed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const ExportTable table = buildExportTable(records, definitionOf({"status", "record_id"}, c.choice));
        EXPECT_EQ(idsOf(table), c.ids);
        EXPECT_EQ(table.columnNames, (std::vector<std::string>{"H status", "H record_id"}));
        ASSERT_EQ(table.rows.size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(table.rows[i], (std::vector<std::string>{c.statuses[i], std::to_string(c.ids[i])}));
        }
        EXPECT_EQ(table.definition.records, c.choice);
        EXPECT_EQ(table.definition.fields.size(), 2u);
    }

    // No Completed record: headings and no rows.
    const ExportTable none = buildExportTable({record(9, kStatusDraft)}, definitionOf({"pole_number"}, "saved"));
    EXPECT_EQ(none.columnNames, (std::vector<std::string>{"H pole_number"}));
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(none.records.empty());
}

TEST(ExportTable, KeepCompletedCountsRemovedAndKeepsOrder) {
    std::vector<Inspection> records{record(8, kStatusCompleted), record(1, kStatusDraft), record(3, kStatusCompleted),
                                    record(2, 7)};
    EXPECT_EQ(keepCompletedInspections(records), 2u);
    std::vector<std::int64_t> ids;
    for (const Inspection& r : records) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{8, 3}));
}

TEST(ExportTable, TextOfEverySource) {
    Inspection bare = record(3, kStatusDraft);
    bare.header.townshipDirection = "S";  // a direction without a number shows nothing
    bare.fields["construction_mode"] = "manual";
    bare.fields["construction_manual"] = "H-FRAME";
    Inspection weakFix = record(4, kStatusDraft);
    weakFix.gps = GpsReading{};  // source 0, optional members absent

    const struct {
        const char* source;
        const char* full;
        const char* bare;
        const char* weakFix;
    } cases[] = {
        {"record_id", "-7", "3", "4"},
        {"uuid", "{3F2504E0-4F89-41D3-9A0C-0305E82C3301}", "", ""},
        {"status", "Completed", "Draft", "Draft"},
        {"inspection_datetime", "2024-05-06T07:08:09.123", "", ""},
        {"customer", "Ridge Co-op", kDefaultCustomer, kDefaultCustomer},
        {"inspector", "J. Doe", "", ""},
        {"weather", "Cloudy", "", ""},
        {"map_number", "M-4", "", ""},
        {"location", "North line", "", ""},
        {"job_number", "J 100", "", ""},
        {"side", "E", "", ""},
        {"township", "12N", "", ""},
        {"range", "3W", "", ""},
        {"section", "36", "", ""},
        {"pole_number", "P-17", "", ""},
        {"notes", "leaning\ttwo lines\nsecond", "", ""},
        {"construction", "B2, A1", "H-FRAME", ""},
        {"inspection_methods", "Bore, excavate, sound", "", ""},
        {"resistance", "4.5", "", ""},
        {"species", "SP", "", ""},
        {"disposition", "REJECT", "", ""},
        {"effective_basis", "C", "", ""},
        {"guy_markers", "2", "", ""},
        {"EDM", "1234", "", ""},
        {"vintage", "", "", ""},
        {"latitude", "0.10000000000000001", "", "0"},
        {"longitude", "-120.5", "", "0"},
        {"gps_datetime_utc", "2024-05-06T14:08:09Z", "", ""},
        {"gps_horizontal_accuracy", "3.25", "", ""},
        {"gps_hdop", "0.90000000000000002", "", ""},
        {"gps_fix_quality", "2", "", ""},
        {"gps_satellites_used", "9", "", ""},
        {"gps_position_source", "1", "", ""},
        {"gps_accuracy_method", "1", "", ""},
        {"ext_int_1", "-42", "", ""},
        {"ext_int_2", "", "", ""},
        {"ext_float_5", "2.5", "", ""},
        {"ext_text_2", "free text", "", ""},
        {"ext_bool_3", "0", "", ""},
        {"ext_bool_5", "1", "", ""},
        {"ext_bool_1", "", "", ""},
        {"image_1", "", "", ""},
        {"decay_diagram", "", "", ""},
    };
    std::vector<std::string> sources;
    for (const auto& c : cases) sources.emplace_back(c.source);
    const ExportTable table = buildExportTable({bare, fullRecord(), weakFix}, definitionOf(sources));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(idsOf(table), (std::vector<std::int64_t>{-7, 3, 4}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].source);
        EXPECT_EQ(table.rows[0][i], cases[i].full);
        EXPECT_EQ(table.rows[1][i], cases[i].bare);
        EXPECT_EQ(table.rows[2][i], cases[i].weakFix);
    }
}

TEST(ExportTable, NumberTexts) {
    const auto bits = [](std::uint64_t b) { return std::bit_cast<double>(b); };
    const struct {
        std::optional<double> value;
        const char* text;
    } cases[] = {
        {std::nullopt, ""},
        {45.5, "45.5"},
        {12.0, "12"},
        {0.1, "0.10000000000000001"},
        {0.00001, "1.0000000000000001e-05"},
        {0.0001, "0.0001"},
        {-2.5, "-2.5"},
        {-0.0, "-0"},
        {1e16, "10000000000000000"},
        {1e17, "1e+17"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {bits(0x7FF8'0000'0000'0000ULL), "nan"},
        {bits(0xFFF8'0000'0000'0000ULL), "-nan(ind)"},  // what 0.0 / 0.0 gives on x86
        {bits(0xFFF8'0000'0000'0001ULL), "-nan"},
        {bits(0x7FF8'0000'0000'0001ULL), "nan"},
        {bits(0x7FF0'0000'0000'0001ULL), "nan(snan)"},
        {bits(0xFFF4'0000'0000'0000ULL), "-nan(snan)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatExportNumber(c.value), c.text);
    }
}

}  // namespace
