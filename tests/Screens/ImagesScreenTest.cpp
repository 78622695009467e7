/*
 * Checks how photographs are shown, added and deleted on the images screen, whose record has three
 * slots that hold either stored image bytes or a path to a file. Opening the screen first closes
 * gaps between the slots and saves that, then loads the previews while events run, so tests wait
 * before they look at pictures. The camera list, the cameras and the file picker are replaced by
 * callbacks of the fixture. After a refused or failed action the tests compare the record in
 * memory, its row and the file on disk, which must still agree.
 */
#include "Screens/ImagesScreen.h"

#include "Core/Files.h"
#include "Core/MediaFolders.h"
#include "Documentation/CameraWindow.h"
#include "Documentation/FakeCamera.h"
#include "Records/Database.h"
#include "Ui/PictureView.h"
#include "support/ScreenFixture.h"
#include "support/Watchdog.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;

// A picture of that size, encoded in the format ("JPEG" or "PNG").
ImageData encodedPhoto(int width, int height, const char* format = "JPEG") {
    // Tests choose different sizes so that a picture can be recognised later by its dimensions
    // alone.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 110, 60));
    // The top third gets another colour: at a height of 300 these are rows 0 to 99.
    for (int y = 0; y < height / 3; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(150, 190, 230));  // a sky
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format name selects the encoder. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(image.save(&buffer, format));
    return ImageData{std::string("image/") + (std::string(format) == "PNG" ? "png" : "jpeg"),
                     std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// Decodes the bytes again, so the size comes from the image itself and not from what was asked
// for; bytes that do not decode give an empty size.
QSize decodedSize(const ImageData& image) {
    return QImage::fromData(image.bytes.data(), static_cast<int>(image.bytes.size())).size();
}

// The images screen, the photo choice and deletion, with cameras and a file
// picker played by the test.
class ImagesScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    void TearDown() override {
        // A camera window a failed test left open goes first, then the dialogs.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Rejecting ends a window that is still waiting for its user; hidden windows are left
            // alone.
            if (auto* camera = qobject_cast<camera::CameraWindow*>(widget); camera != nullptr && camera->isVisible()) {
                camera->reject();
            }
        }
        test::closeDialogs();
    }

    // The media folder has one folder per record, named by its id; 12 is the record that seed()
    // creates.
    fs::path ownMedia() const { return data.path() / "media" / "12"; }

    // Record 12, a Draft, is the current record.
    void seed() {
        raw().run(R"(
            INSERT INTO inspections(id, uuid, created_local, status, customer, inspector, weather, job_number,
                                    map_number, pole_number)
            VALUES (12, '{00000000-0000-0000-0000-000000000012}', '2024-05-02 08:30:00', 'Draft',
                    'North Ridge Power', 'Dana Reyes', 'Rain', 'J-1', 'M-12', 'P-12'))");
        makeCurrent(12);
        // Returns the member at the time of the call, so a test can empty the list after the
        // screen has been set up.
        images.listCameraDevices = [this] { return cameras; };
        images.cameraSources = fakes.factory();
        // onPick runs before the answer is given, which lets a test change the context while the
        // picker is still open. An empty picked means that the choice was cancelled.
        images.pickPhoto = [this](QWidget*) {
            if (onPick) onPick();
            return picked;
        };
    }

    // Gives the current record's path field of a slot and stores the record.
    void setPhotoPath(int slot, const fs::path& file) {
        // Writes a path, such as "photo1", without any stored image. savePole() puts it in the row
        // too, so that a later load finds the same value as the memory.
        context.inspection().fields["photo" + std::to_string(slot)] = pathToUtf8(file);
        context.database()->savePole(context.inspection());
    }

    // The photographs shown, by slot (1 to 3), once every preview has arrived
    // or failed.
    std::vector<int> shownSlots() {
        // Looks at the page as it is now: pending events run, but a preview still loading is
        // listed as well. Use waitForPictures() first when the picture itself matters.
        std::vector<int> shown;
        for (int slot = 1; slot <= 3; ++slot) {
            if (picture(slot) != nullptr) shown.push_back(slot);
        }
        return shown;
    }
    ui::PictureView* picture(int slot) {
        // Newly placed views are shown from the event loop, so it runs before the search. The slot
        // is recognised by the accessible name, and a view that exists but is hidden counts as
        // none.
        QCoreApplication::processEvents();
        for (auto* view : page()->findChildren<ui::PictureView*>()) {
            if (view->accessibleName() == QStringLiteral("Photograph %1").arg(slot) && view->isVisibleTo(page()))
                return view;
        }
        return nullptr;
    }
    bool waitForPictures() {
        // An empty size hint means that no picture has arrived. A preview that fails keeps it
        // empty, so this would run into its time limit; tests of such files wait for the status
        // text instead. With no photographs shown it succeeds at once.
        return test::waitUntil([this] {
            for (int slot : shownSlots()) {
                if (picture(slot)->sizeHint().isEmpty()) return false;
            }
            return true;
        });
    }
    // The add command shown ("Image n"), or 0 when there is none.
    int addCommand() {
        // Reports the lowest number, so a second add command would go unnoticed here.
        for (int slot = 1; slot <= 3; ++slot) {
            if (test::button(page(), QStringLiteral("Image %1").arg(slot)) != nullptr) return slot;
        }
        return 0;
    }
    bool captionShown(const QString& caption) {
        for (QLabel* label : page()->findChildren<QLabel*>()) {
            if (label->text() == caption && label->isVisibleTo(page())) return true;
        }
        return false;
    }

    // The add command of the slot, then a choice of the "IMAGE" dialog.
    void addFrom(int slot, const QString& choice) {
        // ASSERT leaves this helper alone; the calling test continues and fails at its next check.
        QAbstractButton* add = test::button(page(), QStringLiteral("Image %1").arg(slot));
        ASSERT_NE(add, nullptr);
        add->click();
        test::answerDialog("IMAGE", choice);
    }

    std::vector<camera::CameraDevice> cameras{{"Front camera", "cam-front"}};
    camera::test::FakeCameras fakes;
    std::optional<fs::path> picked;
    std::function<void()> onPick;
    // Declared last and so destroyed first, while the cameras and callbacks above, which it
    // reaches through the hooks, still exist.
    screens::ImagesScreen images{context};
};

