/*
 * Builds the pole screen on a record in a real database, operates its widgets with simulated
 * clicks and keys, and compares three places: the widgets, the record in memory and the record
 * read back from the database. A test prepares the record and settings first and then calls
 * show(), because the page is built from them at that moment. Each show() makes a new page, so
 * widgets are looked up again afterwards. Events are settled before a dialog or a rebuilt page is
 * examined.
 */
#include "Screens/PoleScreen.h"

#include "Records/Database.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/WrappingButton.h"
#include "support/GridCells.h"
#include "support/Headings.h"
#include "support/ScreenFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;

// Deferred deletes are sent explicitly because processEvents() leaves them waiting when no event
// loop is running. Handling one event may post another, so a few rounds are made; without them a
// replaced widget would still be found or a QPointer would still be set.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The pole screen of a new record, with the delivered brand catalogues and a
// table of pole sizes; the screen is built again when it asks for itself.
class PoleScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    // Runs before the first show(). The navigation entry notes the visit and rebuilds the page, so
    // a screen that asks for itself really is built anew. The sizes cover four classes at three
    // heights, twelve rows in all, and the current record is created last.
    void SetUp() override {
        importBrands();
        context.navigation().pole = [this] {
            visited.push_back("pole");
            pole.show();
        };
        CircumferenceReferenceSet sizes;
        sizes.version = "test-sizes";
        sizes.provenance = "test";
        for (const char* poleClass : {"1", "2", "3", "4"}) {
            for (int height : {35, 40, 45}) {
                sizes.rows.push_back({"DF", poleClass, "t.csv", height, 4000, 2000, 600, 5, 10});
            }
        }
        context.database()->importCircumferenceReferences(sizes);
        context.inspection() = context.database()->createInspection(std::nullopt);
    }

    // Settles after building, so that widgets of the previous page are gone before a test looks
    // for the new ones.
    void show() {
        pole.show();
        settle();
    }

    // Reads the record afresh by the current id, so a value changed in memory but not saved is
    // noticed. Once the current record is replaced, this loads the new one.
    Inspection stored() const { return context.database()->loadInspection(context.inspection().id); }

    // Looks on the current page by accessible name. A miss adds a failure with the name and still
    // returns null, so a test that expects a widget to be absent calls findByAccessibleName
    // itself.
    template <typename T>
    T* find(const QString& name) {
        T* found = ui::findByAccessibleName<T>(page(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QComboBox* combo(const QString& name) { return find<QComboBox>(name); }

    // Picks an item the way a user does, with the arrow keys.
    static void choose(QComboBox* box, const QString& item) {
        // findText gives -1 for an unknown item; stopping here keeps the loops below from stepping
        // towards an index that does not exist. The assertion leaves this helper, not the calling
        // test.
        const int index = box->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        box->setFocus();
        // With nothing selected the index is -1, so Home first moves to item 0 and the arrows
        // count from there. To reach index 2 that makes one Home and two Downs.
        if (box->currentIndex() < 0) QTest::keyClick(box, Qt::Key_Home);
        while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
        ASSERT_EQ(box->currentIndex(), index);
    }

    // The menu row that reads as the method (Qt shows a caption without its
    // shortcut markers, as iconText gives it).
    QAction* menuItem(const QString& method) {
        // The summary button is looked up on every call, so this also works after a rebuild, when
        // older button pointers no longer hold.
        auto* summary = find<QPushButton>(QStringLiteral("Inspection method"));
        for (QAction* action : summary->menu()->actions()) {
            if (action->iconText() == method) return action;
        }
        ADD_FAILURE() << method.toStdString();
        return nullptr;
    }

    // Settles first, so a dialog that was just asked for or just closed has reached its final
    // state. It searches the whole window, not the page, and passes over dialogs that still exist
    // but are closed; null means that none is open.
    ui::ContentDialog* openDialog() {
        settle();
        for (auto* dialog : window.findChildren<ui::ContentDialog*>()) {
            if (dialog->isOpen()) return dialog;
        }
        return nullptr;
    }

    // The colour of a button's face, away from its caption.
    static QColor faceColour(QWidget* button) {
        const QImage face = button->grab().toImage();
        // The colour is compared for exact equality, so the point must lie on the plain face and
        // not on the text.
        return face.pixelColor(3, 3);
    }

    // The bottom row's grid: the last row of the page.
    ui::Grid* bottomRow() {
        // Null when the last row is not a grid, which the caller has to check.
        const QList<QWidget*> rows = ui::panelChildren(page());
        return qobject_cast<ui::Grid*>(rows.back());
    }

    void writeLayout(const std::string& text) { useCustomFieldLayout(text); }

    screens::PoleScreen pole{context};
};

// A quick code is saved without a rebuild: the same combo box is used before and after the choice,
// and its heading loses the bold mark in place. Memory and database are checked separately.
TEST_F(PoleScreenTest, SpeciesAndTreatmentFromTheQuickCodes) {
    show();
    QComboBox* species = combo(QStringLiteral("Species"));
    EXPECT_EQ(species->count(), 4);
    EXPECT_TRUE(test::headingOf(species)->font().bold()) << "an empty species is marked";
    choose(species, QStringLiteral("WC"));
    choose(combo(QStringLiteral("Orig Treat")), QStringLiteral("CCA"));

    EXPECT_EQ(context.inspection().fields["species"], "WC");
    EXPECT_EQ(stored().fields["species"], "WC");
    EXPECT_EQ(stored().fields["preservative"], "CCA");
    EXPECT_FALSE(test::headingOf(species)->font().bold());
}

TEST_F(PoleScreenTest, ACodeFromTheListIsStoredAndTheScreenRebuilt) {
    context.inspection().fields["species"] = "SP";
    show();
    // A null code stands for the catalogue's last entry, so the second case does not depend on
    // which preservatives the list holds.
    struct Case {
        QString title;
        QString row;
        const char* key;
        const char* code;
    };
    for (const Case& c : {Case{QStringLiteral("Species"), QStringLiteral("LP Lodgepole Pine"), "species", "LP"},
                          Case{QStringLiteral("Orig Treat"), QString(), "preservative", nullptr}}) {
        SCOPED_TRACE(c.key);
        // The QPointer turns null when the combo box is destroyed, which proves below that the
        // page was replaced and not merely updated.
        QPointer<QComboBox> before = combo(c.title);
        auto* help = find<QToolButton>(c.title + QStringLiteral(" additional information"));
        QTest::mouseClick(help, Qt::LeftButton);
        ui::ContentDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), c.title);

        // The catalogue's last entry, whatever the delivered list holds.
        const std::vector<Brand> brands = context.database()->codeLabels(c.key);
        ASSERT_FALSE(brands.empty());
        // This refers to an element of brands, which therefore has to live to the end of the loop
        // body, where the code is still compared.
        const Brand& picked = c.code != nullptr ? *std::find_if(brands.begin(), brands.end(),
                                                                [&](const Brand& b) { return b.code == c.code; })
                                                : brands.back();
        // A row is named by code and name with a space between, as in "LP Lodgepole Pine".
        const QString rowName = QString::fromStdString(picked.code + " " + picked.name);
        auto* row = ui::findByAccessibleName<QPushButton>(dialog, rowName);
        ASSERT_NE(row, nullptr) << rowName.toStdString();
        EXPECT_GE(row->minimumHeight(), 44) << "a row is a touch target";
        QTest::mouseClick(row, Qt::LeftButton);
        settle();

        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_EQ(context.inspection().fields[c.key], picked.code);
        EXPECT_EQ(stored().fields[c.key], picked.code);
        EXPECT_TRUE(before.isNull()) << "the screen was built anew";
        QComboBox* after = combo(c.title);
        // LP is not among the combo's items, so nothing can be selected; the code appears as
        // placeholder text instead, and the field still counts as filled, without the bold
        // heading.
        EXPECT_EQ(after->currentIndex(), -1) << "a code outside the quick codes is no item";
        EXPECT_EQ(after->placeholderText().toStdString(), picked.code);
        EXPECT_FALSE(test::headingOf(after)->font().bold());
    }
}

