#include "ScreenTestSupport.h"

#include "Core/Files.h"
#include "Documentation/DrawingModel.h"
#include "Records/Database.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The drawing, comment-code and record-maintenance flows of a launched App.
class DocumentationFlowsTest : public ::testing::Test, public test::AppFixture {
protected:
    void TearDown() override { test::closeDialogs(); }

    fs::path databaseFile() const { return data.path() / "inspections.sqlite3"; }
    fs::path media() const { return data.path() / "media"; }
    std::string status() const { return app->statusText->text().toStdString(); }

    // Records 3 and 7 Completed, 12 a Draft (current after the launch).
    App& seededLaunch() {
        { Database created(databaseFile(), "Dana Reyes", "Eastern Standard Time", false); }
        test::executeSql(databaseFile(), R"(
            INSERT INTO inspections(id, uuid, created_local, status, customer, inspector, weather, job_number,
                                    map_number, pole_number)
            VALUES
            (3, '{00000000-0000-0000-0000-000000000003}', '2024-05-01 09:00:00', 'Completed', 'North Ridge Power',
             'Dana Reyes', 'Rain', 'J-1', 'M-3', 'P-3'),
            (7, '{00000000-0000-0000-0000-000000000007}', '2024-05-01 10:00:00', 'Completed', 'North Ridge Power',
             'Dana Reyes', 'Rain', 'J-1', 'M-7', ''),
            (12, '{00000000-0000-0000-0000-000000000012}', '2024-05-02 08:30:00', 'Draft', 'North Ridge Power',
             'Dana Reyes', 'Rain', 'J-1', 'M-12', 'P-12'))");
        App& started = launch();
        EXPECT_EQ(started.inspection.id, 12);
        return started;
    }

    // The documentation screen's wiring of a drawing to the App.
    void attachDrawing(const std::string& text, CalculatorLayer layer = {}) {
        App* owner = app.get();
        app->drawing = std::make_shared<DrawingModel>(
            text, [owner](const std::string& strokes) { owner->saveDrawing(strokes); }, std::move(layer));
    }


};

TEST_F(DocumentationFlowsTest, EachStrokeSavesTheOtherBitmapAndAFailureKeepsTheRecordsPath) {
    App& started = seededLaunch();
    attachDrawing("");
    ASSERT_TRUE(started.drawing->press(1, {400, 300}));
    ASSERT_TRUE(started.drawing->release(1, {400, 300}));
    EXPECT_EQ(status(), "Drawing saved locally (1024 \u00d7 1024).");
    EXPECT_FALSE(started.drawingSaveFailed);
    const fs::path first = media() / "12" / "drawing-a.bmp";
    EXPECT_EQ(inspectionFieldValue(started.inspection, "drawing_path"), pathToUtf8(first));
    EXPECT_EQ(started.inspection.fields["drawing_strokes"], "35|400,300 ;");
    const QImage bitmap(QString::fromStdString(first.string()));
    EXPECT_EQ(bitmap.size(), QSize(1024, 1024));
    EXPECT_EQ(bitmap.pixel(400, 300), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.pixel(12, 512), qRgb(0, 0, 0));

    // The next stroke goes to the other file, unless that file cannot be written.
    fs::create_directories(media() / "12" / "drawing-b.bmp" / "in-the-way");
    ASSERT_TRUE(started.drawing->press(1, {600, 600}));
    ASSERT_TRUE(started.drawing->release(1, {610, 600}));
    EXPECT_EQ(status(), "Drawing save failed: Unable to save drawing bitmap");
    EXPECT_TRUE(started.drawingSaveFailed);
    EXPECT_EQ(inspectionFieldValue(started.inspection, "drawing_path"), pathToUtf8(first));
    EXPECT_EQ(started.database->loadInspection(12).status, kStatusDraft);

    fs::remove_all(media() / "12" / "drawing-b.bmp");
    started.drawing->setBrushWidth(70);
    EXPECT_EQ(started.drawing->brushWidth(), 70.0f);
    ASSERT_TRUE(started.drawing->press(1, {500, 500}));
    ASSERT_TRUE(started.drawing->release(1, {500, 500}));
    EXPECT_FALSE(started.drawingSaveFailed);
    EXPECT_EQ(inspectionFieldValue(started.inspection, "drawing_path"), pathToUtf8(media() / "12" / "drawing-b.bmp"));
    EXPECT_EQ(started.inspection.fields["drawing_strokes"], "35|400,300 ;35|600,600 610,600 ;70|500,500 ;");
}

