#include "Screens/DocumentationScreen.h"
#include "Screens/PoleScreen.h"

#include "Ui/Accessibility.h"
#include "Ui/FormFields.h"
#include "support/ScreenFixture.h"

#include "Core/Files.h"
#include "Documentation/DrawingModel.h"
#include "FeatureUi/DrawingCanvas.h"
#include "Records/Database.h"
#include "Ui/MultiLineBox.h"
#include "Ui/ToggleSwitch.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The documentation screen of a stored record that passes every check, on a
// device whose settings name an inspector; BACK leads to the real pole screen.
class DocumentationScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    DocumentationScreenTest() : ScreenFixture("Dana Reyes") {
        context.navigation().pole = [this] {
            visited.push_back("pole");
            pole.show();
        };
    }

    fs::path media() const { return data.path() / "media"; }

    // A stored record that passes every check, on the documentation screen.
    void documentationOfValidRecord() {
        makePassingCurrentRecord();
        documentation.show();
        QCoreApplication::processEvents();
    }

    ui::Drawing* canvas() const { return field<ui::Drawing>("Decay diagram"); }
    ui::MultiLineBox* comments() const { return field<ui::MultiLineBox>("COMMENTS"); }

    // A canvas position in the widget's pixels.
    static QPoint at(ui::Drawing* drawing, double x, double y) {
        return QPointF(x * drawing->scale(), y * drawing->scale()).toPoint();
    }

    screens::DocumentationScreen documentation{context};
    screens::PoleScreen pole{context};
};

TEST_F(DocumentationScreenTest, ADrawingThatCannotBeWrittenKeepsTheRecordADraft) {
    documentationOfValidRecord();
    const std::int64_t id = context.inspection().id;
    // The record's media folder is a file: nothing can be written below it.
    test::writeFile(media() / std::to_string(id), "in the way");
    click("Finished - save inspection");
    EXPECT_TRUE(status().starts_with("Drawing save failed: ")) << status();
    EXPECT_TRUE(documentation.drawingSaveFailed);
    EXPECT_EQ(context.screenKey(), "documentation");
    EXPECT_TRUE(visited.empty());
    EXPECT_EQ(context.database()->loadInspection(id).status, kStatusDraft);
    EXPECT_NE(context.drawing(), nullptr);

    // Completing without the screen draws the stored strokes.
    fs::remove(media() / std::to_string(id));
    context.setDrawing(nullptr);
    context.inspection().fields["drawing_strokes"] = "35|400,300 ;";
    QCoro::waitFor(documentation.completeInspection());
    EXPECT_EQ(status(), "Inspection saved.");
    const QImage picture(QString::fromStdString((media() / std::to_string(id) / "drawing-a.bmp").string()));
    EXPECT_EQ(picture.pixel(400, 300), qRgb(0, 0, 0));
}