TEST_F(PoleScreenTest, AFailedSaveLeavesNoTraceOfTheChoice) {
    context.inspection().fields["species"] = "SP";
    show();
    // Deleting the record behind the open screen makes the coming save fail while the screen and
    // the record in memory still look valid.
    ASSERT_TRUE(context.database()->deleteInspection(context.inspection().id, context.inspection().uuid));
    QPointer<QComboBox> species = combo(QStringLiteral("Species"));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Species additional information")), Qt::LeftButton);
    ui::ContentDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* row = ui::findByAccessibleName<QPushButton>(dialog, QStringLiteral("DF Douglas Fir"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    // The choice must be undone in memory too; otherwise DF would be shown or saved later although
    // this save had failed.
    EXPECT_EQ(context.inspection().fields["species"], "SP");
    EXPECT_FALSE(species.isNull()) << "the screen stays as it was";
    // rfind with position 0 can match only at the start, so the reason after the prefix may vary.
    EXPECT_EQ(status().rfind("Save failed: ", 0), 0u) << status();
}

// The dialog is opened for one record and answered when another is current. DF must reach neither:
// the new record stays empty and the first one keeps SP.
TEST_F(PoleScreenTest, AChoiceForARecordNoLongerCurrentIsDropped) {
    context.inspection().fields["species"] = "SP";
    // SP is saved here because the check at the end reads the first record from the database, not
    // from memory.
    context.database()->savePole(context.inspection());
    show();
    const std::int64_t first = context.inspection().id;
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Species additional information")), Qt::LeftButton);
    ui::ContentDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The current record is swapped while the dialog stays open, so the row clicked below belongs
    // to a choice begun for the earlier record.
    context.inspection() = context.database()->createInspection(std::nullopt);
    auto* row = ui::findByAccessibleName<QPushButton>(dialog, QStringLiteral("DF Douglas Fir"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "species"), "");
    EXPECT_EQ(inspectionFieldValue(context.database()->loadInspection(first), "species"), "SP");
}

TEST_F(PoleScreenTest, OtherListsOnlyInformAndCloseChangesNothing) {
    show();
    const Inspection before = stored();
    // Called directly with a title other than the two lists that accept a choice; its rows are
    // expected as labels, with nothing to press.
    pole.showBrandHelp(QStringLiteral("Class"), {{"1", "Class one"}, {"2", "Class two"}});
    ui::ContentDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Only the dialog's content is searched, so its close button does not count.
    EXPECT_EQ(dialog->content()->findChildren<QPushButton*>().size(), 0) << "no row is a button";
    EXPECT_NE(ui::findByAccessibleName<QLabel>(dialog, QStringLiteral("Class two")), nullptr);
    auto* area = qobject_cast<QScrollArea*>(dialog->content());
    ASSERT_NE(area, nullptr);
    // The list sits in a scroll area with a height limit, so a long catalogue scrolls and does not
    // stretch the dialog.
    EXPECT_EQ(area->maximumHeight(), 450);

    // Taken before either dialog is closed and checked after both, so one pointer shows that
    // neither the button nor Escape rebuilt the page.
    QPointer<QComboBox> species = combo(QStringLiteral("Species"));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(species.isNull()) << "nothing was rebuilt";
    EXPECT_EQ(stored().fields, before.fields);

    // Closing the species list without a choice leaves the record too.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("Species additional information")), Qt::LeftButton);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(species.isNull());
    EXPECT_EQ(stored().fields, before.fields);
}

// Clearing the box stores "0" and does not remove the field. The last show() checks that a stored
// "0" is read as unchecked, not as a value that is merely present.
TEST_F(PoleScreenTest, EstimatedIsStoredAsOneOrZero) {
    show();
    auto* estimated = find<QCheckBox>(QStringLiteral("Estimated?"));
    EXPECT_FALSE(estimated->isChecked());
    QTest::mouseClick(estimated, Qt::LeftButton);
    EXPECT_EQ(stored().fields["estimated"], "1");
    QTest::mouseClick(estimated, Qt::LeftButton);
    EXPECT_EQ(stored().fields["estimated"], "0");
    show();
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("Estimated?"))->isChecked());
}