TEST_F(DocumentationFlowsTest, WithoutADrawingTheStoredStrokesAreDrawn) {
    App& started = seededLaunch();
    ASSERT_EQ(started.drawing, nullptr);
    started.saveDrawing("35|400,300 ;");
    EXPECT_FALSE(started.drawingSaveFailed);
    const QImage bitmap(QString::fromStdString((media() / "12" / "drawing-a.bmp").string()));
    EXPECT_EQ(bitmap.pixel(400, 300), qRgb(0, 0, 0));
}

TEST_F(DocumentationFlowsTest, ClearingAsksOnlyForACalculatorLayer) {
    App& started = seededLaunch();
    started.inspection.fields["calculator_layer"] = "1";
    attachDrawing("35|400,300 ;", {{{0, 0}, {0.2, 0}, {0, 0.2}}});

    started.clearDrawing();
    EXPECT_NE(test::dialogText("Clear drawing?").indexOf("Eff Circ and disposition will remain unchanged."), -1);
    test::answerDialog("Clear drawing?", "Cancel");
    EXPECT_EQ(started.drawing->text(), "35|400,300 ;");
    EXPECT_EQ(started.drawing->calculatorLayer().size(), 1u);
    EXPECT_EQ(started.inspection.fields["calculator_layer"], "1");

    started.clearDrawing();
    test::answerDialog("Clear drawing?", "Clear");
    EXPECT_EQ(started.drawing->text(), "");
    EXPECT_TRUE(started.drawing->calculatorLayer().empty());
    EXPECT_EQ(started.inspection.fields["calculator_layer"], "0");
    EXPECT_EQ(started.inspection.fields["drawing_strokes"], "");
    EXPECT_EQ(status(), "Drawing saved locally (1024 \u00d7 1024).");

    // Anything but exactly "1" clears at once.
    started.inspection.fields["calculator_layer"] = "yes";
    ASSERT_TRUE(started.drawing->press(1, {500, 500}));
    ASSERT_TRUE(started.drawing->release(1, {500, 500}));
    started.clearDrawing();
    EXPECT_FALSE(started.dialogOpen);
    EXPECT_EQ(started.drawing->text(), "");
    EXPECT_EQ(started.inspection.fields["calculator_layer"], "0");
}

TEST_F(DocumentationFlowsTest, CommentCodesAreAppendedUnderTheNotesRule) {
    App& started = seededLaunch();
    QPlainTextEdit notes;
    notes.setPlainText(QString(250, 'a'));
    started.showCommentAbbreviations(&notes);
    ui::ContentDialog* dialog = test::waitForDialog("ABREVIATIONS");
    ASSERT_NE(dialog, nullptr);
    test::screenshotOf(dialog, "comment-abbreviations.png");
    auto* feedback = dialog->findChild<QLabel*>("feedback");
    ASSERT_NE(feedback, nullptr);

    test::button(dialog, "WPH Woodpecker holes")->click();
    EXPECT_EQ(notes.toPlainText(), QString(250, 'a') + " WPH");
    test::button(dialog, "CHK Checking, open seasoning checks")->click();
    EXPECT_EQ(feedback->text(), "Notes cannot exceed 255 characters");
    EXPECT_EQ(notes.toPlainText(), QString(250, 'a') + " WPH");
    notes.setPlainText("5'6\"");
    test::button(dialog, "LEAN Pole leaning")->click();
    EXPECT_EQ(notes.toPlainText(), QString::fromUtf16(u"5\u20326\u2033 LEAN"));
    EXPECT_EQ(feedback->text(), "");
    EXPECT_TRUE(dialog->isOpen());
    test::answerDialog("ABREVIATIONS", "Dismiss");
}

