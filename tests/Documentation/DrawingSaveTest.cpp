/*
 * Checks that saving a drawing replaces the old one completely or not at all. A save writes the
 * bitmap to whichever of two file names the record does not use, then stores the path and the
 * bitmap's bytes in the database, so the previous file stays untouched until the record has moved
 * on. The tests compare three places after each save: the record in memory, the database row and
 * the files in the record's folder. Failures are provoked by obstacles in the file system, by a
 * writer that refuses bytes or flushes, and by deleting the row.
 */
#include "Documentation/DrawingSave.h"

#include "Core/Files.h"
#include "Core/MediaFolders.h"
#include "Documentation/DrawingModel.h"
#include "Records/RecordsFixture.h"
#include "support/FailingWriter.h"
#include "support/RawConnection.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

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
    // Reads the column straight from the database, past the record in memory, so the two can be
    // compared. A missing value comes back as an empty string.
    std::string storedPath() {
        return value(fmt::format("SELECT drawing_path FROM inspections WHERE id={}", record.id)).value_or("");
    }
    std::string storedBytes() {
        return value(fmt::format("SELECT hex(drawing_data) FROM inspections WHERE id={}", record.id)).value_or("");
    }
    // Upper-case digits match what SQLite's hex() returns. The loop takes unsigned char because a
    // plain char of 0x80 or more may be negative and would index before the table. The byte 0xB5
    // gives index 11 and then 5, hence "B5".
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
    // The callback uses the model it is being passed to. That works because it runs only on a
    // later report, when the model is fully built. The text is stored before the bitmap is saved,
    // and both go through the same record, which carries the new path into the next save.
    DrawingModel drawing(
        "",
        [&](const std::string& text) {
            record.fields["drawing_strokes"] = text;
            db->savePole(record);
            statuses.push_back(saveDrawingFiles(record, *db, drawing.strokes(), drawing.calculatorLayer()).status);
        },
        {});

    // The names alternate, since each save avoids the file the record names at that moment. The
    // third save therefore overwrites the first bitmap.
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
        // The line runs from y = 500 to y = 560 at this x, so the pixel at y = 530 lies well
        // within the stroke.
        EXPECT_EQ(image.pixel(static_cast<int>(x), 530), qRgb(0, 0, 0));
    }
    EXPECT_EQ(value(fmt::format("SELECT drawing_strokes FROM inspections WHERE id={}", record.id)),
              "35|400,500 400,560 ;35|450,500 450,560 ;35|500,500 500,560 ;");
    // The earlier bitmap stays beside the current one until it is overwritten.
    EXPECT_EQ(QImage(QString::fromStdString((recordFolder() / "drawing-b.bmp").string())).pixel(500, 530),
              qRgb(255, 255, 255));
}

// Only the exact file name drawing-a.bmp, in that case and without a further ending, leads to
// drawing-b.bmp. Every other stored value here, an empty one included, leads to drawing-a.bmp.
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
    // A directory that holds something can neither be replaced by a file nor removed as an empty
    // one, so the name stays blocked.
    test::writeFile(recordFolder() / "drawing-b.bmp" / "keep", "x");
    const DrawingSaveOutcome outcome = saveDrawingFiles(record, *db, {{{{600, 600}}, 35.0f}}, {});
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.status, "Drawing save failed: Unable to save drawing bitmap");
    EXPECT_EQ(inspectionFieldValue(record, "drawing_path"), firstPath);
    EXPECT_EQ(storedPath(), firstPath);
    EXPECT_EQ(storedBytes(), firstBytes);
    EXPECT_EQ(value(fmt::format("SELECT status FROM inspections WHERE id={}", record.id)), "Draft");
}