TEST_F(DocumentationScreenTest, CommentsAreStoredUnderTheNotesRule) {
    documentationOfValidRecord();
    ui::MultiLineBox* box = comments();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxLength(), 255);
    box->setFocus();

    QTest::keyClicks(box, "5'6");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "12  \"");
    EXPECT_EQ(box->toPlainText(), "5'6\n12  \"") << "the box keeps what was typed";
    EXPECT_EQ(context.inspection().notes, "5\u20326 12  \u2033");
    EXPECT_EQ(context.database()->loadInspection(context.inspection().id).notes, "5\u20326 12  \u2033");

    const struct {
        const char* typed;
        const char* message;
    } refused[] = {
        {"\t", "Notes cannot contain control characters or backticks"},
        {"`", "Notes cannot contain control characters or backticks"},
    };
    // What the notes refuse is said under the box, where the inspector looks (the
    // screen shows no status line); the box keeps it to be put right, and
    // nothing is stored until it is.
    QLabel* refusal = ui::refusalLine(box);
    ASSERT_NE(refusal, nullptr);
    EXPECT_FALSE(refusal->isVisible());
    const auto storedNotes = [this] { return context.database()->loadInspection(context.inspection().id).notes; };
    for (const auto& c : refused) {
        box->setText(QStringLiteral("ok"));
        EXPECT_EQ(context.inspection().notes, "ok");
        box->moveCursor(QTextCursor::End);
        box->insertPlainText(QString::fromUtf8(c.typed));
        EXPECT_EQ(status(), c.message) << c.typed;
        EXPECT_TRUE(refusal->isVisible()) << c.typed;
        EXPECT_EQ(refusal->text().toStdString(), c.message);
        EXPECT_EQ(box->toPlainText(), QStringLiteral("ok") + QString::fromUtf8(c.typed)) << "kept to be put right";
        EXPECT_EQ(context.inspection().notes, "ok") << c.typed;
        EXPECT_EQ(storedNotes(), "ok") << c.typed;
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_FALSE(refusal->isVisible()) << "put right";
        EXPECT_EQ(storedNotes(), "ok");
    }
    // Typing and pasting stop at 255; a longer text by other means is refused.
    box->setText(QString());
    box->insertPlainText(QString(300, 'x'));
    EXPECT_EQ(box->toPlainText().size(), 255);
    EXPECT_EQ(context.inspection().notes, std::string(255, 'x'));
    box->setText(QString(256, 'y'));
    EXPECT_EQ(status(), "Notes cannot exceed 255 characters");
    EXPECT_EQ(refusal->text(), "Notes cannot exceed 255 characters");
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_EQ(box->toPlainText(), QString(256, 'y'));
    EXPECT_EQ(context.inspection().notes, std::string(255, 'x'));
    EXPECT_EQ(storedNotes(), std::string(255, 'x'));
    screenshot("notes-refused.png");

    // Codes from the dialog land in the box and from there in the record.
    box->setText(QStringLiteral("Guy 5'6\""));
    click("Comment abbreviations");
    ui::ContentDialog* dialog = test::waitForDialog("ABREVIATIONS");
    ASSERT_NE(dialog, nullptr);
    test::button(dialog, "WPH Woodpecker holes")->click();
    EXPECT_EQ(box->toPlainText(), QString::fromUtf16(u"Guy 5\u20326\u2033 WPH"));
    EXPECT_EQ(context.inspection().notes, "Guy 5\u20326\u2033 WPH");
    test::button(dialog, "Dismiss")->click();
    EXPECT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
}

TEST_F(DocumentationScreenTest, BrushTransformerAndTheRecordsPosition) {
    documentationOfValidRecord();
    // Larger Brush widens the next stroke and survives the screen being built again.
    auto* brush = field<ui::ToggleSwitch>("Larger Brush");
    ASSERT_NE(brush, nullptr);
    EXPECT_FALSE(brush->isChecked());
    QTest::mouseClick(brush, Qt::LeftButton);
    EXPECT_TRUE(documentation.largerBrush);
    const auto nextStrokeWidth = [this](std::uint32_t pointer) {
        EXPECT_TRUE(context.drawing()->press(pointer, {500, 500}));
        EXPECT_TRUE(context.drawing()->release(pointer, {510, 500}));
        return context.drawing()->strokes().empty() ? 0.0f : context.drawing()->strokes().back().width;
    };
    EXPECT_EQ(nextStrokeWidth(1), 70.0f);
    documentation.show();
    EXPECT_TRUE(field<ui::ToggleSwitch>("Larger Brush")->isChecked());
    EXPECT_EQ(nextStrokeWidth(2), 70.0f);
    click("Back to Pole Info");
    EXPECT_EQ(lastVisit(), "pole");
    EXPECT_EQ(context.screenKey(), "pole");
    EXPECT_FALSE(documentation.largerBrush);

    // A stored "yes" shows unticked; a click stores "1", the next "0".
    context.inspection().fields["transformers"] = "yes";
    context.inspection().gps = GpsReading{};
    context.inspection().gps->latitude = 44.5;
    context.inspection().gps->longitude = -123.25;
    documentation.show();
    QCoreApplication::processEvents();
    auto* transformers = field<QCheckBox>("Transformer(s)");
    ASSERT_NE(transformers, nullptr);
    EXPECT_FALSE(transformers->isChecked());
    // On the box itself, at its left end.
    QTest::mouseClick(transformers, Qt::LeftButton, {}, QPoint(8, transformers->height() / 2));
    EXPECT_EQ(inspectionFieldValue(context.database()->loadInspection(context.inspection().id), "transformers"), "1");
    QTest::mouseClick(transformers, Qt::LeftButton, {}, QPoint(8, transformers->height() / 2));
    EXPECT_EQ(context.inspection().fields["transformers"], "0");

    const auto labels = [this] {
        QStringList texts;
        for (QLabel* label : page()->findChildren<QLabel*>()) texts << label->text();
        return texts;
    };
    EXPECT_TRUE(labels().contains("Latitude: 44.500000"));
    EXPECT_TRUE(labels().contains("Longitude: -123.250000"));
    ASSERT_TRUE(context.drawing()->press(1, {500, 400}));
    ASSERT_TRUE(context.drawing()->move(1, {560, 430}));
    ASSERT_TRUE(context.drawing()->release(1, {600, 500}));
    documentation.show();
    QCoreApplication::processEvents();
    test::screenshotOf(&window, "documentation-screen.png");
    EXPECT_TRUE(screenshot("documentation-screen.png"));

    // Without GPS: no ACQUIRE and no position.
    context.settings().GpsEnabled = false;
    documentation.show();
    EXPECT_EQ(test::button(page(), "Acquire GPS"), nullptr);
    EXPECT_FALSE(labels().contains("Latitude: 44.500000"));
    context.settings().GpsEnabled = true;
    context.inspection().gps.reset();
    documentation.show();
    EXPECT_TRUE(labels().contains("Latitude: ?"));
    click("Acquire GPS");
    EXPECT_EQ(lastVisit(), "gpsScreen");
    click("Images");
    EXPECT_EQ(lastVisit(), "images");
}

