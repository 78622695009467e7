/*
 * Checks how a record's photograph slots fill, close their gaps and empty, and when the file
 * behind a deleted photograph may be removed from disk. The fixture opens a new database in a
 * temporary folder and makes one inspection with a media folder of its own. Filling and compaction
 * go through the database, which returns an updated record; the file deletion is a separate call
 * that takes the old path, that updated record and the media folder. So a path has to be read
 * before its slot is cleared, and the deletion has to be judged against the record as it stands
 * afterwards.
 */
#include "Documentation/PhotoSlots.h"

#include "Core/Files.h"
#include "Core/MediaFolders.h"
#include "Records/Database.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The two images differ in type, length and bytes, so a comparison of bytes tells which of them a
// slot holds.
const ImageData kJpeg{"image/jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0x01}};
const ImageData kPng{"image/png", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x02}};

class PhotoSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        database =
            std::make_unique<Database>(data / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
        record = database->createInspection(std::nullopt);
        media = database->mediaFolder();
        own = recordMediaFolder(media, record.id);
        fs::create_directories(own);
    }

    // Declared before the database so that it is destroyed after it: the database file lies in
    // this folder.
    pole::test::TempDir data;
    std::unique_ptr<Database> database;
    Inspection record;
    fs::path media;
    fs::path own;
};

TEST_F(PhotoSlotsTest, SlotsOneAndThreeCompactToOneAndTwo) {
    database->setPhoto(record, 1, kJpeg);
    database->setPhoto(record, 3, kPng);
    EXPECT_FALSE(photoSlotFilled(*database, record, 2));

    // Slots 1 and 3 are filled and 2 is empty. The update closes the gap, so the PNG moves from 3
    // to 2 and slot 3 becomes free.
    record = database->updatePhotos(record, std::nullopt);
    EXPECT_TRUE(photoSlotFilled(*database, record, 1));
    EXPECT_TRUE(photoSlotFilled(*database, record, 2));
    EXPECT_FALSE(photoSlotFilled(*database, record, 3));
    // The bytes show that it was the PNG that moved, not a second copy of the JPEG.
    EXPECT_EQ(database->photo(record.id, 2)->bytes, kPng.bytes);

    // A path alone fills a slot too; slots outside 1 to 3 never are.
    record.fields["photo3"] = pathToUtf8(own / "a.jpg");
    EXPECT_TRUE(photoSlotFilled(*database, record, 3));
    EXPECT_FALSE(photoSlotFilled(*database, record, 0));
    EXPECT_FALSE(photoSlotFilled(*database, record, 4));
}

