/*
 * Drives the documentation screen with simulated mouse and key input and checks the outcome on the
 * status line, in the record in memory, in the row read back from the database and in the bitmap
 * on disk. The fixture launches an App, lets the header screen create a record, fills and saves
 * it, and then opens the screen. The record in memory is shared by the App and the tests: a test
 * writes a field straight into it and calls showDocumentation again, which builds the page anew
 * from those values. Widgets found before such a rebuild belong to the old page and have to be
 * looked up again.
 */
#include "InspectionScreensSupport.h"

#include "Core/Files.h"
#include "Documentation/DrawingModel.h"
#include "Records/Database.h"
#include "Ui/DrawingCanvas.h"
#include "Ui/MultiLineBox.h"
#include "Ui/ToggleSwitch.h"

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The documentation screen of a launched App, and the road that leads to it.
class DocumentationScreenTest : public test::InspectionAppFixture {
protected:
    fs::path media() const { return data.path() / "media"; }

    // ASSERT_NE leaves only this helper, so after a missing button the test itself goes on to its
    // next line. The events are processed here so that work the click has queued is done before
    // the caller checks anything.
    void click(const char* name) {
        QAbstractButton* found = test::button(page(), QString::fromUtf8(name));
        ASSERT_NE(found, nullptr) << name;
        QTest::mouseClick(found, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // Fills the record in memory with pole values that pass every check.
    void fillPoleValues() {
        // The values have to agree with each other: the effective 38 is the original 40 less a
        // decay of 1 and 1, so the circumference comparison finds no difference. They exist only
        // in memory until the caller saves the record.
        Inspection& record = app->inspection;
        record.inspectionMethods = {"Sound"};
        for (const auto& [key, text] :
             {std::pair{"vintage", "1975"}, std::pair{"class", "3"}, std::pair{"height", "40"},
              std::pair{"original", "40"}, std::pair{"effective", "38"}, std::pair{"decay_this", "1"},
              std::pair{"decay_last", "1"}}) {
            record.fields[key] = text;
        }
    }

    // A stored record that passes every check, on the documentation screen.
    App& documentationOfValidRecord() {
        // The order matters: showHeader on a fresh App creates the record that the next lines
        // fill, and the save comes before showDocumentation so that the stored row matches what
        // the screen starts from. The save is checked with EXPECT because ASSERT cannot be used in
        // a function that returns a value.
        App& started = launchWithInspector();
        started.window->resize(390, 844);
        started.showHeader();
        Inspection& record = started.inspection;
        record.header.jobNumber = "J-100";
        record.header.weather = "Clear";
        record.header.mapNumber = "M-7";
        record.poleNumber = "P-100";
        record.fields["species"] = "SP";
        record.fields["preservative"] = "CR";
        fillPoleValues();
        EXPECT_TRUE(started.saveInspection());
        started.showDocumentation();
        QCoreApplication::processEvents();
        return started;
    }

    // This and comments() search the current page on each call, so both can be used after the
    // screen was rebuilt, when a pointer kept from earlier no longer belongs to the page.
    ui::Drawing* canvas() const { return field<ui::Drawing>("Decay diagram"); }
    ui::MultiLineBox* comments() const { return field<ui::MultiLineBox>("COMMENTS"); }

    // A canvas position in the widget's pixels.
    static QPoint at(ui::Drawing* drawing, double x, double y) {
        // The product is rounded to the nearest whole pixel. At a scale of 0.35 the canvas point
        // 400,300 becomes the pixel 140,105.
        return QPointF(x * drawing->scale(), y * drawing->scale()).toPoint();
    }

    // Dismisses whatever messages continuing shows until the screen changes.
    bool continueTo(const std::string& screen) {
        // Continuing was started by a button click, so the test holds no task it could wait for
        // and has to poll. Each poll hides the open dialogs, which lets the suspended flow go on,
        // perhaps to its next message.
        return test::waitFor([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<ui::ContentDialog*>(widget);
                if (dialog != nullptr && dialog->isOpen()) dialog->hide();
            }
            // Both conditions count: the key alone could already have changed while a message is
            // still open, and that message would then stand in the way of the test's next click.
            return app->screenKey == screen && !app->dialogOpen;
        });
    }
};

TEST_F(DocumentationScreenTest, TheWholeRoadFromANewRecordToACompletedOneWithItsDrawing) {
    App& started = launchWithInspector();
    started.window->resize(390, 844);
    click("Header information");
    ASSERT_EQ(started.screenKey, "header");
    // The row exists as soon as the header is open. The id is kept because everything after
    // completion is looked up by it.
    const std::int64_t id = started.inspection.id;
    ASSERT_GT(id, 0);
    type("Job Number", "J-100");
    choose("Weather", "Clear");
    type("Map number", "M-7");
    ASSERT_TRUE(continueShown());
    click("Continue to Pole Info");
    ASSERT_EQ(started.screenKey, "pole");

    type("Pole #", "P-100");
    choose("Species", "SP");
    choose("Orig Treat", "C");
    // The keypad values and the methods' menu have screens of their own, tested there.
    fillPoleValues();
    // The values were put into memory past the controls, so no edit has stored them yet.
    ASSERT_TRUE(started.saveInspection());
    click("Continue to Notes");
    ASSERT_TRUE(continueTo("documentation"));
    EXPECT_EQ(started.window->windowTitle(), "Orlantic - NOTES");

    // A stroke with the mouse, some comments and the transformer box.
    ui::Drawing* diagram = canvas();
    ASSERT_NE(diagram, nullptr);
    // A scale of 0 would map every canvas point to the pixel 0,0, and the stroke below would
    // shrink to one spot.
    ASSERT_GT(diagram->scale(), 0.0);
    // The stroke passes through 512,512, the middle of the canvas, which is probed in the bitmap
    // further down together with the starting point. Releasing the button saves the drawing: the
    // status is read right after it, with no other call in between.
    QTest::mousePress(diagram, Qt::LeftButton, {}, at(diagram, 400, 300));
    QTest::mouseMove(diagram, at(diagram, 512, 512));
    QTest::mouseRelease(diagram, Qt::LeftButton, {}, at(diagram, 600, 700));
    EXPECT_EQ(status(), "Drawing saved locally (1024 \u00d7 1024).");
    EXPECT_FALSE(started.inspection.fields["drawing_strokes"].empty());
    comments()->setFocus();
    QTest::keyClicks(comments(), "Guy 5'6\" off");
    // The record does not take the typed quotes: after a digit, ' becomes a prime and " a double
    // prime, so 5'6" is stored as 5′6″.
    EXPECT_EQ(started.inspection.notes, "Guy 5\u20326\u2033 off");
    click("Transformer(s)");
    EXPECT_EQ(started.inspection.fields["transformers"], "1");

    click("Finished - save inspection");
    ASSERT_TRUE(test::waitFor([&] { return started.screenKey == "home"; }));
    EXPECT_EQ(status(), "Inspection saved.");
    // Completion leaves the screen and gives up its drawing. The record stays in memory, which is
    // why its strokes can still be compared below.
    EXPECT_EQ(started.drawing, nullptr);

    const Inspection stored = started.database->loadInspection(id);
    EXPECT_EQ(stored.status, kStatusCompleted);
    EXPECT_EQ(stored.notes, "Guy 5\u20326\u2033 off");
    EXPECT_EQ(inspectionFieldValue(stored, "transformers"), "1");
    EXPECT_EQ(inspectionFieldValue(stored, "drawing_strokes"), started.inspection.fields["drawing_strokes"]);
    // The stroke wrote drawing-a.bmp, completion the other one.
    const fs::path bitmap = media() / std::to_string(id) / "drawing-b.bmp";
    EXPECT_EQ(inspectionFieldValue(stored, "drawing_path"), pathToUtf8(bitmap));
    EXPECT_TRUE(fs::exists(media() / std::to_string(id) / "drawing-a.bmp"));
    const QImage picture(QString::fromStdString(bitmap.string()));
    ASSERT_EQ(picture.size(), QSize(1024, 1024));
    // The bitmap measures 1024 by 1024 whatever the size of the widget, so canvas coordinates are
    // used as pixels here, without at(). The first two points lie on the stroke; 700,300 is 300 to
    // the right of its start, and 3,3 is in the corner.
    EXPECT_EQ(picture.pixel(400, 300), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(512, 512), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(700, 300), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(3, 3), qRgb(255, 255, 255));
    // The count is 1 only if this row is completed and has drawing bytes. For a NULL column
    // length() is NULL too, the comparison does not hold, and the count drops to 0.
    const std::string sql = "SELECT count(*) FROM inspections WHERE id=" + std::to_string(id) +
                            " AND status='Completed' AND length(drawing_data) > 0";
    EXPECT_EQ(test::queryNumber(databaseFile(), sql.c_str()), 1) << "the database keeps the bitmap's bytes";
}

TEST_F(DocumentationScreenTest, ADrawingThatCannotBeWrittenKeepsTheRecordADraft) {
    App& started = documentationOfValidRecord();
    const std::int64_t id = started.inspection.id;
    // The record's media folder is a file: nothing can be written below it.
    test::writeFile(media() / std::to_string(id), "in the way");
    click("Finished - save inspection");
    EXPECT_TRUE(status().starts_with("Drawing save failed: ")) << status();
    EXPECT_TRUE(started.drawingSaveFailed);
    // The drawing is written before the row is completed, so a failure there stops everything
    // after it: the screen stays, the row remains a draft and the strokes are still in memory for
    // another try.
    EXPECT_EQ(started.screenKey, "documentation");
    EXPECT_EQ(started.database->loadInspection(id).status, kStatusDraft);
    EXPECT_NE(started.drawing, nullptr);

    // Completing without the screen draws the stored strokes.
    fs::remove(media() / std::to_string(id));
    started.drawing.reset();
    // A stroke of a single point also has to leave a mark, which the pixel at 400,300 shows.
    started.inspection.fields["drawing_strokes"] = "35|400,300 ;";
    QCoro::waitFor(started.completeInspection());
    EXPECT_EQ(status(), "Inspection saved.");
    // The failed attempt did not use up a name: the first write that succeeds is drawing-a.bmp.
    const QImage picture(QString::fromStdString((media() / std::to_string(id) / "drawing-a.bmp").string()));
    EXPECT_EQ(picture.pixel(400, 300), qRgb(0, 0, 0));
}

TEST_F(DocumentationScreenTest, CommentsAreStoredUnderTheNotesRule) {
    App& started = documentationOfValidRecord();
    ui::MultiLineBox* box = comments();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxLength(), 255);
    box->setFocus();