TEST_F(PoleScreenTest, EveryKeystrokeOfThePoleNumberIsSaved) {
    show();
    // This local hides the fixture's screen of the same name; in this test pole is the line edit.
    auto* pole = find<QLineEdit>(QStringLiteral("Pole #"));
    QLabel* label = test::headingOf(pole);
    EXPECT_TRUE(label->font().bold()) << "an empty pole number is marked";
    pole->setFocus();
    const std::string typed = "AB-12";
    for (std::size_t i = 0; i < typed.size(); ++i) {
        QTest::keyClick(pole, typed[i]);
        // Read back after every key: "A", then "AB", then "AB-", up to "AB-12". Saving only when
        // the field loses focus would fail at the first character.
        EXPECT_EQ(stored().poleNumber, typed.substr(0, i + 1));
    }
    EXPECT_FALSE(label->font().bold());

    QTest::keyClick(pole, Qt::Key_Space);
    EXPECT_EQ(stored().poleNumber, "AB-12 ") << "a doubtful number is kept, only marked";
    EXPECT_TRUE(label->font().bold());
    // "AB-12 " already has 6 characters, so of the 11 typed here 10 fit, A to J, and K is dropped:
    // 6 + 10 = 16.
    QTest::keyClicks(pole, QStringLiteral("ABCDEFGHIJK"));
    EXPECT_EQ(stored().poleNumber, "AB-12 ABCDEFGHIJ") << "sixteen characters at most";
}

