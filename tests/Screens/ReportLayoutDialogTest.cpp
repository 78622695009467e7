// The report layout setting: what the dialog shows of it and how a choice
// reaches settings.xml.
#include "Screens/ReportLayoutDialog.h"

#include "Configuration/DeviceSettings.h"
#include "Screens/FileScreen.h"
#include "Screens/SettingsScreen.h"
#include "support/ScreenFixture.h"

#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pole {
namespace {

namespace fs = std::filesystem;

// Opens the layout dialog through the settings screen, presses its choices, and compares the
// button states with the setting in memory and in settings.xml. The label "w/ PARTIAL" stands for
// the stored value "DVEC".
class ReportLayoutDialogTest : public ::testing::Test, public test::ScreenFixture {
protected:
    // Opens the dialog from the settings screen's action.
    ui::ContentDialog* open() {
        settings.settingsAction("layout");
        return test::waitForDialog("Report Layout");
    }
    QRadioButton* choice(ui::ContentDialog* dialog, const char* label) {
        return ui::findByAccessibleName<QRadioButton>(dialog, label);
    }
    // Loads the file anew, so a change made only in memory does not pass as stored.
    std::string storedLayout() { return loadSettings(settingsFile(), nullptr).ReportLayout; }

    screens::SettingsScreen settings{context, sync};
};

// The match is exact: "dvec" and even "Partial", the word on the button, select neither choice.
TEST_F(ReportLayoutDialogTest, ShowsTheStoredChoiceOnlyWhenItIsExactlyOneOfTheTwo) {
    const struct {
        const char* stored;
        bool legacy;
        bool partial;
    } cases[] = {
        {"Legacy", true, false},   {"DVEC", false, true}, {"dvec", false, false},
        {"Partial", false, false}, {"", false, false},
    };
    // Taken once before the loop. The cases change the setting in memory only, so any difference
    // later means that the dialog wrote the file.
    const std::string file = test::readFile(settingsFile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        context.settings().ReportLayout = c.stored;
        ui::ContentDialog* dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(choice(dialog, "Legacy")->isChecked(), c.legacy);
        EXPECT_EQ(choice(dialog, "w/ PARTIAL")->isChecked(), c.partial);
        if (std::string(c.stored) == "DVEC") test::screenshotOf(dialog, "report-layout.png");
        test::answerDialog("Report Layout", "Dismiss");
        // Opening and dismissing stores nothing.
        EXPECT_EQ(test::readFile(settingsFile()), file);
        EXPECT_EQ(context.settings().ReportLayout, c.stored);
    }
}

TEST_F(ReportLayoutDialogTest, AChoiceIsStoredAtOnceAndTheNextReportStartsFromIt) {
    ui::ContentDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    choice(dialog, "w/ PARTIAL")->click();
    // Checked while the dialog is still open: the click itself stores the choice, and dismissing
    // is not what confirms it.
    EXPECT_EQ(storedLayout(), "DVEC");
    EXPECT_EQ(context.settings().ReportLayout, "DVEC");
    EXPECT_TRUE(choice(dialog, "w/ PARTIAL")->isChecked());
    choice(dialog, "Legacy")->click();
    EXPECT_EQ(storedLayout(), "Legacy");
    choice(dialog, "w/ PARTIAL")->click();
    test::answerDialog("Report Layout", "Dismiss");
    EXPECT_EQ(storedLayout(), "DVEC");

    // Declared before the export starts, since the operation holds a reference to it; the dialog
    // is dismissed before this object goes away.
    screens::FileScreen files{context, sync};
    context.start(QStringLiteral("Export report"), [&files] { return files.exportReportPdf(); });
    ui::ContentDialog* report = test::waitForDialog("Export PDF Records");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(choice(report, "w/ PARTIAL")->isChecked());
    test::answerDialog("Export PDF Records", "Dismiss without continuing");
}

TEST_F(ReportLayoutDialogTest, AChoiceThatCannotBeStoredIsNotShownAsMadeAndSaysWhy) {
    // A file stands where the folder of settings.xml would be.
    test::writeFile(data / "blocked", "");
    // A folder cannot be created where a file of that name exists, so writing the settings fails.
    // The location is changed before the dialog opens, so the click meets the failure.
    settingsLocation = [this] { return data / "blocked" / "settings.xml"; };
    ui::ContentDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    choice(dialog, "w/ PARTIAL")->click();
    // The click must not leave its button checked, and Legacy is not checked in its place; the
    // setting in memory stays Legacy.
    EXPECT_FALSE(choice(dialog, "w/ PARTIAL")->isChecked());
    EXPECT_FALSE(choice(dialog, "Legacy")->isChecked());
    EXPECT_EQ(context.settings().ReportLayout, "Legacy");
    const std::string shown = test::dialogMessage(dialog);
    EXPECT_NE(shown.find("Settings were not saved: "), std::string::npos) << shown;
    test::screenshotOf(dialog, "report-layout-not-saved.png");
    test::answerDialog("Report Layout", "Dismiss");
    EXPECT_EQ(storedLayout(), "Legacy");
}

TEST_F(ReportLayoutDialogTest, NothingShowsWhileAnOperationRunsOrAnotherDialogIsOpen) {
    for (HeldFlag* flag : {&context.busy(), &context.dialogOpen()}) {
        // The hold is released at the end of each pass, so the second pass tests the dialog flag
        // alone.
        const HeldFlag::Hold held = flag->hold();
        screens::reportLayoutDialog(context);
        // Pending events run first, so that a dialog opened with a delay would be found by the
        // check below.
        EXPECT_TRUE(test::settle());
        EXPECT_EQ(test::openDialog("Report Layout"), nullptr);
    }
}

}  // namespace
}  // namespace pole
