#include "Core/Inspection.h"

#include <gtest/gtest.h>

using namespace pole;

namespace {

TEST(Inspection, DefaultsAreEmpty) {
    const Inspection record;
    EXPECT_EQ(record.id, 0);
    EXPECT_EQ(record.status, kStatusDraft);
    EXPECT_TRUE(record.fields.empty());
    EXPECT_FALSE(record.gps.has_value());
    EXPECT_TRUE(record.constructionCodes.empty() && record.inspectionMethods.empty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(record.extInt[i] || record.extFloat[i] || record.extText[i] || record.extBool[i]);
    }
    EXPECT_EQ(record.header.customer, "Delvaro Valley Electric Cooperative");
    EXPECT_EQ(record.header.townshipDirection, "N");
    EXPECT_EQ(record.header.rangeDirection, "W");
    EXPECT_FALSE(record.header.township || record.header.rangeNumber || record.header.section);
    EXPECT_EQ(kInspectionFieldNames.size(), 41u);
    EXPECT_STREQ(kInspectionFieldNames.front(), "tablet_method_marks");
    EXPECT_STREQ(kInspectionFieldNames.back(), "EDM");
}

TEST(Inspection, FieldValueNeverInserts) {
    Inspection record;
    record.fields["species"] = "DF";
    EXPECT_EQ(inspectionFieldValue(record, "species"), "DF");
    EXPECT_EQ(inspectionFieldValue(record, std::string("class")), "");
    EXPECT_EQ(inspectionFieldValue(record, "class"), "");
    EXPECT_EQ(record.fields.size(), 1u);
}

TEST(Inspection, FormatsOptionalNumbers) {
    EXPECT_EQ(formatOptionalInt(std::nullopt), "");
    EXPECT_EQ(formatOptionalInt(-14), "-14");
    EXPECT_EQ(formatOptionalIntWithSuffix(14, "N"), "14N");
    EXPECT_EQ(formatOptionalIntWithSuffix(std::nullopt, "N"), "");
}

TEST(Inspection, ParseIndexAfterPrefix) {
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {{"B12", 12}, {"B12x", 12}, {"B", -1}, {"Bx", -1}, {"B4294967296", -1}, {"", -1}, {"A007", 7}};
    for (const auto& c : cases) EXPECT_EQ(parseIndexAfterPrefix(c.text), c.expected) << c.text;
}

TEST(Inspection, FilterReportInspectionsKeepsOrder) {
    auto make = [](std::int64_t id, int status, const char* disposition) {
        Inspection r;
        r.id = id;
        r.status = status;
        r.fields["disposition"] = disposition;
        return r;
    };
    const std::vector<Inspection> all{make(1, 1, "DANGER"),  make(2, 1, "danger"), make(3, 0, "REJECT"),
                                      make(4, 1, "REJECT "), make(5, 1, "REJECT"), make(6, 1, "")};
    auto ids = [](std::vector<Inspection> v, bool rejectsOnly) {
        v.erase(filterReportInspections(v.begin(), v.end(), rejectsOnly), v.end());
        std::vector<std::int64_t> out;
        for (const auto& r : v) out.push_back(r.id);
        return out;
    };
    EXPECT_EQ(ids(all, true), (std::vector<std::int64_t>{1, 5}));
    EXPECT_EQ(ids(all, false), (std::vector<std::int64_t>{1, 2, 4, 5, 6}));
}

TEST(GpsNames, ComPortsAndBaudRates) {
    for (const char* ok : {"COM1", "COM5", "COM99999"}) EXPECT_TRUE(isComPortName(ok)) << ok;
    for (const char* bad : {"COM", "COM0", "COM05", "COM123456", "com5", "COM5 ", "LPT1", ""})
        EXPECT_FALSE(isComPortName(bad)) << bad;
    for (int rate : {1200, 4800, 115200, 921600}) EXPECT_TRUE(isSupportedBaud(rate));
    for (int rate : {0, 14400, -4800, 1000000}) EXPECT_FALSE(isSupportedBaud(rate));
}

}  // namespace
