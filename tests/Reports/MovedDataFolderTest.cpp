// A data folder copied to another place: its records still name the media of
// the old place. Every picture comes from the same place in the new folder,
// or from the bytes stored in the record where that file is gone.
#include "Core/Files.h"
#include "Core/MediaFiles.h"
#include "Records/Database.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/InspectionSource.h"
#include "Reports/ReportExport.h"

#include "ExportFixtures.h"
#include "support/GuiApplication.h"
#include "support/Messages.h"
#include "support/PassingRecord.h"
#include "support/RawConnection.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

std::vector<std::uint8_t> bitmapOf(QColor colour) {
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    test::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Three Completed records saved with their drawings in "old": the first keeps
// its drawing file after the copy to "moved", the second's is gone from the
// copy (its bytes are in the record), the third's was missing when it was
// saved. The old folder still stands with other pictures in it.
class MovedDataFolder : public ::testing::Test {
protected:
    MovedDataFolder() {
        test::guiApplication();
        {
            Database old(dir / "old" / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false);
            for (int n = 0; n < 3; ++n) {
                Inspection record = test::passingRecord(old.createInspection(std::nullopt));
                const fs::path drawing = drawingIn(dir / "old", record.id);
                if (n < 2) writeBytes(drawing, drawn);
                record.fields["drawing_path"] = pathToUtf8(drawing);
                old.completeInspection(record);
                ids.push_back(record.id);
            }
        }
        fs::copy(dir / "old", dir / "moved", fs::copy_options::recursive);
        for (const std::int64_t id : ids) {
            if (fs::exists(drawingIn(dir / "old", id))) writeBytes(drawingIn(dir / "old", id), oldFolders);
        }
        fs::remove(drawingIn(dir / "moved", ids[1]));
        db = std::make_unique<Database>(dir / "moved" / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time",
                                        false);
    }

    static fs::path drawingIn(const fs::path& data, std::int64_t id) {
        return data / "media" / std::to_string(id) / "drawing-a.bmp";
    }

    test::TempDir dir;
    const std::vector<std::uint8_t> drawn = bitmapOf(Qt::black);
    const std::vector<std::uint8_t> oldFolders = bitmapOf(Qt::red);
    std::vector<std::int64_t> ids;
    std::unique_ptr<Database> db;
};

TEST_F(MovedDataFolder, DrawingsComeFromTheNewPlaceOrTheRecord) {
    const DatabaseInspections source(*db);
    EXPECT_EQ(source.drawing(db->loadInspection(ids[0])), drawn) << "the file at its new place, not the old one";
    EXPECT_EQ(source.drawing(db->loadInspection(ids[1])), drawn) << "the bytes stored in the record";
    EXPECT_TRUE(source.drawing(db->loadInspection(ids[2])).empty());
    EXPECT_EQ(test::messageOf([&] { db->drawing(db->loadInspection(ids[2])); }),
              "A referenced image/drawing file is missing or unreadable.");

    // The report draws both and names the one it could not.
    const fs::path form = test::testDataPath("../assets") / "reports" / "report-background-legacy.png";
    const reports::Result result = reports::exportReport(
        dir / "report.pdf", form, source, reports::selectReportEntries(source, false), reports::Layout::Legacy);
    EXPECT_EQ(result.notes, std::vector<std::string>{"Drawing unavailable for record " + std::to_string(ids[2])});
}

TEST_F(MovedDataFolder, GeoPackageTakesTheDrawingsAndNamesTheRecordWithout) {
    const ExportDefinition definition = test::accessDefinition({{"record_id", "Record"}, {"decay_diagram", "Drawing"}});
    const fs::path target = dir / "records.gpkg";
    EXPECT_EQ(
        test::messageOf([&] { exportGeoPackage(target, definition, DatabaseInspections(*db), *db); }),
        "A referenced image/drawing file is missing or unreadable. Record " + std::to_string(ids[2]) + ", drawing.");
    EXPECT_FALSE(fs::exists(target));

    const Inspection third = db->loadInspection(ids[2]);
    ASSERT_TRUE(db->deleteInspection(third.id, third.uuid));
    exportGeoPackage(target, definition, DatabaseInspections(*db), *db);
    const test::RawConnection exported(target, test::RawConnection::Access::ReadOnly);
    EXPECT_EQ(exported.query("SELECT record_id||'|'||hex(decay_diagram) FROM Inspections ORDER BY 1"),
              std::to_string(ids[0]) + "|" + hex(drawn) + "\n" + std::to_string(ids[1]) + "|" + hex(drawn));
}

TEST_F(MovedDataFolder, SavingARecordSettlesItsDrawingPathInTheNewFolder) {
    for (const std::int64_t id : ids) db->savePole(db->loadInspection(id));
    const test::RawConnection stored(dir / "moved" / "inspections.sqlite3", test::RawConnection::Access::ReadOnly);
    for (std::size_t n = 0; n < ids.size(); ++n) {
        const std::string id = std::to_string(ids[n]);
        EXPECT_EQ(stored.value("SELECT drawing_path FROM inspections WHERE id=" + id),
                  pathToUtf8(drawingIn(dir / "moved", ids[n])));
        // The first two keep their drawing's bytes, whether its file is there
        // or not; the third never had any.
        EXPECT_EQ(stored.value("SELECT CASE WHEN drawing_data IS NULL THEN 'NULL' ELSE hex(drawing_data) END FROM "
                               "inspections WHERE id=" +
                               id),
                  n < 2 ? hex(drawn) : "NULL");
    }
}

}  // namespace
}  // namespace pole
