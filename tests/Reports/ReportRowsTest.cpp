#include "Reports/ReportRows.h"

#include "Reports/ReportFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace pole;
using namespace pole::reports;
using test::reportIds;
using test::reportRecord;
using test::reportRows;

namespace {

Inspection withDisposition(std::int64_t id, std::int32_t status, const std::string& disposition) {
    Inspection record = reportRecord(id, "2024-05-01T09:00:00.000", {{"disposition", disposition}});
    record.status = status;
    return record;
}

// The marks 2 to 7 as a string of 0 and 1, easy to read in a table.
std::string methodMarks(const Row& row) {
    std::string text;
    for (std::size_t i = 2; i < row.marks.size(); ++i) text += row.marks[i] ? '1' : '0';
    return text;
}

Inspection withMethods(std::set<std::string> methods, std::map<std::string, std::string> fields) {
    Inspection record = reportRecord(1, "2024-05-01T09:00:00.000", std::move(fields));
    record.inspectionMethods = std::move(methods);
    return record;
}

TEST(ReportSelection, KeepsCompletedRecordsAndExactRejectsInOrder) {
    const std::vector<Inspection> records{withDisposition(1, kStatusDraft, "REJECT"),
                                          withDisposition(2, kStatusCompleted, "REJECT"),
                                          withDisposition(3, kStatusCompleted, ""),
                                          withDisposition(4, kStatusCompleted, "reject"),
                                          withDisposition(5, kStatusCompleted, "REJECT "),
                                          withDisposition(6, kStatusCompleted, "DANGER"),
                                          withDisposition(7, kStatusDraft, "")};
    EXPECT_EQ(reportIds(records, false), (std::vector<std::int64_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(reportIds(records, true), (std::vector<std::int64_t>{2, 6}));
    EXPECT_TRUE(reportRows({withDisposition(1, kStatusDraft, ""), withDisposition(2, kStatusDraft, "")}, Layout::Legacy)
                    .empty());
}

TEST(ReportSelection, ReportOrderIsCreationTimeThenId) {
    std::vector<Inspection> records{
        reportRecord(5, "2024-05-01T10:00:00.000"), reportRecord(9, "2024-05-01T09:00:00.000"),
        reportRecord(3, "2024-05-01T10:00:00.000"), reportRecord(1, "2024-05-02T08:00:00.000"),
        reportRecord(7, "2024-04-30T23:59:59.999")};
    EXPECT_EQ(reportIds(records, false), (std::vector<std::int64_t>{7, 9, 3, 5, 1}));

    std::vector<Row> rows = reportRows(records, Layout::Customer);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().inspection.id, 7);
    EXPECT_EQ(rows.back().poleNumber, "P1");
}

TEST(ReportRow, CopiesTextsUnchangedAndBuildsRemarks) {
    Inspection record = reportRecord(17, "2024-05-01T09:00:00.000",
                                     {{"vintage", " 1962 "},
                                      {"species", "SP"},
                                      {"preservative", "CR"},
                                      {"class", "4"},
                                      {"height", "40"},
                                      {"original", "38.5"},
                                      {"effective", "36"},
                                      {"previous_treatment", "F2018"},
                                      {"decay_this", "1.5"},
                                      {"decay_last", "0"},
                                      {"boron_count", "2"},
                                      {"superfume_count", "3"},
                                      {"transformers", "1"},
                                      {"estimated", "1"},
                                      {"internal_treat", "1"},
                                      {"construction_mode", "manual"},
                                      {"construction_manual", "C-7 TAP"}});
    record.header.location = "Mill Rd & 4th";
    record.notes = "Woodpecker holes";
    const Row row = makeRow(record, Layout::Legacy);
    EXPECT_EQ(row.inspection.id, 17);
    EXPECT_EQ(row.poleNumber, "P17");
    EXPECT_EQ(row.location, "Mill Rd & 4th");
    EXPECT_EQ(row.vintage, " 1962 ");
    EXPECT_EQ(row.species, "SP");
    EXPECT_EQ(row.preservative, "CR");
    EXPECT_EQ(row.poleClass, "4");
    EXPECT_EQ(row.height, "40");
    EXPECT_EQ(row.construction, "C-7 TAP");
    EXPECT_EQ(row.original, "38.5");
    EXPECT_EQ(row.effective, "36");
    EXPECT_EQ(row.previousTreatment, "F2018");
    EXPECT_EQ(row.decayThis, "1.5");
    EXPECT_EQ(row.decayLast, "0");
    EXPECT_EQ(row.boronCount, "2");
    EXPECT_EQ(row.superfumeCount, "3");
    EXPECT_EQ(row.remarks, "Woodpecker holes");
    EXPECT_TRUE(row.marks[0]);
    EXPECT_TRUE(row.marks[1]);
    EXPECT_TRUE(row.internalTreat);
    EXPECT_FALSE(row.rejectOrDanger);

    const struct {
        std::string disposition;
        std::string notes;
        std::string remarks;
        bool rejectOrDanger;
    } cases[] = {
        {"REJECT", "Shell rot", "REJECT Shell rot", true},
        {"DANGER", "", "DANGER ", true},
        {"Reject", "Shell rot", "Shell rot", false},
        {"REJECT ", "x", "x", false},
        {"RESTORE", "", "", false},
    };
    for (const auto& c : cases) {
        record.fields = {{"disposition", c.disposition}, {"transformers", "yes"}};
        record.notes = c.notes;
        const Row r = makeRow(record, Layout::Customer);
        EXPECT_EQ(r.remarks, c.remarks) << c.disposition;
        EXPECT_EQ(r.rejectOrDanger, c.rejectOrDanger) << c.disposition;
        EXPECT_FALSE(r.marks[0]);
    }
}

TEST(ReportRow, ConstructionCodesFollowTheRecordedOrder) {
    Inspection record = reportRecord(1, "2024-05-01T09:00:00.000", {{"construction_order", "C3, A1"}});
    record.constructionCodes = {"A1", "C3"};
    EXPECT_EQ(makeRow(record, Layout::Legacy).construction, "C3, A1");
}

TEST(ReportRow, LegacyMethodMarks) {
    // Marks 2 to 7; the legacy form never sets 4 and 5.
    const struct {
        std::set<std::string> methods;
        std::string decayThis;
        std::string marks;
    } cases[] = {
        {{"Excavate"}, "0", "000010"},
        {{"Excavate"}, "", "000010"},
        {{"Full Excavate"}, " 0.0 ", "000000"},  // parsed untrimmed: neither blank nor zero
        {{"Partial Excavate"}, "\t", "000010"},
        {{}, "1.5", "000001"},
        {{"Excavate"}, "-2", "000000"},
        {{"Excavate"}, "2a", "000000"},
        {{"Visual", "Sound & Bore"}, "", "110000"},
        {{"Sound and Bore", "Partial"}, "", "010000"},  // "Partial" alone is no excavation here
        {{"visual", "Excavated"}, "", "000000"},
    };
    for (const auto& c : cases) {
        const Row row = makeRow(withMethods(c.methods, {{"decay_this", c.decayThis}}), Layout::Legacy);
        EXPECT_EQ(methodMarks(row), c.marks) << "decay this \"" << c.decayThis << "\"";
    }
    // Any layout value other than the customer form is the legacy form.
    EXPECT_EQ(methodMarks(makeRow(withMethods({"Excavate"}, {{"decay_this", "3"}}), static_cast<Layout>(7))), "000001");
}

TEST(ReportRow, CustomerMethodMarks) {
    const struct {
        std::set<std::string> methods;
        std::string effective;
        std::string disposition;
        std::string marks;
    } cases[] = {
        {{"Partial"}, "", "", "001000"},
        {{"Partial Excavate"}, "36", "", "000100"},
        {{"Excavate"}, "0", "", "000010"},
        {{"EXCAVATED"}, "12.25", "", "000001"},
        {{"Excavated", "Partial"}, "30", "", "000101"},
        {{"Full Excavate"}, "-1", "", "000000"},
        {{"Visual", "Full Excavate"}, "30", "REJECT", "010000"},
        {{}, "", "DANGER", "010000"},
        {{"Visual", "Sound & Bore"}, "", "", "110000"},
    };
    for (const auto& c : cases) {
        const Row row = makeRow(withMethods(c.methods, {{"effective", c.effective}, {"disposition", c.disposition}}),
                                Layout::Customer);
        EXPECT_EQ(methodMarks(row), c.marks) << "effective \"" << c.effective << "\" " << c.disposition;
    }
}

TEST(ReportRow, StoredTabletMarksWinWhileTheRecordIsUnchanged) {
    const auto record = [](const std::string& stored, const std::string& effective) {
        Inspection r = withMethods({"Visual", "Sound & Bore"},
                                   {{"original", "40"}, {"effective", effective}, {"decay_this", "2"}});
        r.fields["tablet_method_marks"] = stored;
        return r;
    };
    const std::string snapshot = methodMarksKey(record("", "38"));
    const struct {
        std::string stored;
        std::string effective;
        std::string legacy;
        std::string customer;
    } cases[] = {
        // Taken: marks 2 and 4, legacy mark 6 follows mark 4.
        {"101000:" + snapshot, "38", "101010", "101000"},
        {"010101:" + snapshot, "38", "010101", "010101"},
        // The effective circumference changed since: marks from the methods.
        {"101000:" + snapshot, "37", "110001", "110000"},
        // Malformed: colon in sixth place, a digit 2, nothing after the colon.
        {"10100:" + snapshot, "38", "110001", "110000"},
        {"102000:" + snapshot, "38", "110001", "110000"},
        {"101000:", "38", "110001", "110000"},
        {"101000", "38", "110001", "110000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(methodMarks(makeRow(record(c.stored, c.effective), Layout::Legacy)), c.legacy) << c.stored;
        EXPECT_EQ(methodMarks(makeRow(record(c.stored, c.effective), Layout::Customer)), c.customer) << c.stored;
    }

    // They also override the reject rule of the customer form.
    Inspection rejected = record("100000:" + snapshot, "38");
    rejected.fields["disposition"] = "REJECT";
    EXPECT_EQ(methodMarks(makeRow(rejected, Layout::Customer)), "100000");
    ASSERT_TRUE(tabletMethodMarks(rejected).has_value());
    EXPECT_EQ(*tabletMethodMarks(rejected), (std::array<bool, 6>{true, false, false, false, false, false}));
}

TEST(ReportRow, SnapshotQuotesMethodsThenMeasurements) {
    Inspection record =
        withMethods({"Visual", "Sound & Bore"}, {{"original", "40"}, {"effective", "38"}, {"decay_this", "2"}});
    EXPECT_EQ(methodMarksKey(record), R"("Sound & Bore""Visual""40""38""2""")");
    record.inspectionMethods = {"a\"b"};
    record.fields = {{"decay_last", "c\\d"}};
    EXPECT_EQ(methodMarksKey(record), std::string(R"("a\"b")") + R"("""""")" + R"("c\\d")");
}

}  // namespace
