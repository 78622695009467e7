/*
 * Checks the way of a photograph from a chosen file into the database. readPhotoFile loads the
 * file and settles its type from the content, storePhoto puts the result into a numbered slot, and
 * photoFailureText turns an exception from either into the sentence the user reads. Some refusals
 * have a sentence of their own, while others carry a general one followed by the platform's
 * message.
 */
#include "Documentation/PhotoImport.h"

#include "Documentation/PhotoSlots.h"
#include "Records/Database.h"
#include "Ui/UiTestApplication.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The result is binary and may contain zero bytes; toStdString keeps them because it copies by
// length.
std::string encoded(const char* format) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

// The smallest GIF: one transparent pixel.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43);

// A file of exactly size bytes that begins with a JPEG signature (sparse, so
// it costs no time to write).
void writeSizedJpeg(const fs::path& path, std::uintmax_t size) {
    // The length is given explicitly so that exactly these four bytes are written. Growing the
    // file afterwards fills the rest with zeros, so it has a JPEG's beginning but no picture.
    pole::test::writeFile(path, std::string("\xFF\xD8\xFF\xE0", 4));
    fs::resize_file(path, size);
}

class PhotoImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        pole::test::uiApplication();
        database =
            std::make_unique<Database>(data / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
        record = database->createInspection(std::nullopt);
    }

    // Declared before the database so that it is destroyed after it: the database closes while its
    // folder still exists.
    pole::test::TempDir data;
    std::unique_ptr<Database> database;
    Inspection record;
};

TEST_F(PhotoImportTest, JpegAndPngFilesAreStoredWhateverTheirName) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* mimeType;
    };
    // The last case is a PNG under a .jpg name and must come back as image/png, which shows that
    // the content decides and not the ending.
    const Case cases[] = {
        {"picture.png", encoded("PNG"), "image/png"},
        {"picture.jpg", encoded("JPEG"), "image/jpeg"},
        {"camera.JPEG", encoded("JPEG"), "image/jpeg"},
        {"png-named.jpg", encoded("PNG"), "image/png"},
    };
    int slot = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pole::test::writeFile(data / c.name, c.bytes);
        const ImageData image = readPhotoFile(data / c.name);
        EXPECT_EQ(image.mimeType, c.mimeType);
        EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.end()), c.bytes);
        // Slots 1 to 3 take the first three pictures; the fourth is only read.
        if (slot <= 3) {
            // An old path is planted so the test can see that storing a photograph drops it, both
            // from the returned record and from the one loaded afresh.
            record.fields[photoPathField(slot)] = "/old/path.jpg";
            const Inspection stored = storePhoto(*database, record, slot, image);
            EXPECT_EQ(stored.fields.count(photoPathField(slot)), 0u);
            EXPECT_EQ(database->photo(record.id, slot)->bytes, image.bytes);
            EXPECT_EQ(database->loadInspection(record.id).fields.count(photoPathField(slot)), 0u);
            // The next round must build on the record storePhoto returned, not on the one from
            // before the store.
            record = stored;
            ++slot;
        }
    }
}

TEST_F(PhotoImportTest, OtherFilesAreRefusedWithTheirSentence) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* report;  // what the user reads under "Image unavailable"
    };
    const std::string platform = "Camera or file operation failed. Existing image retained. ";
    // The GIF and the BMP are real pictures of an unsupported type and get the short sentence. The
    // text file is no picture at all; its null report means that only the general opening is fixed
    // and that some message must follow it.
    const Case cases[] = {
        {"animated.jpg", kGif, "Select a JPG or PNG image."},
        {"bitmap.jpg", encoded("BMP"), "Select a JPG or PNG image."},
        {"notes.png", "these are not pixels", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pole::test::writeFile(data / c.name, c.bytes);
        try {
            readPhotoFile(data / c.name);
            // This records a failure without throwing, so the handler below does not catch it.
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            const std::string report = photoFailureText(e);
            if (c.report != nullptr) {
                EXPECT_EQ(report, c.report);
            } else {
                EXPECT_EQ(report.rfind(platform, 0), 0u) << report;
                EXPECT_GT(report.size(), platform.size()) << "the platform's message follows";
            }
        }
    }
    try {
        readPhotoFile(data / "missing.jpg");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(photoFailureText(e).rfind(platform, 0), 0u) << photoFailureText(e);
    }
    // A FIFO chosen in the picker is refused at once, not waited on.
    pole::test::makeFifo(data / "pipe.jpg");
    // Opening a FIFO for reading normally blocks until a writer appears. The watchdog feeds the
    // pipe if that happens, so a wrong wait ends in a failed check instead of a test that hangs.
    pole::test::Watchdog watchdog(pole::test::feedFifos({data / "pipe.jpg"}));
    try {
        readPhotoFile(data / "pipe.jpg");
        ADD_FAILURE() << "a FIFO was read as a photograph";
    } catch (const std::exception& e) {
        EXPECT_EQ(photoFailureText(e), platform + "The file is not a regular file.");
    }
    EXPECT_FALSE(watchdog.fired()) << "waited for a writer";
    EXPECT_FALSE(database->hasPhotoData(record.id, 1));
}

// The limit is 100 * 1024 * 1024 = 104,857,600 bytes, although the message says MB. One byte more
// is refused and exactly that many are accepted, so the comparison must not be off by one.
TEST_F(PhotoImportTest, TheLimitIsOneHundredMebibytesChecked) {
    writeSizedJpeg(data / "over.jpg", 104'857'601);
    try {
        readPhotoFile(data / "over.jpg");
        ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(photoFailureText(e), "Image exceeds the 100 MB limit.");
    }

    writeSizedJpeg(data / "limit.jpg", 104'857'600);
    const ImageData image = readPhotoFile(data / "limit.jpg");
    // The file is zeros after its signature, so reading goes by the signature and does not decode
    // the picture.
    EXPECT_EQ(image.mimeType, "image/jpeg");
    EXPECT_EQ(image.bytes.size(), 104'857'600u);
}

TEST_F(PhotoImportTest, ADatabaseRefusalIsReportedAsItIs) {
    try {
        // Two bytes that are no JPEG despite the declared type. The refusal comes from storing,
        // not reading, and must reach the user without the general camera or file sentence in
        // front.
        storePhoto(*database, record, 1, ImageData{"image/jpeg", {0x00, 0x01}});
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(photoFailureText(e), "Select a valid JPG or PNG image no larger than 100 MB.");
    }
}

}  // namespace
}  // namespace pole
