/*
 * Checks the custom fields screen through its real widgets: values preset from the record, edits
 * made by mouse and keyboard, and what BACK then writes or refuses. Custom field edits stay in the
 * widgets until BACK accepts them; only then do the working record and the stored row change and
 * the pole screen appear. The fixture wires the two screens to each other through the context's
 * navigation, so going back and forth runs the real code of both. Layout and settings have to be
 * in place before a screen is shown, since they decide which inputs it has.
 */
#include "Screens/ExtensionFieldsScreen.h"
#include "Screens/PoleScreen.h"

#include "Records/Database.h"
#include "Ui/Accessibility.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "support/GridCells.h"
#include "support/ScreenFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The custom fields screen over a layout holding every kind of field:
// 0 Pole tagged (yes/no button, required), 1 Access (radio), 2 Crew (list),
// 3 Crew note (text, required, 10 at most), 4 Guy count (whole, -5 to 10),
// 5 Step bolts (three-state box), 7 Lean (deg) (decimal, 0 to 45.5).
// The layout is the active configuration set's; the screen and the pole
// screen lead to each other.
class ExtensionFieldsScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    ExtensionFieldsScreenTest() : ScreenFixture("Dana Reyes") {
        // Notes the visit and then shows the real screen, so the tests can follow the route and
        // also use the page it leads to.
        context.navigation().pole = [this] {
            visited.push_back("pole");
            pole.show();
        };
        context.navigation().extensionFields = [this] {
            visited.push_back("extensionFields");
            extensions.show();
        };
        useCustomFieldLayout(test::readFile(test::testDataPath("Inspection/fixtures/extension-fields.tsv")));
        // The tests work on a newly created row, so reading it back by its id finds a record.
        context.inspection() = context.database()->createInspection(std::nullopt);
    }

    void show() {
        extensions.show();
        // Lets pending events run, so the page is settled before a test looks up or clicks its
        // widgets.
        QCoreApplication::processEvents();
    }

    // Reads the row afresh, which lets a test tell a saved value from one that is only in the
    // working record.
    Inspection stored() const { return context.database()->loadInspection(context.inspection().id); }

    void back() {
        QAbstractButton* found = test::button(page(), "Back to Pole Info");
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_NE(found, nullptr);
        QTest::mouseClick(found, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // BACK refused with that sentence: the screen and the record stay.
    void expectRefusal(const std::string& message) {
        // The copy is taken before BACK, so edits already in the working record count as the
        // expected state, and only changes made by the refused BACK would show.
        const Inspection before = context.inspection();
        back();
        ui::ContentDialog* dialog = test::waitForDialog("Custom fields");
        ASSERT_NE(dialog, nullptr) << message;
        EXPECT_EQ(test::dialogMessage(dialog), message);
        dialog->hide();
        // The context must report the dialog closed before the caller goes on, since the next
        // refusal opens one with the same title.
        ASSERT_TRUE(test::waitUntil([this] { return !context.dialogOpen(); }));
        EXPECT_EQ(context.screenKey(), "extensions");
        EXPECT_EQ(context.inspection().fields, before.fields);
        EXPECT_EQ(context.inspection().extInt, before.extInt);
    }

    screens::ExtensionFieldsScreen extensions{context};
    screens::PoleScreen pole{context};
};

TEST_F(ExtensionFieldsScreenTest, EveryKindIsPresetFromItsSlotAndStoredBackInIt) {
    Inspection& record = context.inspection();
    // Slots are numbered separately for each value type, not by field position: Step bolts is
    // field 5 but the second boolean. Lean (deg) uses decimal slot 4 although it is the only
    // decimal field, so the slot comes from the layout and not from counting.
    record.extBool[0] = true;
    record.extText[0] = "Field";
    record.extText[1] = "South";
    record.extText[2] = "note";
    record.extInt[0] = 3;
    record.extBool[1] = false;
    record.extFloat[4] = 2.5;
    context.database()->savePole(record);
    show();
    EXPECT_EQ(context.screenKey(), "extensions");
    EXPECT_EQ(window.windowTitle(), "Orlantic - CUSTOM FIELDS");

    auto* tagged = field<QPushButton>("Pole tagged");
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->text(), "Yes");
    EXPECT_TRUE(field<QRadioButton>("Access Field")->isChecked());
    EXPECT_FALSE(field<QRadioButton>("Access Road")->isChecked());
    EXPECT_EQ(field<QComboBox>("Crew")->currentText(), "South");
    EXPECT_EQ(field<QComboBox>("Crew")->itemText(0), "Not set");
    EXPECT_EQ(field<QLineEdit>("Crew note")->text(), "note");
    EXPECT_EQ(field<QLineEdit>("Guy count")->text(), "3");
    EXPECT_EQ(field<QCheckBox>("Step bolts")->checkState(), Qt::Unchecked);
    EXPECT_EQ(field<QLineEdit>("Lean (deg)")->text(), "2.5");

    // Five rows of two cells; field 7 sits in row 3 on the right, a required
    // field says so.
    const QList<QWidget*> rows = ui::panelChildren(page());
    ASSERT_EQ(rows.size(), 5 + 1) << "no standard panel: grounding, clearances and EDM are off";
    auto* rowThree = qobject_cast<ui::Grid*>(rows[3]);
    ASSERT_NE(rowThree, nullptr);
    // The search finds the input itself, which may sit deeper inside its cell. The loop climbs to
    // the widget directly under the grid, or ends at null if the input is not in this row.
    QWidget* lean = field<QLineEdit>("Lean (deg)");
    while (lean != nullptr && lean->parentWidget() != rowThree) lean = lean->parentWidget();
    ASSERT_TRUE(test::gridCellOf(rowThree, lean).has_value());
    // Two cells to a row put field 7 in row 7 / 2 = 3 and column 7 % 2 = 1, the right one.
    EXPECT_EQ(test::gridCellOf(rowThree, lean)->second, 1);
    bool requiredShown = false;
    for (QLabel* label : page()->findChildren<QLabel*>()) requiredShown |= label->text() == "Pole tagged (required)";
    EXPECT_TRUE(requiredShown);

    // The yes/no button goes 1 -> 0 -> empty; Clear empties the radio group.
    QTest::mouseClick(tagged, Qt::LeftButton);
    EXPECT_EQ(tagged->text(), "No");
    QTest::mouseClick(tagged, Qt::LeftButton);
    EXPECT_EQ(tagged->text(), "Not set");
    QTest::mouseClick(test::button(page(), "Clear Access"), Qt::LeftButton);
    EXPECT_FALSE(field<QRadioButton>("Access Field")->isChecked());
    // "Not set" is an entry of the list, but it is stored as no value, not as that text.
    choose("Crew", "Not set");
    type("Crew note", "");
    // -5 here and 45.5 below are the ends of their ranges, so both limits have to be accepted.
    type("Guy count", "-5");
    field<QCheckBox>("Step bolts")->setCheckState(Qt::Checked);
    type("Lean (deg)", "45.5");
    EXPECT_EQ(stored().extInt[0], 3) << "nothing is saved before BACK";
    test::screenshotOf(&window, "custom-fields-kinds.png");

    back();
    EXPECT_EQ(context.screenKey(), "pole");
    // The same values are expected in the working record and in the stored row, so BACK has to
    // update both.
    for (const Inspection& after : {context.inspection(), stored()}) {
        EXPECT_EQ(after.extBool[0], std::nullopt);
        EXPECT_EQ(after.extText[0], std::nullopt);
        EXPECT_EQ(after.extText[1], std::nullopt);
        EXPECT_EQ(after.extText[2], std::nullopt) << "a required field left empty passes BACK";
        EXPECT_EQ(after.extInt[0], -5);
        EXPECT_EQ(after.extBool[1], true);
        EXPECT_EQ(after.extFloat[4], 45.5);
    }

    // Through the pole screen's button, and the other way round.
    QTest::mouseClick(test::button(page(), "CUSTOM FIELDS"), Qt::LeftButton);
    EXPECT_EQ(context.screenKey(), "extensions");
    QCoreApplication::processEvents();
    auto* swamp = field<QRadioButton>("Access Swamp");
    // Clicks near the left end, on the round mark, because the middle of a wide button may lie
    // beyond its text.
    QTest::mouseClick(swamp, Qt::LeftButton, {}, QPoint(8, swamp->height() / 2));
    // The third state of the box means no answer and is stored as an empty value, replacing the
    // true saved before.
    field<QCheckBox>("Step bolts")->setCheckState(Qt::PartiallyChecked);
    // The button was empty, so one click brings it to Yes and closes the cycle of Yes, No and
    // empty.
    QTest::mouseClick(field<QPushButton>("Pole tagged"), Qt::LeftButton);
    back();
    EXPECT_EQ(stored().extText[0], "Swamp");
    EXPECT_EQ(stored().extBool[1], std::nullopt);
    EXPECT_EQ(stored().extBool[0], true);
}

