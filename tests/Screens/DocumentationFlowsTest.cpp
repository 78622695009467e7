/*
 * Exercises the flows behind the documentation and pole screens without showing either page: the
 * screen objects are called directly and work on the fixture's shared context. Strokes go through
 * the drawing model, whose callback hands the stroke text to the documentation screen, which
 * writes a bitmap and updates the record. Dialog flows are started, then answered by title and
 * button, and the checks compare the working record with the stored one. Steps within a test build
 * on each other, so their order matters.
 */
#include "Screens/DocumentationScreen.h"
#include "Screens/PoleScreen.h"

#include "Core/Files.h"
#include "Documentation/DrawingModel.h"
#include "Records/Database.h"
#include "support/ScreenFixture.h"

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

// The drawing, comment-code and copy flows of the documentation and pole screens.
class DocumentationFlowsTest : public ::testing::Test, public test::ScreenFixture {
protected:
    fs::path media() const { return data.path() / "media"; }

    // The documentation screen's wiring of a drawing to its saving.
    void attachDrawing(const std::string& text, CalculatorLayer layer = {}) {
        // The model passes its whole stroke text to the callback, not just the newest stroke, so
        // each save can redraw the complete bitmap.
        context.setDrawing(std::make_shared<DrawingModel>(
            text, [this](const std::string& strokes) { documentation.saveDrawing(strokes); }, std::move(layer)));
    }

    screens::DocumentationScreen documentation{context};
    screens::PoleScreen pole{context};
};

TEST_F(DocumentationFlowsTest, EachStrokeSavesTheOtherBitmapAndAFailureKeepsTheRecordsPath) {
    seedRecords();
    attachDrawing("");
    // Press and release at one point make a stroke with a single point, stored as "35|400,300 ;":
    // the brush width, then the points, then a closing semicolon.
    ASSERT_TRUE(context.drawing()->press(1, {400, 300}));
    ASSERT_TRUE(context.drawing()->release(1, {400, 300}));
    EXPECT_EQ(status(), "Drawing saved locally (1024 \u00d7 1024).");
    EXPECT_FALSE(documentation.drawingSaveFailed);
    const fs::path first = media() / "12" / "drawing-a.bmp";
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "drawing_path"), pathToUtf8(first));
    EXPECT_EQ(context.inspection().fields["drawing_strokes"], "35|400,300 ;");
    const QImage bitmap(QString::fromStdString(first.string()));
    EXPECT_EQ(bitmap.size(), QSize(1024, 1024));
    EXPECT_EQ(bitmap.pixel(400, 300), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255));
    // No stroke came near this point, yet it is black: the bitmap holds more than the user's
    // strokes.
    EXPECT_EQ(bitmap.pixel(12, 512), qRgb(0, 0, 0));

    // The next stroke goes to the other file, unless that file cannot be written.
    fs::create_directories(media() / "12" / "drawing-b.bmp" / "in-the-way");
    ASSERT_TRUE(context.drawing()->press(1, {600, 600}));
    ASSERT_TRUE(context.drawing()->release(1, {610, 600}));
    EXPECT_EQ(status(), "Drawing save failed: Unable to save drawing bitmap");
    EXPECT_TRUE(documentation.drawingSaveFailed);
    // The path must still name the last bitmap that was written, or the record would point at a
    // picture that does not exist.
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "drawing_path"), pathToUtf8(first));
    EXPECT_EQ(context.database()->loadInspection(12).status, kStatusDraft);

    // The failed save did not move the path on, so with the obstacle gone the next save goes to
    // drawing-b.bmp again.
    fs::remove_all(media() / "12" / "drawing-b.bmp");
    context.drawing()->setBrushWidth(70);
    ASSERT_TRUE(context.drawing()->press(1, {500, 500}));
    ASSERT_TRUE(context.drawing()->release(1, {500, 500}));
    EXPECT_FALSE(documentation.drawingSaveFailed);
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "drawing_path"), pathToUtf8(media() / "12" / "drawing-b.bmp"));
    // The stroke at 600,600 is here although its own save failed, because the model kept it and
    // sent it again with the next one. Only the last stroke has the new width of 70.
    EXPECT_EQ(context.inspection().fields["drawing_strokes"], "35|400,300 ;35|600,600 610,600 ;70|500,500 ;");
}