// With several methods allowed the menu entries are check items, and each trigger adds or removes
// one. The REJECT and DANGER buttons are visible only while at least one method is chosen,
// whatever disposition the record already holds.
TEST_F(PoleScreenTest, MethodsWithSeveralAllowed) {
    context.settings().AcceptMultipleInspectionMethods = true;
    context.inspection().fields["disposition"] = "REJECT";  // left by the calculator
    show();
    auto* summary = find<ui::WrappingButton>(QStringLiteral("Inspection method"));
    auto* reject = find<QPushButton>(QStringLiteral("REJECT"));
    auto* danger = find<QPushButton>(QStringLiteral("DANGER"));
    EXPECT_EQ(summary->caption(), QStringLiteral("Select inspection methods"));
    EXPECT_TRUE(test::headingOf(summary)->font().bold());
    // The record has a disposition but no method yet, so the verdict stays hidden although there
    // is one to show.
    EXPECT_FALSE(reject->isVisible());
    EXPECT_FALSE(danger->isVisible());

    for (const char* method : {"Visual", "Sound & Bore", "Partial Excavate", "Excavate"}) {
        EXPECT_TRUE(menuItem(QString::fromUtf8(method))->isCheckable()) << method;
    }
    menuItem(QStringLiteral("Visual"))->trigger();
    menuItem(QStringLiteral("Excavate"))->trigger();
    // Visual was triggered first, yet Excavate leads: the caption follows the sorted order of the
    // set, not the order of choice.
    EXPECT_EQ(summary->caption(), QStringLiteral("Excavate, Visual"));
    EXPECT_EQ(stored().inspectionMethods, (std::set<std::string>{"Excavate", "Visual"}));
    EXPECT_FALSE(test::headingOf(summary)->font().bold());
    EXPECT_TRUE(reject->isVisible());
    EXPECT_TRUE(danger->isVisible());
    EXPECT_EQ(faceColour(reject), QColor(190, 0, 0)) << "the stored disposition shows";

    show();
    // show() replaced the page, so the summary button has to be looked up again; the pointers
    // taken above belong to the earlier page.
    summary = find<ui::WrappingButton>(QStringLiteral("Inspection method"));
    EXPECT_TRUE(menuItem(QStringLiteral("Excavate"))->isChecked());
    EXPECT_FALSE(menuItem(QStringLiteral("Sound & Bore"))->isChecked());
    // Both entries were restored as checked, so triggering them now takes them away and leaves the
    // set empty.
    menuItem(QStringLiteral("Visual"))->trigger();
    menuItem(QStringLiteral("Excavate"))->trigger();
    EXPECT_EQ(summary->caption(), QStringLiteral("Select inspection methods"));
    EXPECT_TRUE(stored().inspectionMethods.empty());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("REJECT"))->isVisible());
    EXPECT_EQ(stored().fields["disposition"], "REJECT") << "hiding the verdict keeps it";
}