TEST_F(ImagesScreenTest, PhotographsInSlotsOneAndThreeAreShownAsOneAndTwo) {
    seed();
    context.database()->setPhoto(context.inspection(), 1, encodedPhoto(400, 300));
    // Slot 2 stays empty, which is the gap that opening the screen has to close. The sizes differ
    // so that the move can be followed.
    context.database()->setPhoto(context.inspection(), 3, encodedPhoto(300, 400, "PNG"));

    images.show();
    EXPECT_EQ(context.screenKey(), "images");
    ASSERT_TRUE(waitForPictures());
    EXPECT_EQ(shownSlots(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(images.hasPhoto(2));
    EXPECT_FALSE(images.hasPhoto(3));
    // The move reached the database as well: slot 2 now holds the upright picture that was stored
    // in slot 3.
    EXPECT_EQ(decodedSize(*context.database()->photo(12, 2)), QSize(300, 400));
    EXPECT_EQ(addCommand(), 3);
    EXPECT_TRUE(captionShown("IMAGE 3"));
    EXPECT_NE(test::button(page(), "Back to Notes"), nullptr);
    EXPECT_NE(test::button(page(), "Delete image 1"), nullptr);
    EXPECT_NE(test::button(page(), "Delete image 2"), nullptr);

    // Each frame hugs its photograph at the full height of 300.
    EXPECT_EQ(picture(1)->pixelSize(), QSize(400, 300));
    // The width follows from the height of 300: 400 x 300 / 300 gives 400, and the upright picture
    // gives 300 x 300 / 400 = 225.
    EXPECT_EQ(picture(1)->parentWidget()->maximumWidth(), 400);
    EXPECT_EQ(picture(2)->parentWidget()->maximumWidth(), 225);
    EXPECT_TRUE(screenshot("images-screen.png"));
}

TEST_F(ImagesScreenTest, TheScreenShowsTheFilledSlotsAndAtMostOneAddCommand) {
    seed();
    struct Case {
        const char* name;
        int stored;          // slots 1 to this hold stored images
        bool pathBesideTwo;  // slot 2 also names a file
        std::vector<int> shown;
        int add;
    };
    const Case cases[] = {
        {"no photograph", 0, false, {}, 1},
        {"three photographs", 3, false, {1, 2, 3}, 0},
        {"a stored image and a path in slot 2", 2, true, {1, 2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so no photograph of the case before can fill a slot.
        context.inspection() = context.database()->createInspection(std::nullopt);
        for (int slot = 1; slot <= c.stored; ++slot) {
            // The widths 61, 62 and 63 tell the slots apart, so a picture in the wrong place fails
            // the size check.
            context.database()->setPhoto(context.inspection(), slot, encodedPhoto(60 + slot, 40));
        }
        if (c.pathBesideTwo) {
            // The file is no image: if the screen preferred the path to the stored bytes, slot 2
            // would have no picture.
            test::writeFile(data.path() / "elsewhere.jpg", "not this one");
            setPhotoPath(2, data.path() / "elsewhere.jpg");
        }
        images.show();
        ASSERT_TRUE(waitForPictures());
        EXPECT_EQ(shownSlots(), c.shown);
        EXPECT_EQ(addCommand(), c.add);
        for (int slot : c.shown) EXPECT_EQ(picture(slot)->pixelSize(), QSize(60 + slot, 40));
        // The stored image wins, and the compaction of the opening dropped the path.
        EXPECT_EQ(inspectionFieldValue(context.inspection(), "photo2"), "");
        // The row is read afresh, because a path dropped in memory alone would return with the
        // next load.
        EXPECT_EQ(inspectionFieldValue(context.database()->loadInspection(context.inspection().id), "photo2"), "");
    }
}

TEST_F(ImagesScreenTest, DeletingAPhotographRemovesItsFileOnlyFromTheRecordsMediaFolder) {
    seed();
    const ImageData own = encodedPhoto(80, 60);
    // The same picture lies in two folders, so the place of the file is the one thing that can
    // decide whether it is deleted.
    test::writeFile(ownMedia() / "pole.jpg", std::string(own.bytes.begin(), own.bytes.end()));
    test::writeFile(data.path() / "elsewhere" / "pole.jpg", std::string(own.bytes.begin(), own.bytes.end()));
    setPhotoPath(1, ownMedia() / "pole.jpg");
    setPhotoPath(2, data.path() / "elsewhere" / "pole.jpg");
    context.database()->setPhoto(context.inspection(), 3, encodedPhoto(90, 60));
    // The file outside the media folder keeps its slot but shows no picture.
    const auto picturesIn = [this](std::vector<int> wanted) {
        return test::waitUntil([&] {
            for (int slot : wanted) {
                if (picture(slot) == nullptr || picture(slot)->sizeHint().isEmpty()) return false;
            }
            return true;
        });
    };
    images.show();
    ASSERT_TRUE((picturesIn({1, 3})));
    ASSERT_EQ(shownSlots(), (std::vector<int>{1, 2, 3}));

    // Declined: nothing changes.
    test::button(page(), "Delete image 1")->click();
    test::answerDialog("Are you sure you want to delete this image?", "Cancel");
    EXPECT_EQ(shownSlots(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(fs::exists(ownMedia() / "pole.jpg"));

    // The file in media/12 goes with its photograph; the others move up.
    test::button(page(), "Delete image 1")->click();
    test::answerDialog("Are you sure you want to delete this image?", "Yes");
    ASSERT_TRUE(picturesIn({2}));
    EXPECT_FALSE(fs::exists(ownMedia() / "pole.jpg"));
    EXPECT_EQ(shownSlots(), (std::vector<int>{1, 2}));
    EXPECT_EQ(addCommand(), 3);
    // The record still names the outside file, now under slot 1.
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "photo1"), pathToUtf8(data.path() / "elsewhere" / "pole.jpg"));

    // A file anywhere else stays; a stored photograph has no file.
    test::button(page(), "Delete image 1")->click();
    // Deletes the outside path that had moved up. The stored image then takes slot 1, so the same
    // button deletes it next.
    test::answerDialog("Are you sure you want to delete this image?", "Yes");
    EXPECT_TRUE(fs::exists(data.path() / "elsewhere" / "pole.jpg"));
    test::button(page(), "Delete image 1")->click();
    test::answerDialog("Are you sure you want to delete this image?", "Yes");
    EXPECT_EQ(shownSlots(), std::vector<int>{});
    EXPECT_EQ(addCommand(), 1);
    EXPECT_FALSE(context.database()->hasPhotoData(12, 1));
}

TEST_F(ImagesScreenTest, DeletingAPhotographThroughALinkedMediaFolderIsRefusedAndChangesNothing) {
    seed();
    const fs::path outside = data.path() / "outside";
    test::writeFile(outside / "12" / "pole.jpg", "someone else's");
    // The name has to be free before a link can be created there.
    fs::remove_all(data.path() / "media");
    // From here on media/12/pole.jpg leads to the file in outside/12. The path looks like one in
    // the record's own folder, so a check of its text alone would let the deletion through.
    fs::create_directory_symlink(outside, data.path() / "media");
    setPhotoPath(1, ownMedia() / "pole.jpg");
    images.show();
    ASSERT_EQ(shownSlots(), std::vector<int>{1});

    test::button(page(), "Delete image 1")->click();
    test::answerDialog("Are you sure you want to delete this image?", "Yes");
    // The expected reason comes from the shared constant, so rewording it does not break this
    // test.
    EXPECT_NE(test::dialogText("Image deletion failed").indexOf(QString::fromUtf8(kMediaFolderRedirected.data())), -1)
        << test::dialogText("Image deletion failed").toStdString();
    test::answerDialog("Image deletion failed", "Dismiss");
    EXPECT_EQ(test::readFile(outside / "12" / "pole.jpg"), "someone else's");
    // The folder listing would also reveal a file renamed or left behind by a half-done deletion.
    EXPECT_EQ(test::folderEntries(outside / "12"), std::vector<std::string>{"pole.jpg"});
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "photo1"), pathToUtf8(ownMedia() / "pole.jpg"));
    // The stored path must remain too; otherwise the record would lose its photograph although the
    // deletion was refused.
    EXPECT_EQ(inspectionFieldValue(context.database()->loadInspection(12), "photo1"),
              pathToUtf8(ownMedia() / "pole.jpg"));
}

// A file where the media folder or the record's folder must be: the deletion
// is refused in words before the record changes, and the file stays.
TEST_F(ImagesScreenTest, DeletingAPhotographWhereAFileStandsInAFoldersPlaceIsRefusedInWords) {
    seed();
    // First a file takes the place of the media folder itself, then that of the record's folder
    // inside it.
    for (const fs::path& blocked : {data.path() / "media", ownMedia()}) {
        SCOPED_TRACE(blocked.string());
        // Clears what the pass before left: remove_all takes away a file as well as a folder.
        fs::remove_all(data.path() / "media");
        // In the first pass the parent is the data folder, in the second it is media, which the
        // line above has just removed.
        fs::create_directories(blocked.parent_path());
        test::writeFile(blocked, "a file where the folder belongs");
        setPhotoPath(1, ownMedia() / "pole.jpg");
        images.show();
        ASSERT_EQ(shownSlots(), std::vector<int>{1});

        test::button(page(), "Delete image 1")->click();
        test::answerDialog("Are you sure you want to delete this image?", "Yes");
        // The whole text is compared because it has to name the exact path that stands in the way,
        // which differs between the passes. dialogText() puts " | " between the title and the
        // message.
        EXPECT_EQ(test::dialogText("Image deletion failed").toStdString(),
                  "Image deletion failed | The media folder cannot be used. Reason: a file stands where the folder " +
                      blocked.string() + " must be. Move the file elsewhere or rename it.");
        test::answerDialog("Image deletion failed", "Dismiss");
        EXPECT_EQ(test::readFile(blocked), "a file where the folder belongs");
        EXPECT_EQ(inspectionFieldValue(context.inspection(), "photo1"), pathToUtf8(ownMedia() / "pole.jpg"));
        EXPECT_EQ(inspectionFieldValue(context.database()->loadInspection(12), "photo1"),
                  pathToUtf8(ownMedia() / "pole.jpg"));
    }
}

TEST_F(ImagesScreenTest, ADatabaseThatRefusesTheSlotsIsReportedAndChangesNothing) {
    seed();
    test::writeFile(ownMedia() / "pole.jpg", "picture");
    setPhotoPath(1, ownMedia() / "pole.jpg");
    images.show();
    ASSERT_EQ(shownSlots(), std::vector<int>{1});
    // Created after the path was saved and the screen opened, since both write the slots. From now
    // on any UPDATE that sets photo1 fails with this message, even one that would keep the value.
    raw().run(
        "CREATE TRIGGER refuse BEFORE UPDATE OF photo1 ON inspections "
        "BEGIN SELECT RAISE(ABORT, 'photo slots locked'); END;");

    // Deleting: reported, the file stays.
    test::button(page(), "Delete image 1")->click();
    test::answerDialog("Are you sure you want to delete this image?", "Yes");
    EXPECT_NE(test::dialogText("Image deletion failed").indexOf("photo slots locked"), -1);
    test::answerDialog("Image deletion failed", "Dismiss");
    // That the file survives shows the order a deletion has to keep: the record is changed first,
    // and the file goes after the database has agreed.
    EXPECT_TRUE(fs::exists(ownMedia() / "pole.jpg"));
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "photo1"), pathToUtf8(ownMedia() / "pole.jpg"));

    // Opening: only the spacing and the way back.
    images.show();
    EXPECT_NE(test::dialogText("Cannot organize images").indexOf("photo slots locked"), -1);
    test::answerDialog("Cannot organize images", "Dismiss");
    EXPECT_EQ(shownSlots(), std::vector<int>{});
    EXPECT_EQ(addCommand(), 0);
    EXPECT_NE(test::button(page(), "Back to Notes"), nullptr);
    // The path in memory must be back to its old value, or a later save would store slots that the
    // database had refused.
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "photo1"), pathToUtf8(ownMedia() / "pole.jpg"));
}

