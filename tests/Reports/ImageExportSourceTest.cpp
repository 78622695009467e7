#include "Reports/ImageExportSource.h"

#include "Records/Database.h"

#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {
namespace {

class ImageExportSource : public ::testing::Test {
protected:
    test::TempDir dir;
    Database db{dir / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false};
    fs::path media = dir / "media";
    Inspection record = db.createInspection(std::nullopt);

    std::string failure(std::string_view source) {
        return test::messageOf<std::runtime_error>([&] { loadImageExportSource(db, record, source); });
    }
};

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(ImageExportSource, StoredPhotoComesFirstThenTheFileInsideTheMediaFolder) {
    const ImageData stored{"image/png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1}};
    db.setPhoto(record, 2, stored);
    record.fields["photo2"] = (media / "missing.jpg").string();  // never opened
    test::writeFile(media / "one.jpg", "\x89");
    test::writeFile(media / "two.png", std::string("\x89\x00", 2));
    test::writeFile(media / "rec" / "drawing-a.bmp", "\xff\xd8\xff not a bitmap at all");
    record.fields["photo1"] = (media / "one.jpg").string();
    record.fields["photo3"] = "two.png";  // relative to the media folder
    record.fields["drawing_path"] = (media / "rec" / "drawing-a.bmp").string();

    const auto slot2 = loadImageExportSource(db, record, "image_2");
    ASSERT_TRUE(slot2);
    EXPECT_EQ(slot2->mimeType, "image/png");
    EXPECT_EQ(slot2->bytes, stored.bytes);
    const auto one = loadImageExportSource(db, record, "image_1");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->mimeType, "image/jpeg") << "one byte 0x89 is no PNG";
    const auto two = loadImageExportSource(db, record, "image_3");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->mimeType, "image/png");
    const auto drawing = loadImageExportSource(db, record, "decay_diagram");
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->mimeType, "image/bmp");
    EXPECT_EQ(text(drawing->bytes), "\xff\xd8\xff not a bitmap at all");

    record.fields["photo3"] = "";
    EXPECT_FALSE(loadImageExportSource(db, record, "image_3"));
    record.fields.erase("drawing_path");
    EXPECT_FALSE(loadImageExportSource(db, record, "decay_diagram"));
}

TEST_F(ImageExportSource, RefusalsCarryTheirSentences) {
    for (const char* source : {"Decay_diagram", "image_4", "image_1 ", "decay", "image_0", ""}) {
        EXPECT_EQ(failure(source), "Not an image export source.") << source;
    }
    test::writeFile(dir / "outside.jpg", "\xff\xd8\xff outside");
    fs::create_directories(media);
    fs::create_symlink(dir / "outside.jpg", media / "link.jpg");
    const std::string missing = "A referenced image/drawing file is missing or unreadable.";
    const std::string id = std::to_string(record.id);  // the record the user has to mend
    const struct {
        const char* field;
        std::string path;
        const char* source;
        std::string message;
    } cases[] = {
        {"drawing_path", (media / "gone.bmp").string(), "decay_diagram", missing + " Record " + id + ", drawing."},
        {"photo1", (dir / "outside.jpg").string(), "image_1", missing + " Record " + id + ", photo 1."},
        {"photo1", "../outside.jpg", "image_1", missing + " Record " + id + ", photo 1."},
        {"photo1", (media / "link.jpg").string(), "image_1", missing + " Record " + id + ", photo 1."},
        {"photo1", "bad-\xff.jpg", "image_1", "Invalid UTF-8 export text. Record " + id + ", photo 1."},
    };
    for (const auto& c : cases) {
        record.fields = {{c.field, c.path}};
        EXPECT_EQ(failure(c.source), c.message) << c.path;
    }
}

}  // namespace
}  // namespace pole