// Without the setting the entries are plain commands, and each choice replaces the previous one. A
// stored method that the menu does not offer, Resistograph, is still shown and still counts as a
// method, so the verdict buttons are visible.
TEST_F(PoleScreenTest, MethodsOneAtATime) {
    context.inspection().inspectionMethods = {"Resistograph"};  // older data
    show();
    auto* summary = find<ui::WrappingButton>(QStringLiteral("Inspection method"));
    EXPECT_EQ(summary->caption(), QStringLiteral("Resistograph"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("REJECT"))->isVisible());
    for (const char* method : {"Visual", "Sound & Bore", "Partial Excavate", "Excavate"}) {
        EXPECT_FALSE(menuItem(QString::fromUtf8(method))->isCheckable()) << method;
    }
    // Visual and then Excavate leaves Excavate alone, where the check items of the other mode
    // would have kept both.
    menuItem(QStringLiteral("Visual"))->trigger();
    menuItem(QStringLiteral("Excavate"))->trigger();
    EXPECT_EQ(summary->caption(), QStringLiteral("Excavate"));
    EXPECT_EQ(stored().inspectionMethods, std::set<std::string>{"Excavate"});
    // "&" is part of a method's name, shown and stored as it is.
    menuItem(QStringLiteral("Sound & Bore"))->trigger();
    EXPECT_EQ(summary->caption(), QStringLiteral("Sound & Bore"));
    EXPECT_EQ(stored().inspectionMethods, std::set<std::string>{"Sound & Bore"});
}

// The two buttons share one field. Pressing the chosen one clears it, and pressing the other
// replaces it, so both are never red together.
TEST_F(PoleScreenTest, RejectAndDangerAreOneChoiceInTheirColours) {
    context.inspection().inspectionMethods = {"Visual"};
    // Compared exactly: "reject" in lower case lights neither button, and both start grey.
    context.inspection().fields["disposition"] = "reject";  // another spelling counts as neither
    show();
    auto* reject = find<QPushButton>(QStringLiteral("REJECT"));
    auto* danger = find<QPushButton>(QStringLiteral("DANGER"));
    const QColor red(190, 0, 0);
    const QColor grey(211, 215, 220);
    struct Step {
        QPushButton* press;
        const char* disposition;
        QColor rejectFace;
        QColor dangerFace;
    };
    EXPECT_EQ(faceColour(reject), grey);
    EXPECT_EQ(faceColour(danger), grey);
    // The steps build on each other: choose REJECT, press it again to clear it, choose it once
    // more, then go straight to DANGER without clearing first. The last step leaves DANGER chosen
    // for the caption check below.
    for (const Step& step : {Step{reject, "REJECT", red, grey}, Step{reject, "", grey, grey},
                             Step{reject, "REJECT", red, grey}, Step{danger, "DANGER", grey, red}}) {
        QTest::mouseClick(step.press, Qt::LeftButton);
        EXPECT_EQ(stored().fields["disposition"], step.disposition);
        EXPECT_EQ(faceColour(reject), step.rejectFace) << step.disposition;
        EXPECT_EQ(faceColour(danger), step.dangerFace) << step.disposition;
    }
    auto* caption = static_cast<ui::WrappingButton*>(danger)->captionLabel();
    const QImage text = caption->grab().toImage();
    bool white = false;
    // One pure white pixel is enough, since smoothed letter edges blend with the face colour; the
    // search stops at the first.
    for (int y = 0; y < text.height() && !white; ++y) {
        for (int x = 0; x < text.width() && !white; ++x) white = text.pixelColor(x, y) == QColor(255, 255, 255);
    }
    EXPECT_TRUE(white) << "the chosen caption is white";
}