TEST_F(ImagesScreenTest, APreviewThatCannotBeReadSaysSoAndItsPhotographCanStillBeDeleted) {
    seed();
    // No such file is created: the path lies in the right folder, but there is nothing to read.
    setPhotoPath(1, ownMedia() / "removed-outside.jpg");
    images.show();
    // rfind() with position 0 tests for a beginning. The rest of the message depends on the
    // reader, so the next check asks merely for some text after it.
    ASSERT_TRUE(test::waitUntil([&] { return status().rfind("Image preview unavailable: ", 0) == 0; })) << status();
    EXPECT_GT(status().size(), std::string("Image preview unavailable: ").size()) << "the reader's message follows";
    EXPECT_EQ(shownSlots(), std::vector<int>{1});
    EXPECT_TRUE(picture(1)->sizeHint().isEmpty()) << "no picture takes no room";

    // A missing file must not stop the deletion, or a record could not get rid of a broken path.
    test::button(page(), "Delete image 1")->click();
    test::answerDialog("Are you sure you want to delete this image?", "Yes");
    EXPECT_EQ(shownSlots(), std::vector<int>{});
    EXPECT_EQ(addCommand(), 1);
    EXPECT_EQ(inspectionFieldValue(context.database()->loadInspection(12), "photo1"), "");
}