TEST_F(DrawingSave, AFullOrFailingDiskKeepsThePreviousDrawingWholeAndLeavesNoTemporaryFile) {
    const std::vector<DrawingStroke> firstStrokes{{{{512, 512}}, 35.0f}};
    const std::vector<DrawingStroke> nextStrokes{{{{600, 600}}, 35.0f}};
    // The bytes a second save writes: its bitmap, then the record, which keeps
    // the bitmap's bytes too (SQLite rewrites only the pages that differ).
    std::size_t total = 0;
    {
        test::TempDir elsewhere;
        // The measuring save runs on a second database in its own folder, so the record under test
        // still has only its first drawing when the failures begin. Both go through the same two
        // drawings, which makes the measured size fit the later saves.
        Database twin(elsewhere / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
        Inspection other = twin.createInspection(std::nullopt);
        ASSERT_TRUE(saveDrawingFiles(other, twin, firstStrokes, {}).saved);
        // Built without a limit, the writer refuses nothing and only counts. It is created after
        // the first save, so only the second is measured.
        test::FailingWriter disk;
        ASSERT_TRUE(saveDrawingFiles(other, twin, nextStrokes, {}).saved);
        total = disk.written();
    }
    ASSERT_TRUE(saveDrawingFiles(record, *db, firstStrokes, {}).saved);
    const std::string firstPath = inspectionFieldValue(record, "drawing_path");
    const fs::path first = recordFolder() / "drawing-a.bmp";
    ASSERT_EQ(firstPath, pathToUtf8(first));
    const std::string firstBitmap = test::readFile(first);
    const std::string firstBytes = storedBytes();
    const std::size_t bitmap = firstBitmap.size();
    // The capacities below rely on this margin: bitmap + 100 must fall behind the bitmap and still
    // short of the end of the record's write.
    ASSERT_GT(total, bitmap + 1000);

    for (const int error : {ENOSPC, EIO}) {
        // In the bitmap, at the start of the record's write, halfway through
        // it and at its last byte.
        for (const std::size_t capacity : {std::size_t{0}, bitmap / 2, bitmap + 100, (bitmap + total) / 2, total - 1}) {
            SCOPED_TRACE(testing::Message() << "errno " << error << ", " << capacity << " bytes");
            DrawingSaveOutcome outcome;
            {
                // The writer lives only in this block, so the checks after it read files and
                // database without it. Each failed save leaves drawing-a.bmp as the current file,
                // so every round starts from the same state and aims at drawing-b.bmp.
                test::FailingWriter disk(capacity, error);
                outcome = saveDrawingFiles(record, *db, nextStrokes, {});
                // Exactly one refusal means the save gave up at the first failed write instead of
                // going on to others.
                EXPECT_EQ(disk.refused(), 1u);
            }
            EXPECT_FALSE(outcome.saved);
            EXPECT_EQ(outcome.status.rfind("Drawing save failed: ", 0), 0u) << outcome.status;
            EXPECT_EQ(inspectionFieldValue(record, "drawing_path"), firstPath);
            EXPECT_EQ(storedPath(), firstPath);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both complete bitmaps on a
            // mismatch.
            EXPECT_TRUE(storedBytes() == firstBytes);
            EXPECT_TRUE(test::readFile(first) == firstBitmap) << "the previous drawing is whole";
            // The other file of the pair may hold a bitmap no record names;
            // nothing else may be left.
            for (const std::string& name : test::folderEntries(recordFolder())) {
                EXPECT_TRUE(name == "drawing-a.bmp" || name == "drawing-b.bmp") << name;
            }
        }
    }
    // A flush that fails: the bitmap's, its folder's, or the record's.
    std::size_t flushes = 0;
    {
        test::TempDir elsewhere;
        Database twin(elsewhere / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
        Inspection other = twin.createInspection(std::nullopt);
        ASSERT_TRUE(saveDrawingFiles(other, twin, firstStrokes, {}).saved);
        // A failed ASSERT_TRUE in here leaves only the lambda, not the test; the test goes on with
        // whatever count was taken.
        flushes = test::countWrites([&] { ASSERT_TRUE(saveDrawingFiles(other, twin, nextStrokes, {}).saved); }).flushes;
    }
    // At least three flushes are needed to cover the bitmap, its folder and the record.
    ASSERT_GE(flushes, 3u);
    // With k = 0 the very first flush fails; with k = 2 two succeed and the third fails. Running k
    // up to the measured count puts the failure at each flush of the save once.
    for (std::size_t k = 0; k < flushes; ++k) {
        SCOPED_TRACE(testing::Message() << "flush " << k + 1 << " of " << flushes << " fails");
        DrawingSaveOutcome outcome;
        {
            test::FailingWriter disk;
            disk.failFlushesAfter(k);
            outcome = saveDrawingFiles(record, *db, nextStrokes, {});
        }
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.status.rfind("Drawing save failed: ", 0), 0u) << outcome.status;
        EXPECT_EQ(inspectionFieldValue(record, "drawing_path"), firstPath);
        EXPECT_TRUE(test::readFile(first) == firstBitmap) << "the previous drawing is whole";
        // A connection of its own looks at the database file, so the answer does not depend on
        // what the failed save left in the open one.
        EXPECT_EQ(test::RawConnection(db->path()).query("PRAGMA integrity_check"), "ok");
    }
    // With room again the next save goes through.
    EXPECT_TRUE(saveDrawingFiles(record, *db, nextStrokes, {}).saved);
    // The name is drawing-b.bmp because none of the failed saves moved the record away from
    // drawing-a.bmp.
    EXPECT_EQ(storedPath(), pathToUtf8(recordFolder() / "drawing-b.bmp"));
}

TEST_F(DrawingSave, TheBitmapIsFlushedBeforeItsNameAndTheFolderBeforeTheRecord) {
    test::FailingWriter disk;
    ASSERT_TRUE(saveDrawingFiles(record, *db, {{{{512, 512}}, 35.0f}}, {}).saved);
    const auto flushes = disk.flushes();
    // Four flushes belong to the folders and the bitmap, and at least one more to the database.
    // Without this check the fixed indexes below could run past the end.
    ASSERT_GE(flushes.size(), 5u);
    // The new media folder and record folder by name, each in its parent.
    EXPECT_EQ(flushes[0], (test::FailingWriter::Flush{FlushTarget::Folder, dataFolder.path()}));
    EXPECT_EQ(flushes[1], (test::FailingWriter::Flush{FlushTarget::Folder, media()}));
    EXPECT_EQ(flushes[2].kind, FlushTarget::File);
    EXPECT_EQ(flushes[2].target.parent_path(), recordFolder());
    EXPECT_NE(flushes[2].target.filename(), "drawing-a.bmp") << "flushed before it took the name";
    // A new name is durable only once its folder is flushed. If the record were committed earlier,
    // a power cut could leave it naming a file that is not there.
    EXPECT_EQ(flushes[3], (test::FailingWriter::Flush{FlushTarget::Folder, recordFolder()}));
    // Only then does the record name the new file (the database's own flushes).
    for (std::size_t i = 4; i < flushes.size(); ++i) {
        EXPECT_EQ(flushes[i].target.parent_path(), dataFolder.path()) << flushes[i].target;
    }
}

// A file where the media folder or the record's folder must be: the save
// fails, saying so in words, and the file stays as it was.
TEST_F(DrawingSave, AFileWhereAFolderMustBeFailsTheSaveInWords) {
    // The media folder is blocked first, then the record's folder inside it. The file is removed
    // at the end of each round, because the second round needs a real media folder as the parent.
    for (const fs::path& blocked : {media(), recordFolder()}) {
        SCOPED_TRACE(blocked.filename().string());
        fs::create_directories(blocked.parent_path());
        test::writeFile(blocked, "a file where the folder belongs");
        const DrawingSaveOutcome outcome = saveDrawingFiles(record, *db, {{{{512, 512}}, 35.0f}}, {});
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.status,
                  "Drawing save failed: The media folder cannot be used. Reason: a file stands where the folder " +
                      blocked.string() + " must be. Move the file elsewhere or rename it.");
        // The field was absent before the save and must be absent again, not left behind as an
        // empty entry.
        EXPECT_EQ(record.fields.count("drawing_path"), 0u);
        EXPECT_EQ(storedPath(), "");
        EXPECT_EQ(test::readFile(blocked), "a file where the folder belongs");
        fs::remove(blocked);
    }
}