// Older records hold a bare flag, "1", without a quantity. Such a flag shows as the placeholder
// "Applied" with an explaining tooltip and no selected item, until a quantity is chosen; a stored
// count takes precedence over the flag.
TEST_F(PoleScreenTest, OlderAppliedTreatmentsShowAsApplied) {
    context.inspection().fields["boron"] = "1";
    context.inspection().fields["superfume"] = "1";
    context.inspection().fields["superfume_count"] = "4";
    context.database()->savePole(context.inspection());
    // The record is reloaded, so the screen works from what the database gives back and not from
    // the values set above.
    context.inspection() = stored();
    show();

    const QString tooltip = QStringLiteral("Previously recorded as applied; quantity was not recorded.");
    QComboBox* boron = combo(QStringLiteral("Boron Rods"));
    QComboBox* fume = combo(QStringLiteral("SuperFume\u2122"));
    EXPECT_EQ(boron->count(), 7);
    EXPECT_EQ(boron->currentIndex(), -1);
    EXPECT_EQ(boron->placeholderText(), QStringLiteral("Applied"));
    EXPECT_EQ(boron->toolTip(), tooltip);
    EXPECT_EQ(fume->currentText(), QStringLiteral("4")) << "a quantity wins over the older flag";
    EXPECT_TRUE(fume->placeholderText().isEmpty());
    EXPECT_NE(fume->toolTip(), tooltip);

    // Choosing a quantity removes the older flag along with its tooltip. Were the flag kept,
    // clearing the quantity later would bring "Applied" back.
    choose(boron, QStringLiteral("5"));
    EXPECT_TRUE(boron->toolTip().isEmpty());
    Inspection saved = stored();
    EXPECT_EQ(saved.fields["boron_count"], "5");
    EXPECT_EQ(inspectionFieldValue(saved, "boron"), "");
    // The empty item clears the count. Count and flag are then both empty, so the treatment no
    // longer reads as applied in any form.
    choose(boron, QString());
    saved = stored();
    EXPECT_EQ(inspectionFieldValue(saved, "boron_count"), "");
    EXPECT_EQ(inspectionFieldValue(saved, "boron"), "");
    show();
    boron = combo(QStringLiteral("Boron Rods"));
    // Index 0, not -1: without a flag an item is selected, whereas the older flag left the box
    // with no selection and a placeholder.
    EXPECT_EQ(boron->currentIndex(), 0);
    EXPECT_TRUE(boron->placeholderText().isEmpty());

    // The fumigant's own older flag: a legacy record without a count.
    context.inspection().fields.erase("superfume_count");
    context.inspection().fields["superfume"] = "1";
    context.database()->savePole(context.inspection());
    context.inspection() = stored();
    show();
    fume = combo(QStringLiteral("SuperFume\u2122"));
    EXPECT_EQ(fume->placeholderText(), QStringLiteral("Applied"));
    EXPECT_EQ(fume->toolTip(), tooltip);
    choose(fume, QStringLiteral("8"));
    EXPECT_EQ(stored().fields["superfume_count"], "8");
    EXPECT_EQ(inspectionFieldValue(stored(), "superfume"), "");
}