TEST_F(DocumentationFlowsTest, WithoutADrawingTheStoredStrokesAreDrawn) {
    seedRecords();
    ASSERT_EQ(context.drawing(), nullptr);
    // With no model in the context, the picture has to come from stroke text alone.
    documentation.saveDrawing("35|400,300 ;");
    EXPECT_FALSE(documentation.drawingSaveFailed);
    const QImage bitmap(QString::fromStdString((media() / "12" / "drawing-a.bmp").string()));
    EXPECT_EQ(bitmap.pixel(400, 300), qRgb(0, 0, 0));
}

TEST_F(DocumentationFlowsTest, ClearingAsksOnlyForACalculatorLayer) {
    seedRecords();
    context.inspection().fields["calculator_layer"] = "1";
    // The layer holds one area of three points. The question depends on the "1" stored in the
    // field above.
    attachDrawing("35|400,300 ;", {{{0, 0}, {0.2, 0}, {0, 0.2}}});

    documentation.clearDrawing();
    EXPECT_NE(test::dialogText("Clear drawing?").indexOf("Eff Circ and disposition will remain unchanged."), -1);
    // Cancel has to leave all three untouched: strokes, areas and the stored flag.
    test::answerDialog("Clear drawing?", "Cancel");
    EXPECT_EQ(context.drawing()->text(), "35|400,300 ;");
    EXPECT_EQ(context.drawing()->calculatorLayer().size(), 1u);
    EXPECT_EQ(context.inspection().fields["calculator_layer"], "1");

    documentation.clearDrawing();
    test::answerDialog("Clear drawing?", "Clear");
    EXPECT_EQ(context.drawing()->text(), "");
    EXPECT_TRUE(context.drawing()->calculatorLayer().empty());
    EXPECT_EQ(context.inspection().fields["calculator_layer"], "0");
    EXPECT_EQ(context.inspection().fields["drawing_strokes"], "");
    // Clearing also saves, so the bitmap does not keep strokes that the record no longer has.
    EXPECT_EQ(status(), "Drawing saved locally (1024 \u00d7 1024).");

    // Anything but exactly "1" clears at once.
    context.inspection().fields["calculator_layer"] = "yes";
    // The drawing is empty after the previous clear, so a new stroke gives this one something to
    // remove.
    ASSERT_TRUE(context.drawing()->press(1, {500, 500}));
    ASSERT_TRUE(context.drawing()->release(1, {500, 500}));
    documentation.clearDrawing();
    EXPECT_FALSE(context.dialogOpen());
    EXPECT_EQ(context.drawing()->text(), "");
    EXPECT_EQ(context.inspection().fields["calculator_layer"], "0");
}

TEST_F(DocumentationFlowsTest, CommentCodesAreAppendedUnderTheNotesRule) {
    seedRecords();
    QPlainTextEdit notes;
    // The length is chosen around the limit of 255: 250 characters plus " WPH" make 254 and fit,
    // while a further " CHK" would make 258 and is refused whole.
    notes.setPlainText(QString(250, 'a'));
    documentation.showCommentAbbreviations(&notes);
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
    // Appending a code also turns the plain foot and inch quotes already in the box into prime
    // signs, and a success empties the earlier error message.
    EXPECT_EQ(notes.toPlainText(), QString::fromUtf16(u"5\u20326\u2033 LEAN"));
    EXPECT_EQ(feedback->text(), "");
    // The dialog stays open after a code, so several can be added in one visit.
    EXPECT_TRUE(dialog->isOpen());
    test::answerDialog("ABREVIATIONS", "Dismiss");
}