// Each case puts a real file on disk and passes the path as a slot would have stored it. Only a
// file directly in media/<id> that no other slot names may go; the return value and the disk must
// agree on that.
TEST_F(PhotoSlotsTest, ADeletedPhotographsFileGoesOnlyFromTheRecordsOwnFolder) {
    const Inspection other = database->createInspection(std::nullopt);
    fs::create_directories(recordMediaFolder(media, other.id));
    fs::create_directories(data / "elsewhere");
    struct Case {
        const char* name;
        fs::path file;       // created before the deletion
        std::string stored;  // the slot's path
        std::string keptBy;  // a path another slot still names
        bool removed;
    };
    const std::string ownFile = pathToUtf8(own / "pole.jpg");
    // Stored paths may be absolute or relative to the media folder: for a record with id 1 the
    // second case is "1/pole.jpg". The ".." case begins inside the record's own folder and leaves
    // it two levels up, so comparing the beginnings of the paths would not be enough to refuse it.
    const Case cases[] = {
        {"in media/<id>", own / "pole.jpg", ownFile, "", true},
        {"relative to the media folder", own / "pole.jpg", std::to_string(record.id) + "/pole.jpg", "", true},
        {"still named by another slot", own / "pole.jpg", ownFile, ownFile, false},
        {"another record's folder", recordMediaFolder(media, other.id) / "pole.jpg",
         pathToUtf8(recordMediaFolder(media, other.id) / "pole.jpg"), "", false},
        {"the media folder itself", media / "pole.jpg", pathToUtf8(media / "pole.jpg"), "", false},
        {"a folder below media/<id>", own / "sub" / "pole.jpg", pathToUtf8(own / "sub" / "pole.jpg"), "", false},
        {"outside the data folder's media", data / "elsewhere" / "pole.jpg",
         pathToUtf8(data / "elsewhere" / "pole.jpg"), "", false},
        {"stepping out with ..", data / "elsewhere" / "pole.jpg",
         pathToUtf8(own / ".." / ".." / "elsewhere" / "pole.jpg"), "", false},
        {"no path", own / "pole.jpg", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because an earlier case may have removed the same file.
        pole::test::writeFile(c.file, "picture");
        // A copy, so that the path put into photo2 for one case does not protect the file in the
        // next.
        Inspection updated = record;
        if (!c.keptBy.empty()) updated.fields["photo2"] = c.keptBy;
        EXPECT_EQ(removeDeletedPhotoFile(c.stored, updated, media), c.removed);
        EXPECT_EQ(fs::exists(c.file), !c.removed);
    }
    // A file already gone is no error.
    EXPECT_FALSE(removeDeletedPhotoFile(pathToUtf8(own / "gone.jpg"), record, media));

    // The media folder, or the record's folder in it, replaced by a link to a
    // folder outside: refused, and nothing there is deleted.
    const fs::path outside = data / "outside";
    // The folder outside repeats the media layout, <id>/pole.jpg, so once a link is in place the
    // usual path of the record's photograph leads to this file.
    const fs::path victim = outside / std::to_string(record.id) / "pole.jpg";
    pole::test::writeFile(victim, "someone else's");
    // The real folder has to go first, since a link cannot be created under a name that is taken.
    fs::remove_all(own);
    fs::create_symlink(victim.parent_path(), own);
    const auto refused = pole::test::ThrowsWithText(std::string(kMediaFolderRedirected));
    EXPECT_THAT([&] { removeDeletedPhotoFile(pathToUtf8(own / "pole.jpg"), record, media); }, refused);
    // This removes the link and not the folder it points to. The record's folder is then no link
    // any more, and the next step tests the media folder alone as the link.
    fs::remove(own);
    fs::rename(media, data / "real-media");
    fs::create_symlink(outside, media);
    // Three spellings of the same file: through the link, relative to the media folder, and by its
    // real place outside. Each has to be refused by an exception, not by a plain false.
    for (const std::string& stored : {pathToUtf8(media / std::to_string(record.id) / "pole.jpg"),
                                      std::to_string(record.id) + "/pole.jpg", pathToUtf8(victim)}) {
        EXPECT_THAT([&] { removeDeletedPhotoFile(stored, record, media); }, refused) << stored;
    }
    EXPECT_TRUE(fs::exists(victim));
}

TEST_F(PhotoSlotsTest, RemovingAPhotographRemovesItsOwnFileAfterCompaction) {
    const std::string file = pathToUtf8(own / "first.jpg");
    pole::test::writeFile(own / "first.jpg", "picture");
    record.fields["photo1"] = file;
    database->savePole(record);
    database->setPhoto(record, 2, kJpeg);

    // Read before the removal. Compaction then moves the stored JPEG from slot 2 to slot 1, and
    // photo1 no longer names the file.
    const std::string path = inspectionFieldValue(record, "photo1");
    const Inspection updated = database->removePhoto(record, 1);
    // Judged against the updated record, in which no slot names the file; the record from before
    // still has it in photo1 and would keep it.
    EXPECT_TRUE(removeDeletedPhotoFile(path, updated, media));
    EXPECT_FALSE(fs::exists(own / "first.jpg"));
    EXPECT_TRUE(photoSlotFilled(*database, updated, 1));
    EXPECT_FALSE(photoSlotFilled(*database, updated, 2));

    // Deleting the stored photograph touches no file: it has no path.
    pole::test::writeFile(own / "second.jpg", "picture");
    // Slot 1 now holds the JPEG that came from slot 2, which was stored as bytes without a path,
    // so second.jpg must survive its removal.
    const Inspection last = database->removePhoto(updated, 1);
    EXPECT_FALSE(removeDeletedPhotoFile(inspectionFieldValue(updated, "photo1"), last, media));
    EXPECT_TRUE(fs::exists(own / "second.jpg"));
}

}  // namespace
}  // namespace pole