// The CUSTOM FIELDS button appears when one of three settings is on or the layout file defines a
// field. With none of them on, a damaged layout gives an error line in place of the button.
TEST_F(PoleScreenTest, CustomFieldsByTheSettingsAndTheLayoutFile) {
    const std::string header = "VESK-EXT-1\n";
    struct Case {
        const char* name;
        bool grounding, clearances, edm;
        // No value means that no layout file exists, which differs from a file that has a header
        // and no fields.
        std::optional<std::string> layout;
        bool shown;
        const char* line;
    };
    // The damaged layout appears twice: with all settings off its error is shown, but with
    // clearances on the button is due anyway and no error may appear.
    const Case cases[] = {
        {"nothing", false, false, false, std::nullopt, false, nullptr},
        {"empty layout", false, false, false, header, false, nullptr},
        {"one field", false, false, false, header + "0\t3\t0\t0\tCrew note\t\t\t\n", true, nullptr},
        {"damaged layout", false, false, false, "VESK-EXT-9\n", false, "Invalid custom field layout version."},
        {"grounding", true, false, false, std::nullopt, true, nullptr},
        {"clearances, damaged layout unread", false, true, false, "VESK-EXT-9\n", true, nullptr},
        {"edm", false, false, true, header, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one data folder, so the layout of the case before must go, or a case
        // without a file would read the old one.
        fs::remove_all(data.path() / "configuration");
        if (c.layout) writeLayout(*c.layout);
        context.settings().GroundingEnabled = c.grounding;
        context.settings().ClearancesEnabled = c.clearances;
        context.settings().EdmEnabled = c.edm;
        show();

        // Searched directly and not through find(), which would report a failure in the cases
        // where the button is rightly absent.
        auto* custom = ui::findByAccessibleName<QPushButton>(page(), QStringLiteral("CUSTOM FIELDS"));
        EXPECT_EQ(custom != nullptr, c.shown);
        auto* next = find<QPushButton>(QStringLiteral("Continue to Notes"));
        ui::Grid* row = bottomRow();
        ASSERT_NE(row, nullptr);
        // The grid knows only its direct children, and the button may lie deeper, so this climbs
        // the parents until it reaches the child that sits in the row.
        const auto cellOf = [row](QWidget* widget) {
            while (widget != nullptr && widget->parentWidget() != row) widget = widget->parentWidget();
            return test::gridCellOf(row, widget);
        };
        // Continue to Notes moves over by one when CUSTOM FIELDS takes place 0, and takes place 0
        // itself when it stands alone.
        EXPECT_EQ(cellOf(next)->second, c.shown ? 1 : 0);
        if (custom != nullptr) {
            EXPECT_EQ(cellOf(custom)->second, 0);
        }

        const QList<QWidget*> rows = ui::panelChildren(page());
        // The error line is a bare label just above the bottom row. For any other kind of row the
        // cast gives null, which is how its absence is recognised.
        auto* beforeBottom = qobject_cast<QLabel*>(rows[rows.size() - 2]);
        if (c.line != nullptr) {
            ASSERT_NE(beforeBottom, nullptr);
            EXPECT_EQ(beforeBottom->text().toStdString(), c.line);
        } else {
            EXPECT_EQ(beforeBottom, nullptr);
        }
    }
}

TEST_F(PoleScreenTest, RowsFromTheRecord) {
    pole.brandWarning = "Invalid brand catalog.";
    show();
    // Index 0 is the top bar here, as this record has no map line yet; with one, the rows would
    // shift down.
    auto* warning = qobject_cast<QLabel*>(ui::panelChildren(page()).at(1));
    ASSERT_NE(warning, nullptr) << "the warning stands between the top bar and the form";
    EXPECT_EQ(warning->text(),
              QStringLiteral("Brand assets unavailable; retained reference data is shown. Invalid brand catalog."));
    pole.brandWarning.clear();
    show();
    EXPECT_EQ(ui::findByAccessibleName<QLabel>(page(), QStringLiteral("Last Pole #: ")), nullptr);
    bool lastShown = false;
    // Searched by the start of the text, because the pole number that follows would be different
    // for each record.
    for (QLabel* label : page()->findChildren<QLabel*>()) lastShown |= label->text().startsWith("Last Pole");
    EXPECT_FALSE(lastShown) << "the first record has no previous one";
    // The accessible name is the heading and the button's text together: "Date" with "Set Date"
    // while empty, "Date 1879" once filled. "Circumference " ends in a space because no value
    // follows.
    auto* date = find<QPushButton>(QStringLiteral("Date Set Date"));
    EXPECT_TRUE(test::headingOf(date)->font().bold());
    EXPECT_TRUE(test::headingOf(find<QPushButton>(QStringLiteral("Circumference ")))->font().bold());

    // The first record gets its number and is saved before the next one is created, which makes
    // P-41 the last pole that the new record shows.
    Inspection first = context.inspection();
    first.poleNumber = "P-41";
    context.database()->savePole(first);
    context.inspection() = context.database()->createInspection(std::nullopt);
    // A filled value can still be marked: the heading for 1879 stays bold, while the one for a
    // circumference of 14 does not.
    context.inspection().fields["vintage"] = "1879";
    context.inspection().fields["original"] = "14";
    context.inspection().fields["effective"] = "45";
    context.inspection().header.mapNumber = "M-7";
    context.inspection().header.location = "Ridge road";
    show();
    lastShown = false;
    for (QLabel* label : page()->findChildren<QLabel*>()) lastShown |= label->text() == "Last Pole #: P-41";
    EXPECT_TRUE(lastShown);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("Location"))->text(), QStringLiteral("Ridge road"));
    EXPECT_TRUE(test::headingOf(find<QPushButton>(QStringLiteral("Date 1879")))->font().bold());
    EXPECT_FALSE(test::headingOf(find<QPushButton>(QStringLiteral("Circumference 14")))->font().bold());
    EXPECT_EQ(find<QPushButton>(QStringLiteral("Eff Circ 45"))->text(), QStringLiteral("45"));
    // Ten rows in all. The map line is there because the header now has a map number and location.
    EXPECT_EQ(ui::panelChildren(page()).size(), 1 + 1 + 7 + 1) << "map line, bar, seven rows, bottom";
}