TEST_F(ImagesScreenTest, APreviewOfAFifoIsRefusedAndHoldsNothingUp) {
    seed();
    // Opening a named pipe to read normally blocks until somebody opens it to write, and nobody
    // does here.
    test::makeFifo(ownMedia() / "pipe.jpg");
    setPhotoPath(1, ownMedia() / "pipe.jpg");
    // Keeps a blocked read from hanging the whole run: when its time is up, the watchdog feeds the
    // pipe. Having fired therefore means that the screen did wait.
    test::Watchdog watchdog(test::feedFifos({ownMedia() / "pipe.jpg"}));
    images.show();
    EXPECT_TRUE(test::waitUntil([&] {
        return status() == "Image preview unavailable: A referenced image/drawing file is missing or unreadable.";
    })) << status();
    EXPECT_FALSE(watchdog.fired()) << "the preview waited for a writer";
}

TEST_F(ImagesScreenTest, APreviewShowsOnlyAFileInsideTheMediaFolder) {
    // Records can come from someone else's backup: a path that leads out of
    // the media folder shows nothing, however readable the file is.
    seed();
    const ImageData jpeg = encodedPhoto(80, 60);
    const std::string bytes(jpeg.bytes.begin(), jpeg.bytes.end());
    // Both files hold the same readable JPEG, so a refusal can come from the path alone.
    test::writeFile(ownMedia() / "pole.jpg", bytes);
    test::writeFile(data.path() / "outside.jpg", bytes);
    fs::create_symlink(data.path() / "outside.jpg", ownMedia() / "link.jpg");
    struct Case {
        const char* name;
        std::string stored;
        bool shown;
    };
    // A relative path starts at the media folder: 12/../../outside.jpg enters 12, climbs back to
    // media and then to the data folder, where outside.jpg really exists. The link fails in
    // another way, since its own path stays inside and just its target leads out.
    const Case cases[] = {
        {"a file in the record's folder", pathToUtf8(ownMedia() / "pole.jpg"), true},
        {"relative to the media folder", "12/pole.jpg", true},
        {"an absolute path outside", pathToUtf8(data.path() / "outside.jpg"), false},
        {"steps out of the folder", "12/../../outside.jpg", false},
        {"a link in the folder that leads out", pathToUtf8(ownMedia() / "link.jpg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.inspection().fields["photo1"] = c.stored;
        context.database()->savePole(context.inspection());
        // Three cases expect the same message. Without this, the text left by one of them would
        // satisfy the wait of the next before its preview had been tried.
        context.frame()->statusText->clear();
        images.show();
        if (c.shown) {
            ASSERT_TRUE(waitForPictures());
            EXPECT_EQ(picture(1)->pixelSize(), QSize(80, 60));
        } else {
            ASSERT_TRUE(test::waitUntil([&] {
                return status() ==
                       "Image preview unavailable: A referenced image/drawing file is missing or unreadable.";
            })) << status();
            // The slot itself is still shown, with its view but no picture.
            EXPECT_TRUE(picture(1)->sizeHint().isEmpty()) << "no picture takes no room";
        }
    }
}

TEST_F(ImagesScreenTest, AFileImportStoresJpegAndPngAndRefusesEverythingElse) {
    seed();
    const ImageData png = encodedPhoto(120, 90, "PNG");
    test::writeFile(data.path() / "photo.png", std::string(png.bytes.begin(), png.bytes.end()));
    // The smallest GIF, under a JPEG name.
    test::writeFile(data.path() / "animated.jpg",
                    std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
                                "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                43));
    // One byte over the limit, sparse.
    test::writeFile(data.path() / "huge.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
    // 100 MB is taken as 100 x 1024 x 1024 = 104,857,600 bytes, so this is the smallest size to be
    // refused. The file gets its size without its content being written.
    fs::resize_file(data.path() / "huge.jpg", 104'857'601);
    test::writeFile(data.path() / "notes.png", "these are not pixels");

    struct Case {
        const char* name;
        std::optional<fs::path> file;
        const char* report;  // the text under "Image unavailable"; null: none
    };
    // The cases show that the content decides and not the name: a GIF is refused as .jpg, and text
    // as .png. The last report is compared up to the point where the decoder's own words may
    // follow.
    const Case cases[] = {
        {"cancelled", std::nullopt, nullptr},
        {"a GIF named .jpg", data.path() / "animated.jpg", "Select a JPG or PNG image."},
        {"over 100 MB", data.path() / "huge.jpg", "Image exceeds the 100 MB limit."},
        {"text named .png", data.path() / "notes.png", "Camera or file operation failed. Existing image retained. "},
    };
    // Opened once for all cases: as none of them stores anything, slot 1 keeps its add command.
    images.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picked = c.file;
        addFrom(1, "Image from file");
        if (c.report != nullptr) {
            EXPECT_NE(test::dialogText("Image unavailable").indexOf(c.report), -1)
                << test::dialogText("Image unavailable").toStdString();
            test::answerDialog("Image unavailable", "Dismiss");
        }
        // The import may finish after the dialog has closed. The next case has to find the flag
        // free, because the commands do nothing while it is held.
        EXPECT_TRUE(test::waitUntil([&] { return !context.busy(); }));
        EXPECT_FALSE(context.database()->hasPhotoData(12, 1));
        EXPECT_EQ(addCommand(), 1);
    }

    // Another record made current while the file was chosen: neither gets it.
    picked = data.path() / "photo.png";
    const Inspection other = context.database()->createInspection(std::nullopt);
    // Runs inside the picker, between the press of the command and the answer. The import has to
    // notice that the current record is not the one it started with.
    onPick = [&] { context.inspection() = other; };
    addFrom(1, "Image from file");
    EXPECT_TRUE(test::waitUntil([&] { return !context.busy(); }));
    EXPECT_FALSE(context.database()->hasPhotoData(12, 1));
    EXPECT_FALSE(context.database()->hasPhotoData(other.id, 1));

    // Must be cleared before the next import, which would otherwise switch records again.
    onPick = nullptr;
    context.inspection() = context.database()->loadInspection(12);
    images.show();
    addFrom(1, "Image from file");
    ASSERT_TRUE(test::waitUntil([&] { return status() == "Image saved in the local database."; })) << status();
    EXPECT_FALSE(context.busy());
    const auto stored = context.database()->photo(12, 1);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->mimeType, "image/png");
    // An imported file is stored byte for byte and not encoded again, so its type stays PNG.
    EXPECT_EQ(stored->bytes, png.bytes);
    ASSERT_TRUE(waitForPictures());
    EXPECT_EQ(shownSlots(), std::vector<int>{1});
    EXPECT_EQ(addCommand(), 2);
}

TEST_F(ImagesScreenTest, ACapturedFrameIsStoredAsJpegInTheFirstFreeSlot) {
    seed();
    images.show();
    int slot = 1;
    // The second frame is far larger than the first, and both must be stored in full size. The
    // first fills slot 1, the second slot 2.
    for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{640, 480}, {4000, 3000}}) {
        SCOPED_TRACE(width);
        // Both rounds end with the same message, so the old one is removed before the wait below
        // can mistake it for the new one.
        context.setStatus("");
        addFrom(slot, "Capture image");
        EXPECT_TRUE(context.busy());
        camera::CameraWindow* window = nullptr;
        // Waits for the window and for a fake camera opened by it. The pointer to the newest
        // camera is reset at the end of a round, so the second one cannot pick up the camera of
        // the first.
        ASSERT_TRUE(test::waitUntil([&] {
            window = qobject_cast<camera::CameraWindow*>(QApplication::activeModalWidget());
            return window != nullptr && *fakes.newest != nullptr;
        }));
        window->refresh();
        QAbstractButton* capture = test::button(window, "CAPTURE");
        ASSERT_NE(capture, nullptr);
        // Nothing can be captured before a frame has arrived.
        EXPECT_FALSE(capture->isEnabled());
        ASSERT_TRUE(fakes.camera().deliver(width, height, 1000));
        // The window takes up the delivered frame when it is refreshed, and then CAPTURE becomes
        // available.
        window->refresh();
        ASSERT_TRUE(capture->isEnabled());
        capture->click();
        test::button(window, "ACCEPT")->click();

        ASSERT_TRUE(test::waitUntil([&] { return status() == "Camera image saved in the local database."; }))
            << status();
        EXPECT_FALSE(context.busy());
        const auto photo = context.database()->photo(12, slot);
        ASSERT_TRUE(photo.has_value());
        EXPECT_EQ(photo->mimeType, "image/jpeg");
        // The size is decoded from the stored bytes, which shows that the frame was not scaled
        // down on its way to JPEG.
        EXPECT_EQ(decodedSize(*photo), QSize(static_cast<int>(width), static_cast<int>(height)));
        ASSERT_TRUE(waitForPictures());
        EXPECT_EQ(picture(slot)->pixelSize(), QSize(static_cast<int>(width), static_cast<int>(height)));
        ++slot;
        *fakes.newest = nullptr;
    }
    EXPECT_EQ(addCommand(), 3);

    // Cancelling the camera window stores nothing and says nothing.
    context.setStatus("");
    addFrom(3, "Capture image");
    camera::CameraWindow* window = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (window = qobject_cast<camera::CameraWindow*>(QApplication::activeModalWidget())) != nullptr; }));
    test::button(window, "CANCEL")->click();
    // The flag has to be given back on this path too, or the photo commands would stay blocked
    // afterwards.
    EXPECT_TRUE(test::waitUntil([&] { return !context.busy(); }));
    EXPECT_FALSE(context.database()->hasPhotoData(12, 3));
    EXPECT_EQ(status(), "");
}