    QTest::keyClicks(box, "5'6");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "12  \"");
    EXPECT_EQ(box->toPlainText(), "5'6\n12  \"") << "the box keeps what was typed";
    // The line break is stored as one space, while the two spaces before the inch mark both stay.
    // Only the record gets this form, and typing alone stores it, since the row read next was not
    // saved by any other call.
    EXPECT_EQ(started.inspection.notes, "5\u20326 12  \u2033");
    EXPECT_EQ(started.database->loadInspection(started.inspection.id).notes, "5\u20326 12  \u2033");

    const struct {
        const char* typed;
        const char* message;
    } refused[] = {
        {"\t", "Notes cannot contain control characters or backticks"},
        {"`", "Notes cannot contain control characters or backticks"},
    };
    for (const auto& c : refused) {
        // Each case starts from a text that is accepted, so the record has a known value to fall
        // back on and the second case does not inherit the first one's refused character.
        box->setText(QStringLiteral("ok"));
        EXPECT_EQ(started.inspection.notes, "ok");
        box->insertPlainText(QString::fromUtf8(c.typed));
        EXPECT_EQ(status(), c.message) << c.typed;
        // A refusal is reported on the status line only; the record keeps the last text that
        // passed the rule.
        EXPECT_EQ(started.inspection.notes, "ok") << c.typed;
    }
    // Typing and pasting stop at 255; a longer text by other means is refused.
    box->setText(QString());
    // The box was just emptied, so 255 of the 300 characters fit. The other 45 are dropped, and
    // what did fit is stored without a complaint.
    box->insertPlainText(QString(300, 'x'));
    EXPECT_EQ(box->toPlainText().size(), 255);
    EXPECT_EQ(started.inspection.notes, std::string(255, 'x'));
    // setText is not held to the box's limit, so the rule for notes sees all 256 characters and
    // refuses them for being one too long.
    box->setText(QString(256, 'y'));
    EXPECT_EQ(status(), "Notes cannot exceed 255 characters");
    EXPECT_EQ(started.inspection.notes, std::string(255, 'x'));

    // Codes from the dialog land in the box and from there in the record.
    box->setText(QStringLiteral("Guy 5'6\""));
    click("Comment abbreviations");
    ui::ContentDialog* dialog = test::waitForDialog("ABREVIATIONS");
    ASSERT_NE(dialog, nullptr);
    test::button(dialog, "WPH Woodpecker holes")->click();
    // Adding a code also rewrites the box with prime signs and puts a space before the code,
    // whereas typing alone leaves the quotes in the box as they were typed.
    EXPECT_EQ(box->toPlainText(), QString::fromUtf16(u"Guy 5\u20326\u2033 WPH"));
    EXPECT_EQ(started.inspection.notes, "Guy 5\u20326\u2033 WPH");
    // Picking a code leaves the dialog open, so it has to be dismissed before the test ends. The
    // flag is awaited because it may be cleared only after the click has returned.
    test::button(dialog, "Dismiss")->click();
    EXPECT_TRUE(test::waitFor([&] { return !started.dialogOpen; }));
}

