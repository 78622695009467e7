/*
 * Exercises the three photo slots of an inspection, each of which can hold image bytes with a mime
 * type or an older path to a media file. The tests store and remove images through the Database
 * and then read the row directly, so they see what was really saved. They cover which images are
 * refused, that record and image are stored together or not at all, and how the remaining photos
 * move down when a slot is empty.
 */
#include "RecordsFixture.h"
#include "support/Messages.h"

#include <stdexcept>

using namespace pole;
using namespace pole::test;

namespace {

const char* kRefusal = "Select a valid JPG or PNG image no larger than 100 MB.";

// Just a file signature followed by the tag. The tag is the last byte, so slots() can tell which
// image ended up where.
ImageData jpeg(std::uint8_t tag) { return {"image/jpeg", {0xFF, 0xD8, 0xFF, 0xE0, tag}}; }
ImageData png(std::uint8_t tag) { return {"image/png", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, tag}}; }

// Record fixture with a view of the three slots: "mime:last byte" or "-" for
// each image pair, then the three photo fields.
class Photos : public RecordsFixture {
protected:
    // A NULL mime makes the joined text NULL and so gives "-", while jpeg(1) reads
    // "image/jpeg:01". Data missing under a mime would show as the mime and a bare colon, since
    // hex(NULL) is empty text.
    std::vector<SqlRow> slots(std::int64_t id) {
        return sql(
            fmt::format("SELECT coalesce(image_1_mime || ':' || hex(substr(image_1_data,-1)),'-'),"
                        "coalesce(image_2_mime || ':' || hex(substr(image_2_data,-1)),'-'),"
                        "coalesce(image_3_mime || ':' || hex(substr(image_3_data,-1)),'-'),photo1,photo2,photo3 "
                        "FROM inspections WHERE id={}",
                        id));
    }
};

TEST_F(Photos, SetPhotoRefusesWhatIsNotAValidJpegOrPng) {
    Inspection record = db->createInspection(std::nullopt);
    db->setPhoto(record, 1, jpeg(1));
    const auto before = slots(record.id);
    // In turn: two types that contradict the signature, a type in the wrong case, an unsupported
    // type, no bytes at all and a signature cut short.
    const ImageData refused[] = {
        {"image/jpeg", png(2).bytes},        {"image/png", jpeg(2).bytes}, {"image/JPEG", jpeg(2).bytes},
        {"image/gif", {'G', 'I', 'F', '8'}}, {"image/jpeg", {}},           {"image/jpeg", {0xFF, 0xD8}},
    };
    // Changed in memory only, so the last check can show that a refused photo does not save the
    // record either.
    record.poleNumber = "P-CHANGED";
    for (const auto& image : refused) {
        EXPECT_THAT([&] { db->setPhoto(record, 2, image); }, test::ThrowsWithText(kRefusal)) << image.mimeType;
    }
    // The image is valid here, so the slot number alone causes the exception.
    for (const unsigned slot : {0u, 4u}) EXPECT_THROW(db->setPhoto(record, slot, jpeg(2)), std::runtime_error);
    EXPECT_EQ(slots(record.id), before);
    EXPECT_EQ(value(fmt::format("SELECT pole_number FROM inspections WHERE id={}", record.id)), "");
}

TEST_F(Photos, TheSizeLimitIsOneHundredMebibytes) {
    Inspection record = db->createInspection(std::nullopt);
    ImageData big = jpeg(0);
    // resize() keeps the leading signature, so size is the one thing wrong. Taking off a single
    // byte below reaches the limit exactly, which is still accepted.
    big.bytes.resize(kImageByteLimit + 1, 0x55);
    EXPECT_THAT([&] { db->setPhoto(record, 1, big); }, test::ThrowsWithText(kRefusal));
    EXPECT_FALSE(db->hasPhotoData(record.id, 1));
    big.bytes.pop_back();
    db->setPhoto(record, 1, big);
    EXPECT_TRUE(db->hasPhotoData(record.id, 1));
}