TEST_F(DrawingSave, AMediaFolderThatIsALinkIsNotWrittenThrough) {
    // Nothing is made there either: not the record's folder, not the bitmap.
    const fs::path outside = dataFolder.path() / "outside";
    fs::create_directories(outside);
    for (const fs::path& link : {media(), recordFolder()}) {
        SCOPED_TRACE(link.filename().string());
        fs::create_directories(link.parent_path());
        fs::create_symlink(outside, link);
        const DrawingSaveOutcome outcome = saveDrawingFiles(record, *db, {{{{512, 512}}, 35.0f}}, {});
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.status, "Drawing save failed: " + std::string(kMediaFolderRedirected));
        EXPECT_EQ(record.fields.count("drawing_path"), 0u);
        EXPECT_EQ(test::folderEntries(outside), std::vector<std::string>{});
        // This removes the link itself, not the folder it points to, so the second round can
        // create a real media folder and link only the record's folder.
        fs::remove(link);
    }
}

TEST_F(DrawingSave, ARecordTheDatabaseNoLongerHoldsRestoresThePath) {
    record.fields["drawing_path"] = "";
    // The row goes while the record in memory stays, so the save has no row left to take the new
    // path. The field was set to an empty string beforehand, and that value must come back.
    ASSERT_TRUE(db->deleteInspection(record.id, record.uuid));
    const DrawingSaveOutcome outcome = saveDrawingFiles(record, *db, {}, {});
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.status.rfind("Drawing save failed: ", 0), 0u);
    EXPECT_EQ(inspectionFieldValue(record, "drawing_path"), "");
}

}  // namespace