TEST_F(DocumentationScreenTest, ClearEmptiesTheDrawingAndABuiltScreenTakesTheStoredStrokes) {
    documentationOfValidRecord();
    context.inspection().fields["drawing_strokes"] = "35|400,300 ;";
    documentation.show();
    EXPECT_EQ(context.drawing()->text(), "35|400,300 ;");
    click("Clear drawing");
    EXPECT_EQ(context.drawing()->text(), "");
    EXPECT_EQ(context.inspection().fields["drawing_strokes"], "");
    EXPECT_EQ(status(), "Drawing saved locally (1024 \u00d7 1024).");
}

TEST_F(DocumentationScreenTest, TheCanvasDrawsTheRecordsCalculatorAreas) {
    documentationOfValidRecord();
    // A half shell rot to the north and an exterior pocket to the east.
    context.inspection().fields["calculator_input"] = "ZUNO1 40 0 2 0 25 0 2 N 1 30 20 4 E";
    context.inspection().fields["calculator_layer"] = "1";
    context.inspection().fields["drawing_strokes"] = "35|300,700 400,760 ;";
    documentation.show();
    ASSERT_EQ(context.drawing()->calculatorLayer().size(), 2u);
    EXPECT_EQ(context.drawing()->calculatorLayer()[0].size(), 362u);
    EXPECT_EQ(context.drawing()->calculatorLayer()[1].size(), 242u);
    // The areas are filled black on the canvas: the north rot at the top, the
    // pocket at the east edge, and the pole's middle stays white.
    const QImage shown = canvas()->grab().toImage();
    const auto blackAt = [&](double x, double y) { return qGray(shown.pixel(at(canvas(), x, y))) < 64; };
    EXPECT_TRUE(blackAt(512, 70));
    EXPECT_TRUE(blackAt(975, 512));
    EXPECT_FALSE(blackAt(512, 512));
    test::screenshotOf(&window, "documentation-calculator-layer.png");

    // A damaged stored input leaves the canvas without areas and says why.
    context.inspection().fields["calculator_input"] = "ZUNO1 40 0 2 0 25 0 2 N";
    documentation.show();
    EXPECT_TRUE(context.drawing()->calculatorLayer().empty());
    QStringList texts;
    for (QLabel* label : page()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Calculator layer unavailable: Invalid calculator area."))
        << texts.join(" | ").toStdString();
}

}  // namespace
}  // namespace pole