TEST_F(PoleScreenTest, ToolsAndBackLeadToTheirEntryPoints) {
    show();
    const struct {
        // No construction codes are chosen, so the name ends after the space; with codes it would
        // read like "Construction C7, A1".
        const char* button;
        const char* place;
    } tools[] = {{"Construction ", "construction"}, {"Eff Circ calculator", "calculator"}};
    for (const auto& tool : tools) {
        // Looked up as the common base class, since one of the two is a push button and the other
        // a tool button.
        auto* button = find<QAbstractButton>(QString::fromUtf8(tool.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(lastVisit(), tool.place) << tool.button;
    }
    // The setting takes effect when the page is built, so show() has to follow before the
    // calculator is expected to be gone.
    context.settings().CircCalcEnabled = false;
    show();
    EXPECT_EQ(ui::findByAccessibleName<QToolButton>(page(), QStringLiteral("Eff Circ calculator")), nullptr);

    QTest::mouseClick(find<QPushButton>(QStringLiteral("Back to Home")), Qt::LeftButton);
    settle();
    EXPECT_EQ(lastVisit(), "home");
}

// Fills nearly every field, with a count for boron and the bare older flag for superfume, so that
// the pictures show both forms at once.
TEST_F(PoleScreenTest, AFilledRecordOnScreen) {
    Inspection previous = context.inspection();
    previous.poleNumber = "17-3302";
    context.database()->savePole(previous);
    context.inspection() = context.database()->createInspection(std::nullopt);
    Inspection& record = context.inspection();
    record.header.mapNumber = "M-7";
    record.header.township = 14;
    record.header.rangeNumber = 35;
    record.header.rangeDirection = "E";
    record.header.section = 7;
    record.header.side = "NW";
    record.header.location = "County road 12, north ditch";
    record.poleNumber = "17-3303";
    // The assignment replaces the whole map, so construction_order has to be added after it.
    record.fields = {{"vintage", "1975"},
                     {"estimated", "1"},
                     {"species", "DF"},
                     {"preservative", "P"},
                     {"class", "3"},
                     {"height", "40"},
                     {"original", "38"},
                     {"effective", "34.5"},
                     {"decay_this", "2.5"},
                     {"decay_last", "1"},
                     {"previous_treatment", "2015 Boron"},
                     {"internal_treat", "1"},
                     {"boron_count", "5"},
                     {"superfume", "1"},
                     {"disposition", "REJECT"}};
    record.inspectionMethods = {"Excavate", "Visual"};
    record.constructionCodes = {"A1", "C7"};
    // This order differs from the A1, C7 listed above, and the button checked at the end follows
    // it: "Construction C7, A1".
    record.fields["construction_order"] = "C7,A1";
    context.settings().AcceptMultipleInspectionMethods = true;
    context.settings().GroundingEnabled = true;
    context.database()->savePole(record);
    show();
    // A narrow, tall window, as on a phone; the events are settled so that the layout has adapted
    // before the picture is taken.
    window.resize(390, 844);
    settle();
    EXPECT_TRUE(screenshot("pole-screen.png"));
    // The whole page, also the part below the window's bottom edge.
    const QImage page = context.frame()->pageHost->grab().toImage();
    EXPECT_FALSE(page.isNull());
    // The full-page picture is written only when this variable names a folder; otherwise the test
    // merely checks that the page can be drawn.
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR")) {
        page.save(QString::fromStdString((fs::path(folder) / "pole-page.png").string()));
    }
    EXPECT_EQ(find<QPushButton>(QStringLiteral("Construction C7, A1"))->isVisible(), true);
}

}  // namespace
}  // namespace pole
