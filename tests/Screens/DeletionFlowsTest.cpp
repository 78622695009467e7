/*
 * Runs the two record-removing flows from outside: each test starts a flow, answers its dialog by
 * button name, then reads what is left in the database, the context, the media folder and the list
 * of visited screens. The seeded records are shared state that shrinks as a test goes on, so later
 * steps depend on the counts and the current record left by earlier ones. Refusals are checked as
 * closely as successes, because a refused flow has to leave rows and files as they were.
 */
#include "Screens/DeletionFlows.h"

#include "Documentation/DrawingModel.h"
#include "support/ScreenFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace pole {
namespace {

namespace fs = std::filesystem;

// Deleting one record and clearing them all, from a context whose current
// record is the Draft 12 beside the Completed records 3 and 7.
class DeletionFlowsTest : public ::testing::Test, public test::ScreenFixture {
protected:
    DeletionFlowsTest() { seedRecords(); }

    fs::path media() const { return data.path() / "media"; }
    // Counts rows by direct SQL, so the result does not depend on the record the context holds.
    long long count() const { return raw().number("SELECT count(*) FROM inspections"); }

    void attachDrawing(const std::string& text) {
        // The save callback does nothing, since these tests only look at whether the context still
        // holds a drawing.
        context.setDrawing(std::make_shared<DrawingModel>(
            text, [](const std::string&) {}, CalculatorLayer{}));
    }
};

TEST_F(DeletionFlowsTest, DeletingTheCurrentRecordShowsItsNeighbour) {
    attachDrawing("");
    screens::deleteRecord(context, 12, "{00000000-0000-0000-0000-000000000012}", "P-12", 7);
    EXPECT_NE(test::dialogText("Delete record?").indexOf("This action will permanently remove P-12 from this device."),
              -1);
    test::screenshotOf(test::openDialog("Delete record?"), "delete-record.png");
    // Dismissing ends the flow with all three rows kept and no screen visited.
    test::answerDialog("Delete record?", "Dismiss without continuing");
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(visited.empty());

    screens::deleteRecord(context, 12, "{00000000-0000-0000-0000-000000000012}", "P-12", 7);
    test::answerDialog("Delete record?", "Confirm delete");
    EXPECT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
    EXPECT_EQ(count(), 2);
    // The last argument, 7, names the record to show once record 12 is gone.
    EXPECT_EQ(context.inspection().id, 7);  // no Draft left: the neighbour
    EXPECT_EQ(context.drawing(), nullptr);
    EXPECT_EQ(lastVisit(), "home 7");

    // Another record: the current one and its drawing stay.
    attachDrawing("35|512,512 ;");
    // Record 7 is current by now, so removing record 3 must leave the context alone; one row
    // remains.
    screens::deleteRecord(context, 3, "{00000000-0000-0000-0000-000000000003}", "P-3", 7);
    test::answerDialog("Delete record?", "Confirm delete");
    EXPECT_EQ(context.inspection().id, 7);
    ASSERT_NE(context.drawing(), nullptr);

    // A record whose row was replaced, named by its number.
    screens::deleteRecord(context, 7, "{00000000-0000-0000-0000-00000000BEEF}", "", std::nullopt);
    // The label is empty, so the question falls back to the number. The id ending in BEEF does not
    // match the stored row 7, so confirming deletes nothing and the count stays 1.
    EXPECT_NE(test::dialogText("Delete record?").indexOf("remove record #7 from"), -1);
    test::answerDialog("Delete record?", "Confirm delete");
    EXPECT_NE(test::dialogText("Record unavailable").indexOf("The selected record no longer exists."), -1);
    EXPECT_EQ(lastVisit(), "home");
    test::answerDialog("Record unavailable", "Dismiss");
    EXPECT_EQ(count(), 1);

    // Nothing happens while another operation runs.
    HeldFlag::Hold busyHold = context.busy().hold();
    screens::deleteRecord(context, 7, "{00000000-0000-0000-0000-000000000007}", "", std::nullopt);
    // Gives a dialog the chance to appear before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(test::openDialog("Delete record?"), nullptr);
}

TEST_F(DeletionFlowsTest, ClearAllRefusesARedirectedMediaFolderAndOtherwiseClearsEverything) {
    test::TempDir elsewhere;
    test::writeFile(elsewhere / "keep.jpg", "keep");
    // The media path becomes a link to a folder with a file of its own. The refusal has to come
    // before any row is deleted, hence three records and current record 12 afterwards.
    fs::create_directory_symlink(elsewhere.path(), media());

    screens::clearAllRecords(context);
    test::answerDialog("Clear all inspection records?", "Confirm clearing all inspection records");
    EXPECT_EQ(status(), "Clear failed: Clear refused: media directory is redirected outside its managed location.");
    EXPECT_NE(test::dialogText("Clear failed").indexOf("Clear refused"), -1);
    test::answerDialog("Clear failed", "Dismiss");
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(context.inspection().id, 12);
    EXPECT_TRUE(fs::exists(elsewhere / "keep.jpg"));
    EXPECT_TRUE(visited.empty());

    // Removes the link itself, not the folder it points to; the next line then makes a real media
    // folder.
    fs::remove(media());
    test::writeFile(media() / "12" / "drawing-a.bmp", "BM");
    attachDrawing("");
    screens::clearAllRecords(context);
    test::answerDialog("Clear all inspection records?", "Confirm clearing all inspection records");
    EXPECT_EQ(status(), "All inspection records, drawings, and photographs cleared.");
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(fs::exists(media()));
    EXPECT_EQ(context.inspection().id, 0);
    EXPECT_EQ(context.drawing(), nullptr);
    EXPECT_EQ(lastVisit(), "home");

    // From the file screen, the file screen comes back.
    context.setScreen("file", "FILE");
    screens::clearAllRecords(context);
    test::answerDialog("Clear all inspection records?", "Confirm clearing all inspection records");
    EXPECT_EQ(lastVisit(), "files");

    HeldFlag::Hold busyHold = context.busy().hold();
    screens::clearAllRecords(context);
    // Unlike deleting one record, which stays silent while busy, clearing tells the user to wait.
    EXPECT_NE(test::dialogText("Clear").indexOf("Wait for GPS or camera operation to finish before clearing records."),
              -1);
    test::answerDialog("Clear", "Dismiss");
}

}  // namespace
}  // namespace pole
