#include "Documentation/DrawingSave.h"

#include "Core/Files.h"
#include "Documentation/DrawingModel.h"
#include "Records/RecordsFixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

using namespace pole;
namespace fs = std::filesystem;

namespace {

class DrawingSave : public test::RecordsFixture {
protected:
    void SetUp() override {
        RecordsFixture::SetUp();
        record = db->createInspection(std::nullopt);
    }

    fs::path recordFolder() const { return media() / std::to_string(record.id); }
    std::string storedPath() {
        return value(fmt::format("SELECT drawing_path FROM inspections WHERE id={}", record.id)).value_or("");
    }
    std::string storedBytes() {
        return value(fmt::format("SELECT hex(drawing_data) FROM inspections WHERE id={}", record.id)).value_or("");
    }
    static std::string hexOf(const std::string& bytes) {
        static const char* digits = "0123456789ABCDEF";
        std::string hex;
        for (unsigned char c : bytes) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }

    Inspection record;
};

TEST_F(DrawingSave, EachStrokeWritesTheOtherBitmapAndTheDatabaseKeepsItsBytes) {
    // The documentation screen's wiring: every report stores the text and saves the bitmap.
    std::vector<std::string> statuses;
    DrawingModel drawing(
        "",
        [&](const std::string& text) {
            record.fields["drawing_strokes"] = text;
            db->savePole(record);
            statuses.push_back(saveDrawingFiles(record, *db, drawing.strokes(), drawing.calculatorLayer()).status);
        },
        {});

    const char* expected[] = {"drawing-a.bmp", "drawing-b.bmp", "drawing-a.bmp"};
    for (int i = 0; i < 3; ++i) {
        const float x = 400.0f + 50.0f * static_cast<float>(i);
        ASSERT_TRUE(drawing.press(1, {x, 500}));
        ASSERT_TRUE(drawing.release(1, {x, 560}));
        const fs::path file = recordFolder() / expected[i];
        EXPECT_EQ(statuses.back(), "Drawing saved locally (1024 \u00d7 1024).");
        EXPECT_EQ(inspectionFieldValue(record, "drawing_path"), pathToUtf8(file));
        EXPECT_EQ(storedPath(), pathToUtf8(file));
        EXPECT_EQ(storedBytes(), hexOf(test::readFile(file)));
        const QImage image(QString::fromStdString(file.string()));
        EXPECT_EQ(image.size(), QSize(1024, 1024));
        EXPECT_EQ(image.pixel(static_cast<int>(x), 530), qRgb(0, 0, 0));
    }
    EXPECT_EQ(value(fmt::format("SELECT drawing_strokes FROM inspections WHERE id={}", record.id)),
              "35|400,500 400,560 ;35|450,500 450,560 ;35|500,500 500,560 ;");
    // The earlier bitmap stays beside the current one until it is overwritten.
    EXPECT_EQ(QImage(QString::fromStdString((recordFolder() / "drawing-b.bmp").string())).pixel(500, 530),
              qRgb(255, 255, 255));
}

TEST(NextDrawingFileName, AnotherFileNameLeadsToDrawingA) {
    const struct {
        const char* stored;
        const char* next;
    } cases[] = {
        {"", "drawing-a.bmp"},
        {"/data/media/4/drawing-a.bmp", "drawing-b.bmp"},
        {"/data/media/4/drawing-b.bmp", "drawing-a.bmp"},
        {"/data/media/4/calculator.bmp", "drawing-a.bmp"},
        {"drawing-a.bmp.old", "drawing-a.bmp"},
        {"Drawing-A.bmp", "drawing-a.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(nextDrawingFileName(c.stored), c.next) << c.stored;
}

TEST_F(DrawingSave, AFailedSaveKeepsThePreviousPathAndSaysWhy) {
    ASSERT_TRUE(saveDrawingFiles(record, *db, {{{{512, 512}}, 35.0f}}, {}).saved);
    const std::string firstPath = inspectionFieldValue(record, "drawing_path");
    const std::string firstBytes = storedBytes();

    // The file the next save writes cannot be replaced.
    fs::create_directory(recordFolder() / "drawing-b.bmp");
    test::writeFile(recordFolder() / "drawing-b.bmp" / "keep", "x");
    const DrawingSaveOutcome outcome = saveDrawingFiles(record, *db, {{{{600, 600}}, 35.0f}}, {});
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.status, "Drawing save failed: Unable to save drawing bitmap");
    EXPECT_EQ(inspectionFieldValue(record, "drawing_path"), firstPath);
    EXPECT_EQ(storedPath(), firstPath);
    EXPECT_EQ(storedBytes(), firstBytes);
    EXPECT_EQ(value(fmt::format("SELECT status FROM inspections WHERE id={}", record.id)), "Draft");
}

TEST_F(DrawingSave, AMediaFolderThatCannotBeMadeFailsTheSave) {
    test::writeFile(media(), "a file where the folder belongs");
    const DrawingSaveOutcome outcome = saveDrawingFiles(record, *db, {}, {});
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.status.rfind("Drawing save failed: ", 0), 0u) << outcome.status;
    EXPECT_GT(outcome.status.size(), std::string("Drawing save failed: ").size());
    EXPECT_EQ(record.fields.count("drawing_path"), 0u);
}

TEST_F(DrawingSave, AMediaFolderThatIsALinkIsNotWrittenThrough) {
    const fs::path outside = dataFolder.path() / "outside";
    fs::create_directories(outside / std::to_string(record.id));
    for (const auto& [link, target] : {std::pair{media(), outside}, std::pair{recordFolder(), outside / "x"}}) {
        SCOPED_TRACE(link.filename().string());
        fs::create_directories(target);
        fs::create_directories(link.parent_path());
        fs::create_symlink(target, link);
        const DrawingSaveOutcome outcome = saveDrawingFiles(record, *db, {{{{512, 512}}, 35.0f}}, {});
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.status,
                  "Drawing save failed: The media folder is redirected outside its managed location.");
        EXPECT_EQ(record.fields.count("drawing_path"), 0u);
        fs::remove(link);
    }
    EXPECT_TRUE(fs::is_empty(outside / std::to_string(record.id)));
    EXPECT_TRUE(fs::is_empty(outside / "x"));
}

TEST_F(DrawingSave, ARecordTheDatabaseNoLongerHoldsRestoresThePath) {
    record.fields["drawing_path"] = "";
    ASSERT_TRUE(db->deleteInspection(record.id, record.uuid));
    const DrawingSaveOutcome outcome = saveDrawingFiles(record, *db, {}, {});
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.status.rfind("Drawing save failed: ", 0), 0u);
    EXPECT_EQ(inspectionFieldValue(record, "drawing_path"), "");
}

}  // namespace