TEST_F(ImagesScreenTest, PhotoCommandsWaitForOtherOperationsAndDialogs) {
    seed();
    images.show();

    // Without a camera only the file can be chosen.
    cameras.clear();
    test::button(page(), "Image 1")->click();
    ui::ContentDialog* choice = test::waitForDialog("IMAGE");
    ASSERT_NE(choice, nullptr);
    EXPECT_FALSE(test::button(choice, "Capture image")->isEnabled());
    EXPECT_TRUE(test::button(choice, "Image from file")->isEnabled());
    test::screenshotOf(choice, "image-choice.png");
    // A second press while the choice is open does nothing.
    test::button(page(), "Image 1")->click();
    test::answerDialog("IMAGE", "Dismiss");
    EXPECT_FALSE(context.busy());
    // One dismissal is enough: had the second press queued another choice, it would be open now.
    EXPECT_EQ(test::openDialog("IMAGE"), nullptr);

    // While another operation runs, neither command does anything.
    context.database()->setPhoto(context.inspection(), 1, encodedPhoto(40, 30));
    images.show();
    HeldFlag::Hold busyHold = context.busy().hold();
    test::button(page(), "Image 2")->click();
    test::button(page(), "Delete image 1")->click();
    // A dialog might open from the event loop, so the events run before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(test::openDialog("IMAGE"), nullptr);
    EXPECT_EQ(test::openDialog("Are you sure you want to delete this image?"), nullptr);
    busyHold.release();

    // Leaving the screen while the cameras are listed shows no choice.
    images.listCameraDevices = [&] {
        context.setScreen("documentation", "NOTES");
        return cameras;
    };
    // Called directly, with the command's slot number, since the page is about to be replaced.
    images.chooseImage(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::openDialog("IMAGE"), nullptr);
    EXPECT_FALSE(context.busy());
    EXPECT_TRUE(images.hasPhoto(1));
}

}  // namespace
}  // namespace pole
