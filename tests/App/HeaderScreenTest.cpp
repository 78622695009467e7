/*
 * Takes the header screen from a device without records to a completed inspection, and checks when
 * CONTINUE is shown, which customer and inspector a record gets, and what is stored. Edits are
 * typed into controls found by their labels; each one is checked and saved at once, and CONTINUE
 * is shown or hidden to match. The location lives in two forms, the text as typed and the numbers
 * read from it, and completion keeps only the numbers. Settings are changed directly in the App,
 * so a test has to call notifyHeaderState or showHeader before the screen reflects them.
 */
#include "InspectionScreensSupport.h"

#include "Core/HeaderValidation.h"
#include "Inspection/ContinueChecks.h"
#include "Records/Database.h"

#include <QCoroTask>
#include <QMenu>
#include <QPushButton>

#include <set>

#include <gtest/gtest.h>

namespace pole {
namespace {

using HeaderScreenTest = test::InspectionAppFixture;

// Controls are found by these labels, so the example in brackets is part of the name and has to
// match the screen's wording.
const char* const kTownship = "Township (e.g. 14N)";
const char* const kRange = "Range (e.g. 35E)";

// Whether the stored record's field column holds a value.
std::string fieldValue(const std::filesystem::path& file, std::int64_t id, const char* name) {
    // A column name cannot be bound as an SQL parameter, so it is joined into the text; pass only
    // fixed names. An empty string is not NULL and counts as present, so "absent" means that the
    // column was really set to NULL.
    const std::string sql =
        "SELECT " + std::string(name) + " IS NOT NULL FROM inspections WHERE id=" + std::to_string(id);
    return test::queryNumber(file, sql.c_str()) == 1 ? "present" : "absent";
}

TEST_F(HeaderScreenTest, AFreshDeviceCompletesItsFirstRecordFromTheHeaderTile) {
    App& started = launchWithInspector();
    // An id of 0 means that no record has been created yet; stored records have ids above 0.
    ASSERT_EQ(started.inspection.id, 0);
    ASSERT_EQ(test::button(page(), "New inspection"), nullptr) << "the header tile is the way in";
    QAbstractButton* headerTile = test::button(page(), "Header information");
    ASSERT_NE(headerTile, nullptr);
    headerTile->click();

    ASSERT_EQ(started.screenKey, "header");
    EXPECT_EQ(started.window->windowTitle(), "Orlantic - HEADER");
    const std::int64_t id = started.inspection.id;
    ASSERT_GT(id, 0) << "the record exists before anything is typed";
    EXPECT_FALSE(started.inspection.uuid.empty());
    EXPECT_EQ(started.inspection.header.inspector, "Dana Reyes");
    EXPECT_EQ(started.inspection.header.customer, "Delvaro Valley Electric Cooperative");
    EXPECT_FALSE(continueShown());

    type("Job Number", "J-100");
    EXPECT_FALSE(continueShown()) << "no weather yet";
    choose("Weather", "Clear");
    EXPECT_TRUE(continueShown()) << "the last missing value shows CONTINUE at once: "
                                 << validateHeader(started.inspection, false);

    // The township alone hides CONTINUE again, although a header without any location was accepted
    // just before. Side stays disabled until township, range and section are all filled in.
    type(kTownship, "14n");
    EXPECT_FALSE(continueShown()) << "a started location group must be whole";
    EXPECT_FALSE(field<QComboBox>("Side")->isEnabled());
    type(kRange, "35E");
    type("Section", "7");
    EXPECT_TRUE(field<QComboBox>("Side")->isEnabled());
    EXPECT_TRUE(continueShown());
    choose("Side", "NW");
    // Only the start is compared, because a save can add more after these words, such as the
    // expected circumference further down.
    EXPECT_TRUE(status().starts_with("Saved locally.")) << status();
    started.window->resize(390, 844);  // the launch size on a handheld
    QCoreApplication::processEvents();
    EXPECT_TRUE(screenshot("header-filled.png"));

    const Inspection stored = started.database->loadInspection(id);
    EXPECT_EQ(stored.header.jobNumber, "J-100");
    EXPECT_EQ(stored.header.weather, "Clear");
    EXPECT_EQ(stored.header.township, 14);
    EXPECT_EQ(stored.header.rangeNumber, 35);
    EXPECT_EQ(stored.header.rangeDirection, "E");
    EXPECT_EQ(stored.header.section, 7);
    EXPECT_EQ(stored.header.side, "NW");
    // While the record is a draft, the text stays as typed, with its small n, beside the number 14
    // that was read from it.
    EXPECT_EQ(inspectionFieldValue(stored, "header_township"), "14n");

    // CONTINUE leads to the pole screen, whose controls take the pole values.
    QAbstractButton* next = test::button(page(), "Continue to Pole Info");
    ASSERT_NE(next, nullptr);
    next->click();
    ASSERT_EQ(started.screenKey, "pole");
    type("Pole #", "P-100");
    choose("Species", "SP");
    choose("Orig Treat", "C");
    for (const char* name : {"Class", "Height"}) {
        QComboBox* sizes = field<QComboBox>(name);
        // The test takes whichever size is listed first, so it does not depend on particular
        // entries. The count is checked because an empty box would give an empty text to choose.
        ASSERT_NE(sizes, nullptr) << name;
        ASSERT_GT(sizes->count(), 0) << name;
        choose(name, sizes->itemText(0).toUtf8().constData());
    }
    auto* methods = field<QPushButton>("Inspection method");
    ASSERT_NE(methods, nullptr);
    // The first action is the method that is stored as "Visual" below.
    methods->menu()->actions().front()->trigger();

    // The original circumference through the keypad of its value button.
    QAbstractButton* original = test::button(page(), "Circumference ");
    ASSERT_NE(original, nullptr);
    original->click();
    ui::ContentDialog* keypad = test::waitForDialog(QStringLiteral("Circumference"));
    ASSERT_NE(keypad, nullptr);
    for (const char* key : {"4", "0", "Accept"}) {
        QAbstractButton* pressed = test::button(keypad, QString::fromUtf8(key));
        ASSERT_NE(pressed, nullptr) << key;
        QTest::mouseClick(pressed, Qt::LeftButton);
    }
    // The edit goes on after the keypad has closed, so the new button text is awaited rather than
    // checked straight away.
    ASSERT_TRUE(test::waitFor([&] { return test::button(page(), "Circumference 40") != nullptr; }));
    // No decay has been entered yet, so the expected value is the original circumference itself.
    // With a decay of 1 and 1 it would be 38.
    EXPECT_EQ(status(), "Saved locally. Expected effective circumference: 40 inches.");

    const Inspection onPole = started.database->loadInspection(id);
    EXPECT_EQ(onPole.poleNumber, "P-100");
    EXPECT_EQ(inspectionFieldValue(onPole, "species"), "SP");
    EXPECT_EQ(inspectionFieldValue(onPole, "preservative"), "C");
    EXPECT_EQ(onPole.inspectionMethods, std::set<std::string>{"Visual"});
    EXPECT_EQ(inspectionFieldValue(onPole, "original"), "40");

    // The values the keypad would take one by one, then completion.
    for (const auto& [key, text] : {std::pair{"vintage", "1975"}, std::pair{"effective", "38"},
                                    std::pair{"decay_this", "1"}, std::pair{"decay_last", "1"}}) {
        started.inspection.fields[key] = text;
    }
    ASSERT_TRUE(started.saveInspection());
    // Makes sure that completion has nothing to refuse; otherwise its error dialog would open with
    // nobody to dismiss it and the wait below would hang.
    ASSERT_EQ(completionErrorText(started.inspection), "");

    QCoro::waitFor(started.completeInspection());
    EXPECT_EQ(started.screenKey, "home");
    EXPECT_EQ(status(), "Inspection saved.");
    EXPECT_EQ(started.inspection.status, kStatusCompleted);
    EXPECT_EQ(test::queryNumber(databaseFile(), ("SELECT status='Completed' FROM inspections WHERE id=" +
                                                 std::to_string(id)).c_str()),
              1);
    // Completion clears the typed location texts. The original circumference, checked after the
    // loop, shows that other fields are not cleared with them.
    for (const char* name : {"header_township", "header_range", "header_section"}) {
        EXPECT_EQ(fieldValue(databaseFile(), id, name), "absent") << name;
    }
    EXPECT_EQ(fieldValue(databaseFile(), id, "original"), "present");
    const Inspection completed = started.database->loadInspection(id);
    EXPECT_EQ(completed.header.township, 14);
    EXPECT_EQ(completed.header.side, "NW");

    // Opened again, the header shows the location from its numbers.
    started.showHeader();
    // The typed 14n is gone by now, so the text is put together from the number 14 and its
    // direction, which gives a capital N.
    EXPECT_EQ(field<QLineEdit>(kTownship)->text(), "14N");
    EXPECT_EQ(field<QLineEdit>("Section")->text(), "7");
}

TEST_F(HeaderScreenTest, ContinueFollowsTheHeaderCheckAndTheSettings) {
    App& started = launchWithInspector();
    started.showHeader();
    type("Job Number", "J-100");
    choose("Weather", "Rain");
    ASSERT_TRUE(continueShown());
    EXPECT_TRUE(started.isHeaderComplete());

    started.settings.TimeZone = "UTC";
    EXPECT_FALSE(started.isHeaderComplete());
    // Assigning a setting does not tell the screen anything. Without this call CONTINUE would stay
    // as the last edit left it, although isHeaderComplete already says no.
    started.notifyHeaderState();
    EXPECT_FALSE(continueShown());
    started.settings.TimeZone = "Pacific Standard Time";
    // The time zone is valid again, so the inspector is the only thing wrong here: a name made of
    // blanks and tabs counts as missing.
    started.settings.Inspector = " \t";
    EXPECT_FALSE(started.isHeaderComplete());
    started.settings.Inspector = "Dana Reyes";
    started.notifyHeaderState();
    EXPECT_TRUE(continueShown());

    // CONTINUE saves and goes on to the pole screen.
    QAbstractButton* next = test::button(page(), "Continue to Pole Info");
    ASSERT_NE(next, nullptr);
    type("Section", "40");
    EXPECT_EQ(status(), "Section must be a whole number from 1 to 36.");
    EXPECT_FALSE(continueShown());
    // Section still holds the refused 40, but the status line speaks about the field that was
    // edited last.
    type(kRange, "35X");
    EXPECT_EQ(status(), "Use a number followed by a direction, such as 14N or 35E.");
    // Both fields are emptied because one of them alone would be a started location group, which
    // keeps CONTINUE hidden.
    type(kRange, "");
    type("Section", "");
    EXPECT_TRUE(continueShown());

    // Leaving the screen drops CONTINUE, so a later notice changes nothing there.
    QAbstractButton* back = test::button(page(), "Back to Home");
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(started.screenKey, "home");
    // The pointer is reset together with the screen, so the notice below has no deleted widget to
    // write to.
    EXPECT_EQ(started.headerStatus, nullptr);
    started.notifyHeaderState();
}

TEST_F(HeaderScreenTest, TheConfiguredCustomerFollowsTheFilesNames) {
    App& started = launchWithInspector();
    // Set before the header is opened, since the customer is copied into the record when it is
    // created.
    started.settings.Customer = "Westfork Power";
    started.showHeader();
    EXPECT_EQ(started.inspection.header.customer, "Westfork Power") << "a new record takes the configured customer";
    struct Case {
        const char* recordCustomer;
        std::vector<std::string> offered;
    };
    // The order of the list is part of the check. A record's customer that is already offered is
    // not repeated, giving two entries; an unknown one is added at the end as a third, so the
    // record never loses its own value.
    for (const Case& c : {Case{"Westfork Power", {"Delvaro Valley Electric Cooperative", "Westfork Power"}},
                          Case{"Plains Rural Electric",
                               {"Delvaro Valley Electric Cooperative", "Westfork Power", "Plains Rural Electric"}}}) {
        started.inspection.header.customer = c.recordCustomer;
        started.showHeader();
        QComboBox* customer = field<QComboBox>("Customer");
        ASSERT_NE(customer, nullptr);
        std::vector<std::string> items;
        for (int i = 0; i < customer->count(); ++i) items.push_back(customer->itemText(i).toStdString());
        EXPECT_EQ(items, c.offered) << c.recordCustomer;
        EXPECT_EQ(customer->currentText().toStdString(), c.recordCustomer);
    }
}

TEST_F(HeaderScreenTest, TheInspectorOfTheSettingsFillsAnEmptyHeader) {
    App& started = launchWithInspector("Lee Park");
    started.showHeader();
    const std::int64_t id = started.inspection.id;
    EXPECT_EQ(started.database->loadInspection(id).header.inspector, "Lee Park");

    // The name is removed from the row as well as from memory, and the setting then gets a
    // different one, so the name found afterwards can only come from the current setting. Opening
    // the header also stores it, without a further save.
    started.inspection.header.inspector = "";
    ASSERT_TRUE(started.saveInspection());
    started.settings.Inspector = "Kim Ode";
    started.showHeader();
    EXPECT_EQ(started.inspection.header.inspector, "Kim Ode");
    EXPECT_EQ(started.database->loadInspection(id).header.inspector, "Kim Ode");
}

}  // namespace
}  // namespace pole