TEST_F(DocumentationScreenTest, BrushTransformerAndTheRecordsPosition) {
    App& started = documentationOfValidRecord();
    // Larger Brush widens the next stroke and survives the screen being built again.
    auto* brush = field<ui::ToggleSwitch>("Larger Brush");
    ASSERT_NE(brush, nullptr);
    EXPECT_FALSE(brush->isChecked());
    QTest::mouseClick(brush, Qt::LeftButton);
    EXPECT_TRUE(started.largerBrush);
    EXPECT_EQ(started.drawing->brushWidth(), 70.0f);
    started.showDocumentation();
    // The switch is looked up again because the pointer in brush belongs to the page that was just
    // replaced.
    EXPECT_TRUE(field<ui::ToggleSwitch>("Larger Brush")->isChecked());
    EXPECT_EQ(started.drawing->brushWidth(), 70.0f);
    // Going to another screen switches the larger brush off again, unlike building the same screen
    // anew.
    click("Back to Pole Info");
    EXPECT_EQ(started.screenKey, "pole");
    EXPECT_FALSE(started.largerBrush);

    // A stored "yes" shows unticked; a click stores "1", the next "0".
    started.inspection.fields["transformers"] = "yes";
    started.inspection.gps = GpsReading{};
    started.inspection.gps->latitude = 44.5;
    started.inspection.gps->longitude = -123.25;
    started.showDocumentation();
    // Gives the new page the chance to be laid out, since the clicks below are aimed with the
    // check box's height.
    QCoreApplication::processEvents();
    auto* transformers = field<QCheckBox>("Transformer(s)");
    ASSERT_NE(transformers, nullptr);
    EXPECT_FALSE(transformers->isChecked());
    // On the box itself, at its left end.
    QTest::mouseClick(transformers, Qt::LeftButton, {}, QPoint(8, transformers->height() / 2));
    EXPECT_EQ(inspectionFieldValue(started.database->loadInspection(started.inspection.id), "transformers"), "1");
    QTest::mouseClick(transformers, Qt::LeftButton, {}, QPoint(8, transformers->height() / 2));
    EXPECT_EQ(started.inspection.fields["transformers"], "0");

    // The texts are collected from the current page on each call, because every showDocumentation
    // replaces the labels.
    const auto labels = [this] {
        QStringList texts;
        for (QLabel* label : page()->findChildren<QLabel*>()) texts << label->text();
        return texts;
    };
    // Coordinates are shown with six decimals, so 44.5 reads 44.500000. Without a reading a
    // question mark takes the number's place, as checked further down.
    EXPECT_TRUE(labels().contains("Latitude: 44.500000"));
    EXPECT_TRUE(labels().contains("Longitude: -123.250000"));
    // These calls go to the drawing itself in canvas units, so the widget's scale plays no part.
    // The stroke then has to come through the rebuild below to appear in the screenshot.
    ASSERT_TRUE(started.drawing->press(1, {500, 400}));
    ASSERT_TRUE(started.drawing->move(1, {560, 430}));
    ASSERT_TRUE(started.drawing->release(1, {600, 500}));
    started.showDocumentation();
    QCoreApplication::processEvents();
    test::screenshotOf(started.window.get(), "documentation-screen.png");
    EXPECT_TRUE(screenshot("documentation-screen.png"));

    // Without GPS: no ACQUIRE and no position.
    started.settings.GpsEnabled = false;
    started.showDocumentation();
    EXPECT_EQ(test::button(page(), "Acquire GPS"), nullptr);
    // The record still holds its reading here; it is the setting alone that hides the position.
    EXPECT_FALSE(labels().contains("Latitude: 44.500000"));
    started.settings.GpsEnabled = true;
    started.inspection.gps.reset();
    started.showDocumentation();
    EXPECT_TRUE(labels().contains("Latitude: ?"));
    // Empties the line first, so the message read after the click must come from the click.
    started.statusText->clear();
    click("Acquire GPS");
    EXPECT_EQ(status(), "Not available in this version.");
    click("Images");
    EXPECT_EQ(started.screenKey, "images");
}