TEST_F(ExtensionFieldsScreenTest, BackRefusesWithTheSentenceOfTheFirstBadValue) {
    context.settings().GroundingEnabled = true;
    context.settings().ClearancesEnabled = true;
    context.settings().EdmEnabled = true;
    // Stored beforehand so that emptying the input later can be seen to remove an existing key.
    context.inspection().fields["clearance"] = "12";
    context.database()->savePole(context.inspection());
    show();
    EXPECT_EQ(field<QLineEdit>("Clearance")->text(), "12");
    ASSERT_NE(field<QLineEdit>("EDM (0\u201320000)"), nullptr);
    test::screenshotOf(&window, "custom-fields-screen.png");
    EXPECT_TRUE(screenshot("custom-fields-screen.png"));

    // The grounding edits go into the working copy and survive a refusal.
    auto* wire = field<QCheckBox>("Ground wire repair");
    QTest::mouseClick(wire, Qt::LeftButton, {}, QPoint(8, wire->height() / 2));
    choose("Ground rods installed", "3");

    const struct {
        const char* field;
        const char* typed;
        const char* message;
    } cases[] = {
        {"EDM (0\u201320000)", "20001", "EDM must be a whole number from 0 to 20000."},
        {"EDM (0\u201320000)", "1.5", "EDM must be a whole number from 0 to 20000."},
        {"Clearance", "99.01", "Enter a measurement in the allowed range."},
        {"Clearance", "1.234", "Enter a measurement in the allowed range."},
        {"Resistance (ohms)", "160", "Enter a measurement in the allowed range."},
        {"Resistance (ohms)", "-1", "Enter a measurement in the allowed range."},
        {"Guy count", " 5", "Enter a valid number."},
        {"Lean (deg)", "4,5", "Enter a valid number."},
        {"Crew note", "eleven char", "Crew note exceeds its character limit."},
    };
    // Each bad value is emptied again after its refusal, so the next sentence can only come from
    // the next value. The cases sit just past a rule: 20001 is one over the limit, and "eleven
    // char" has 11 characters where 10 are allowed. " 5" is refused because custom numbers are not
    // trimmed, unlike the standard values below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.field, c.typed);
        expectRefusal(c.message);
        type(c.field, "");
    }

    // Standard values are trimmed, an empty one removes its key.
    type("EDM (0\u201320000)", " 20000 ");
    // Just under the refused 160, and with two decimals, where 1.234 with three was turned down.
    type("Resistance (ohms)", "159.99");
    back();
    EXPECT_EQ(context.screenKey(), "pole");
    const Inspection after = stored();
    EXPECT_EQ(inspectionFieldValue(after, "EDM"), "20000");
    EXPECT_EQ(inspectionFieldValue(after, "reading1"), "159.99");
    // The 12 saved at the start is gone: the key itself is removed, not kept with an empty text.
    EXPECT_EQ(after.fields.count("clearance"), 0u);
    // The grounding edits were made before all the refusals and reach the row with the first BACK
    // that succeeds.
    EXPECT_EQ(inspectionFieldValue(after, "ground_wire"), "1");
    EXPECT_EQ(inspectionFieldValue(after, "ground_rods"), "3");
}

TEST_F(ExtensionFieldsScreenTest, ALayoutThatCannotBeReadKeepsThePoleScreen) {
    context.settings().ClearancesEnabled = true;
    // The fixture has already put a readable layout in place; replacing the file now makes the
    // failure appear when the button opens the screen.
    test::writeFile(data.path() / "configuration" / "test-set" / "extension-fields.tsv", "VESK-EXT-9\n");
    pole.show();
    QTest::mouseClick(test::button(page(), "CUSTOM FIELDS"), Qt::LeftButton);
    ui::ContentDialog* dialog = test::waitForDialog("Custom fields");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(test::dialogMessage(dialog), "Invalid custom field layout version.");
    dialog->hide();
    // The layout has to be read before the screen changes, so a failure leaves the user on the
    // pole screen with only the message.
    EXPECT_EQ(context.screenKey(), "pole");
}

}  // namespace
}  // namespace pole