TEST_F(DocumentationFlowsTest, CopyPreviousAsksOnlyBeforeOverwritingIdentification) {
    seedRecords();
    // Records 3 and 7 get different values, so the checks below can tell which one was the source.
    // Record 7 is left without a class on purpose.
    Inspection three = context.database()->loadInspection(3);
    three.header.location = "Ridge road";
    three.fields["class"] = "4";
    three.fields["height"] = "45";
    context.database()->savePole(three);
    Inspection seven = context.database()->loadInspection(7);
    seven.fields["species"] = "DF";
    context.database()->savePole(seven);

    // Record 12 has a pole number: the question comes first, Cancel keeps it.
    context.inspection().fields["class"] = "2";
    pole.copyPreviousRecord();
    EXPECT_NE(test::dialogText("Overwrite pole identification and characteristics?")
                  .indexOf("Only location, pole number, vintage, preservative, original circumference, species, "
                           "class, and height will be copied."),
              -1);
    test::answerDialog("Overwrite pole identification and characteristics?", "Cancel");
    EXPECT_EQ(context.inspection().poleNumber, "P-12");
    EXPECT_EQ(context.inspection().fields["class"], "2");

    pole.copyPreviousRecord();
    test::answerDialog("Overwrite pole identification and characteristics?", "Copy");
    EXPECT_EQ(lastVisit(), "pole");
    // Empty values are copied too: record 7 has no pole number, so P-12 is replaced by nothing
    // instead of being kept.
    EXPECT_EQ(context.inspection().poleNumber, "");
    EXPECT_EQ(context.inspection().fields["species"], "DF");
    EXPECT_EQ(context.inspection().fields["class"], "") << "record 7 has no class";
    EXPECT_EQ(context.inspection().header.mapNumber, "M-12") << "the rest of the record stays";
    // The copy is saved at once, so the stored row has it as well as the working record.
    EXPECT_EQ(context.database()->loadInspection(12).fields["species"], "DF");

    // Only the location filled still asks; nothing filled copies at once.
    context.inspection() = context.database()->loadInspection(7);
    context.inspection().fields.clear();
    // Record 7 is current now, which makes record 3 the source. Its location, "Ridge road",
    // replaces "Mile 3".
    context.inspection().header.location = "Mile 3";
    pole.copyPreviousRecord();
    test::answerDialog("Overwrite pole identification and characteristics?", "Copy");
    EXPECT_EQ(context.inspection().header.location, "Ridge road");
    context.inspection().header.location.clear();
    context.inspection().poleNumber.clear();
    context.inspection().fields.clear();
    pole.copyPreviousRecord();
    EXPECT_FALSE(context.dialogOpen());
    EXPECT_EQ(context.inspection().poleNumber, "P-3");
    EXPECT_EQ(context.inspection().fields["height"], "45");
    // Searching backwards from position 0 finds the text only at the very start, so this checks
    // the beginning of the status and leaves the rest open.
    EXPECT_EQ(status().rfind("Saved locally.", 0), 0u) << status();

    // The first record has none before it.
    context.inspection() = context.database()->loadInspection(3);
    pole.copyPreviousRecord();
    EXPECT_NE(test::dialogText("Copy previous").indexOf("No previous record exists."), -1);
    test::answerDialog("Copy previous", "Dismiss");
    EXPECT_EQ(context.inspection().poleNumber, "P-3");

    // A save that fails puts the record back as it was.
    context.inspection() = Inspection{};
    // Record 12 is found as the source, so the copy goes ahead and only the save fails.
    context.inspection().id = 99;  // no such row: the one before it is record 12
    pole.copyPreviousRecord();
    EXPECT_EQ(status(), "Save failed: Record no longer exists");
    EXPECT_EQ(context.inspection().poleNumber, "");
    // This is the check that proves the rollback: record 12 now has species DF but no pole number,
    // so an empty pole number alone would not show whether the copied values were taken back.
    EXPECT_TRUE(context.inspection().fields.empty());
}

TEST_F(DocumentationFlowsTest, TheLargerBrushSurvivesOnlyItsOwnScreen) {
    seedRecords();
    documentation.largerBrush = true;
    context.setScreen("documentation", "NOTES");
    // The screen key is set before the page is left, and that key decides: rebuilding the same
    // screen keeps the brush, moving to another resets it.
    context.leavePage();
    EXPECT_TRUE(documentation.largerBrush);
    context.setScreen("home", "HOME");
    context.leavePage();
    EXPECT_FALSE(documentation.largerBrush);
}

}  // namespace
}  // namespace pole