TEST_F(DocumentationScreenTest, ClearEmptiesTheDrawingAndABuiltScreenTakesTheStoredStrokes) {
    App& started = documentationOfValidRecord();
    started.inspection.fields["drawing_strokes"] = "35|400,300 ;";
    started.showDocumentation();
    EXPECT_EQ(started.drawing->text(), "35|400,300 ;");
    // Clearing saves at once, as a stroke does. With no stroke left the field is empty, yet the
    // status still reports a bitmap of full size.
    click("Clear drawing");
    EXPECT_EQ(started.drawing->text(), "");
    EXPECT_EQ(started.inspection.fields["drawing_strokes"], "");
    EXPECT_EQ(status(), "Drawing saved locally (1024 \u00d7 1024).");
}

TEST_F(DocumentationScreenTest, TheCanvasDrawsTheRecordsCalculatorAreas) {
    App& started = documentationOfValidRecord();
    // A half shell rot to the north and an exterior pocket to the east.
    started.inspection.fields["calculator_input"] = "ZUNO1 40 0 2 0 25 0 2 N 1 30 20 4 E";
    started.inspection.fields["calculator_layer"] = "1";
    started.inspection.fields["drawing_strokes"] = "35|300,700 400,760 ;";
    started.showDocumentation();
    // Stops the test if an area is missing, since the lines below index both of them.
    ASSERT_EQ(started.drawing->calculatorLayer().size(), 2u);
    EXPECT_EQ(started.drawing->calculatorLayer()[0].size(), 362u);
    EXPECT_EQ(started.drawing->calculatorLayer()[1].size(), 242u);
    // The areas are filled black on the canvas: the north rot at the top, the
    // pocket at the east edge, and the pole's middle stays white.
    const QImage shown = canvas()->grab().toImage();
    const auto blackAt = [&](double x, double y) {
        // The grey value runs from 0 to 255. Anything below 64 passes as black, which leaves room
        // for smoothing when the canvas is shown smaller than its 1024 units.
        return qGray(shown.pixel(at(canvas(), x, y))) < 64;
    };
    // The canvas has y growing downwards, so 512,70 is close to the middle of the top edge and
    // 975,512 is close to the right edge.
    EXPECT_TRUE(blackAt(512, 70));
    EXPECT_TRUE(blackAt(975, 512));
    EXPECT_FALSE(blackAt(512, 512));
    test::screenshotOf(started.window.get(), "documentation-calculator-layer.png");

    // A damaged stored input leaves the canvas without areas and says why.
    started.inspection.fields["calculator_input"] = "ZUNO1 40 0 2 0 25 0 2 N";
    started.showDocumentation();
    EXPECT_TRUE(started.drawing->calculatorLayer().empty());
    QStringList texts;
    for (QLabel* label : page()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Calculator layer unavailable: Invalid calculator area.")) << texts.join(" | ").toStdString();
}

}  // namespace
}  // namespace pole