TEST_F(Photos, SetPhotoStoresTheRecordAndTheImageTogether) {
    Inspection record = db->createInspection(std::nullopt);
    record.poleNumber = "P-9";
    db->setPhoto(record, 2, png(7));
    EXPECT_EQ(value(fmt::format("SELECT pole_number FROM inspections WHERE id={}", record.id)), "P-9");
    const auto image = db->photo(record.id, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mimeType, "image/png");
    EXPECT_EQ(image->bytes, png(7).bytes);
    EXPECT_TRUE(db->hasPhotoData(record.id, 2));
    EXPECT_FALSE(db->hasPhotoData(record.id, 1));

    // A failing record save stores no image either.
    record.fields["EDM"] = "-1";
    // The image is valid, and the refused EDM value must stop it from being stored.
    EXPECT_THROW(db->setPhoto(record, 3, jpeg(8)), std::runtime_error);
    EXPECT_FALSE(db->hasPhotoData(record.id, 3));
}

TEST_F(Photos, QueriesOutsideTheSlotsOrRecordsFindNothing) {
    const Inspection record = db->createInspection(std::nullopt);
    for (const int slot : {0, 4, -1}) {
        EXPECT_FALSE(db->photo(record.id, slot)) << slot;
        EXPECT_FALSE(db->hasPhotoData(record.id, slot)) << slot;
    }
    EXPECT_FALSE(db->photo(record.id + 1, 1));
    EXPECT_FALSE(db->hasPhotoData(record.id + 1, 1));
    // Reading a slot out of range finds nothing, but removing one throws.
    EXPECT_THAT([&] { db->removePhoto(record, 5); }, test::ThrowsWithText("Invalid photo slot."));
}

TEST_F(Photos, SlotsAreCompactedInOrder) {
    Inspection record = db->createInspection(std::nullopt);
    db->setPhoto(record, 1, jpeg(1));
    db->setPhoto(record, 3, png(3));
    // Slot 2 is empty, so the image in slot 3 moves down to it.
    record = db->updatePhotos(record, std::nullopt);
    EXPECT_EQ(slots(record.id),
              (std::vector<SqlRow>{{"image/jpeg:01", "image/png:03", "-", std::nullopt, std::nullopt, std::nullopt}}));

    db->setPhoto(record, 3, jpeg(9));
    // Slots 1 to 3 hold tags 1, 3 and 9; without the first, 3 and 9 move to slots 1 and 2.
    record = db->removePhoto(record, 1);
    EXPECT_EQ(slots(record.id),
              (std::vector<SqlRow>{{"image/png:03", "image/jpeg:09", "-", std::nullopt, std::nullopt, std::nullopt}}));
}

TEST_F(Photos, LegacyPathsMoveDownAndStoredBytesWinOverAPath) {
    Inspection record = db->createInspection(std::nullopt);
    record.fields["photo2"] = "12/legacy.jpg";
    db->savePole(record);
    record = db->updatePhotos(record, std::nullopt);
    EXPECT_EQ(record.fields.at("photo1"), "12/legacy.jpg");
    EXPECT_EQ(record.fields.count("photo2"), 0u);
    EXPECT_EQ(slots(record.id), (std::vector<SqlRow>{{"-", "-", "-", "12/legacy.jpg", std::nullopt, std::nullopt}}));

    // Slot 1 now gets bytes while its path is still there; slot 2 holds another legacy path.
    db->setPhoto(record, 1, jpeg(4));
    record.fields["photo2"] = "12/second.jpg";
    // Slot 1 has both bytes and a path, so the path is dropped. The path in slot 2 stays there
    // because the bytes occupy slot 1.
    record = db->updatePhotos(record, std::nullopt);
    EXPECT_EQ(record.fields.count("photo1"), 0u);
    EXPECT_EQ(record.fields.at("photo2"), "12/second.jpg");
    EXPECT_EQ(slots(record.id),
              (std::vector<SqlRow>{{"image/jpeg:04", "-", "-", std::nullopt, "12/second.jpg", std::nullopt}}));

    // Dropping the stored slot moves the path to slot 1; media files are left alone.
    writeFile(media() / "12" / "second.jpg", "\xFF\xD8\xFF");
    record = db->removePhoto(record, 1);
    EXPECT_EQ(slots(record.id), (std::vector<SqlRow>{{"-", "-", "-", "12/second.jpg", std::nullopt, std::nullopt}}));
    EXPECT_TRUE(std::filesystem::exists(media() / "12" / "second.jpg"));
}

}  // namespace
