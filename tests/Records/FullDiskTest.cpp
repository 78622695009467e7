// A backup and a restore on a real small file system that fills up while they
// write (the failing writer's tests are beside the other backup and restore
// tests): the sentence, the previous backup byte for byte, no temporary file,
// the live records as they were and sound.
#include "Records/Database.h"

#include "BackupFixture.h"
#include "support/Messages.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::DataFolder;

constexpr const char* kAllRecords = "SELECT *,hex(drawing_data) FROM inspections ORDER BY id";

TEST(FullDisk, BackupAndRestoreOnARealSmallDiskThatFillsUp) {
    if (const auto folder = test::smallDiskFolder()) {
        const fs::path filler = *folder / "filler";
        DataFolder live{*folder / "live"};
        test::addSampleRecords(live);
        const fs::path target = *folder / "out" / "records.veskbackup";
        test::writeFile(target, "an older backup");
        const std::string liveBefore = live.query(kAllRecords);

        const fs::path measure = *folder / "measure.veskbackup";
        const std::size_t before = test::freeBytes(*folder);
        live.db->backup(measure, 17);
        const std::size_t needed = before - test::freeBytes(*folder);
        for (const std::size_t left : test::failurePoints(needed, 2)) {
            SCOPED_TRACE(testing::Message() << "backup with " << left << " of " << needed << " bytes free");
            test::fillDisk(filler, left);
            EXPECT_THAT([&] { live.db->backup(target, 17); }, test::ThrowsWithText(test::DiskFullSentence()));
            fs::remove(filler);
            EXPECT_EQ(test::readFile(target), "an older backup");
            EXPECT_EQ(test::folderEntries(target.parent_path()), std::vector<std::string>{"records.veskbackup"});
            EXPECT_EQ(live.query("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(live.query(kAllRecords), liveBefore);
        }

        // A restore first stages a whole copy of the backup: less room than
        // the backup takes stops it at some step.
        DataFolder other{*folder / "other"};
        other.run("INSERT INTO inspections(uuid,created_local,customer) VALUES('{other}','t','Other')");
        const std::string otherBefore = other.query(kAllRecords);
        const std::vector<std::string> dataBefore = test::folderEntries(other.root);
        const std::vector<std::string> mediaBefore = test::folderEntries(other.media);
        const std::size_t backupSize = fs::file_size(measure);
        for (const std::size_t left : {std::size_t{0}, backupSize / 3, backupSize * 2 / 3}) {
            SCOPED_TRACE(testing::Message() << "restore with " << left << " bytes free, backup of " << backupSize);
            test::fillDisk(filler, left);
            EXPECT_THAT([&] { other.db->restore(measure, other.root); },
                        test::ThrowsWithText(test::DiskFullSentence()));
            fs::remove(filler);
            EXPECT_EQ(other.query("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(other.query(kAllRecords), otherBefore);
            EXPECT_EQ(test::folderEntries(other.root), dataBefore);
            EXPECT_EQ(test::folderEntries(other.media), mediaBefore);
        }
        return;
    }
    test::runOnSmallDisk(16 << 20);
}

}  // namespace
}  // namespace pole