TEST_F(DocumentationFlowsTest, CopyPreviousAsksOnlyBeforeOverwritingIdentification) {
    App& started = seededLaunch();
    Inspection three = started.database->loadInspection(3);
    three.header.location = "Ridge road";
    three.fields["class"] = "4";
    three.fields["height"] = "45";
    started.database->savePole(three);
    Inspection seven = started.database->loadInspection(7);
    seven.fields["species"] = "DF";
    started.database->savePole(seven);

    // Record 12 has a pole number: the question comes first, Cancel keeps it.
    started.inspection.fields["class"] = "2";
    started.copyPreviousRecord();
    EXPECT_NE(test::dialogText("Overwrite pole identification and characteristics?")
                  .indexOf("Only location, pole number, vintage, preservative, original circumference, species, "
                           "class, and height will be copied."),
              -1);
    test::answerDialog("Overwrite pole identification and characteristics?", "Cancel");
    EXPECT_EQ(started.inspection.poleNumber, "P-12");
    EXPECT_EQ(started.inspection.fields["class"], "2");

    started.copyPreviousRecord();
    test::answerDialog("Overwrite pole identification and characteristics?", "Copy");
    EXPECT_EQ(started.screenKey, "pole");
    EXPECT_EQ(started.inspection.poleNumber, "");
    EXPECT_EQ(started.inspection.fields["species"], "DF");
    EXPECT_EQ(started.inspection.fields["class"], "") << "record 7 has no class";
    EXPECT_EQ(started.inspection.header.mapNumber, "M-12") << "the rest of the record stays";
    EXPECT_EQ(started.database->loadInspection(12).fields["species"], "DF");

    // Only the location filled still asks; nothing filled copies at once.
    started.inspection = started.database->loadInspection(7);
    started.inspection.fields.clear();
    started.inspection.header.location = "Mile 3";
    started.copyPreviousRecord();
    test::answerDialog("Overwrite pole identification and characteristics?", "Copy");
    EXPECT_EQ(started.inspection.header.location, "Ridge road");
    started.inspection.header.location.clear();
    started.inspection.poleNumber.clear();
    started.inspection.fields.clear();
    started.copyPreviousRecord();
    EXPECT_FALSE(started.dialogOpen);
    EXPECT_EQ(started.inspection.poleNumber, "P-3");
    EXPECT_EQ(started.inspection.fields["height"], "45");
    EXPECT_EQ(status().rfind("Saved locally.", 0), 0u) << status();

    // The first record has none before it.
    started.inspection = started.database->loadInspection(3);
    started.copyPreviousRecord();
    EXPECT_NE(test::dialogText("Copy previous").indexOf("No previous record exists."), -1);
    test::answerDialog("Copy previous", "Dismiss");
    EXPECT_EQ(started.inspection.poleNumber, "P-3");

    // A save that fails puts the record back as it was.
    started.inspection = Inspection{};
    started.inspection.id = 99;  // no such row: the one before it is record 12
    started.copyPreviousRecord();
    EXPECT_EQ(status(), "Save failed: Record no longer exists");
    EXPECT_EQ(started.inspection.poleNumber, "");
    EXPECT_TRUE(started.inspection.fields.empty());
}

TEST_F(DocumentationFlowsTest, TheLargerBrushSurvivesOnlyItsOwnScreen) {
    App& started = seededLaunch();
    started.largerBrush = true;
    started.screenKey = "documentation";
    started.leavePage();
    EXPECT_TRUE(started.largerBrush);
    started.showHome();
    EXPECT_FALSE(started.largerBrush);
}

}  // namespace
}  // namespace pole
