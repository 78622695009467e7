#include "Reports/InspectionSource.h"

#include "Records/Database.h"

#include "ExportFixtures.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <memory>

namespace pole {
namespace {

std::vector<std::int64_t> idsOf(const std::vector<Inspection>& records) {
    std::vector<std::int64_t> ids;
    for (const Inspection& record : records) ids.push_back(record.id);
    return ids;
}

// Twenty records, three deleted: a read of neighbouring ids must skip the
// gaps, and a list in any order must come back in that order.
class InspectionSources : public test::ExportFixture {
protected:
    InspectionSources() {
        for (int n = 0; n < 20; ++n) {
            Inspection record = db.createInspection(std::nullopt);
            record.poleNumber = "P" + std::to_string(n);
            db.savePole(record);
            if (n == 5 || n == 13 || n == 19) {
                db.deleteInspection(record.id, record.uuid);
            } else {
                stored.push_back(record.id);
            }
        }
    }
    std::vector<std::int64_t> stored;
};

TEST_F(InspectionSources, LoadGivesTheRecordsOfTheIdsInTheirOrder) {
    const DatabaseInspections database(db);
    const ListedInspections listed(db.searchInspections(""));
    EXPECT_EQ(database.ids(), stored);
    EXPECT_EQ(listed.ids(), stored);

    const std::vector<std::int64_t> reversed(stored.rbegin(), stored.rend());
    const std::vector<std::int64_t> spread{stored[0], stored[12]};
    const std::vector<std::int64_t> cases[] = {stored, reversed, spread, {stored[5]}, {}};
    for (const InspectionSource* source :
         {static_cast<const InspectionSource*>(&database), static_cast<const InspectionSource*>(&listed)}) {
        for (const std::vector<std::int64_t>& ids : cases) {
            const std::vector<Inspection> records = source->load(ids);
            EXPECT_EQ(idsOf(records), ids);
            for (const Inspection& record : records)
                EXPECT_EQ(record.poleNumber, db.loadInspection(record.id).poleNumber);
        }
        // A deleted record between two stored ones, and one past the end.
        for (const std::vector<std::int64_t>& missing :
             {std::vector<std::int64_t>{stored[4], stored[4] + 1, stored[5]}, {stored.back() + 1}}) {
            EXPECT_EQ(test::messageOf([&] { source->load(missing); }), "Inspection not found");
        }
    }

    std::vector<std::int64_t> visited;
    forEachInspection(database, stored, [&](Inspection& record) { visited.push_back(record.id); });
    EXPECT_EQ(visited, stored);
}

}  // namespace
}  // namespace pole
