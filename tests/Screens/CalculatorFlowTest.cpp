/*
 * Drives the circumference calculator from the pole screen's button, through its dialog, to the
 * stored record and the bitmap in the media folder. The fixture wires navigation so that a click
 * on the button starts the flow, and it keeps the assets, the database and the media under its own
 * data path. The tests then compare three things that must agree: the record in memory, the record
 * read back from the database, and the files on disk. After a refused commit, none of the three
 * may have changed and the dialog must still be open. A dialog has to be dismissed, and the
 * context's dialog flag has to drop, before the flow can be started again.
 */
#include "Screens/CalculatorFlow.h"
#include "Screens/PoleScreen.h"

#include "Core/CalculatorSignature.h"
#include "Core/MediaFolders.h"
#include "Records/Database.h"
#include "Ui/Accessibility.h"
#include "support/ScreenFixture.h"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The pole screen of a new record of 40 inches, its calculator reading the
// invented table of tests/Calculators/fixtures. The calculator button starts
// the flow as the application does.
class CalculatorFlowTest : public ::testing::Test, public test::ScreenFixture {
protected:
    void SetUp() override {
        // Both handlers note the visit before they act, so a test can tell which screen was asked
        // for last even if the action itself is refused.
        context.navigation().calculator = [this] {
            visited.push_back("calculator");
            context.start(QStringLiteral("Circumference Calculator"), [this] { return calculator.run(); });
        };
        context.navigation().pole = [this] {
            visited.push_back("pole");
            pole.show();
        };
        // A copy in the fixture's own assets folder lets a test delete the table without touching
        // the shared fixture file.
        test::writeFile(assets() / "reference-data" / "decay-v1.csv",
                        test::readFile(test::testDataPath("Calculators/fixtures/decay-v1.csv")));
        calculator.calculatorAssets = assets();
        // Stands in for the system's document viewer: it records what was asked for and reports
        // failure, which leads to the "Could not open" status.
        calculator.openDocument = [this](const fs::path& file) {
            opened.push_back(file);
            return false;
        };
        // The record must be created and saved before the pole screen is shown, since the screen
        // works on the current record and stored() looks it up by its id.
        context.inspection() = context.database()->createInspection(std::nullopt);
        context.inspection().fields["original"] = "40";
        context.database()->savePole(context.inspection());
        pole.show();
    }

    fs::path assets() const { return data.path() / "test-assets"; }
    fs::path mediaFolder() const { return data.path() / "media"; }
    // Reads the record afresh from the database, so that a change made in memory alone does not
    // pass for a saved one.
    Inspection stored() const { return context.database()->loadInspection(context.inspection().id); }
    // Loading throws once the row is gone, and this turns that into an empty value. Tests that
    // delete the record can then compare before and after in the same way as the others.
    std::optional<Inspection> storedIfAny() const {
        try {
            return stored();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // The pole screen's calculator button, as the user taps it.
    void startCalculator() {
        auto* button = ui::findByAccessibleName<QToolButton>(page(), QStringLiteral("Eff Circ calculator"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The assertions here return from press() alone, not from its caller. A caller that must not
    // go on after a missing or disabled button has to check HasFatalFailure() itself.
    static void press(ui::ContentDialog* dialog, const char* name) {
        QAbstractButton* target = test::button(dialog, QString::fromUtf8(name));
        ASSERT_NE(target, nullptr) << name;
        ASSERT_TRUE(target->isEnabled()) << name;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // The calculator's page texts, top to bottom.
    static QStringList pageTexts(ui::ContentDialog* dialog) {
        // Lets pending events run first, so that labels added or removed by the last click are
        // counted as the user would see them.
        QCoreApplication::processEvents();
        QStringList texts;
        for (QLabel* label : dialog->findChild<QScrollArea*>()->findChildren<QLabel*>()) {
            // Visibility is judged relative to the dialog, which leaves out labels that are hidden
            // inside it.
            if (label->isVisibleTo(dialog)) texts << label->text();
        }
        return texts;
    }

    // Opens the calculator and accepts a heart rot with that shell.
    ui::ContentDialog* calculatorWithHeartRot(const char* shell) {
        startCalculator();
        ui::ContentDialog* dialog = test::waitForDialog(QStringLiteral("Circumference Calculator"));
        if (dialog == nullptr) return nullptr;
        // The shell argument is the full caption of a button, such as "1.5 (REJECT)", and the
        // order is that of the calculator's successive pages. Nothing is committed yet: ACCEPT
        // adds the area and leaves the dialog open for the caller.
        for (const char* name : {"Add Area", "HEART ROT", "SHELL THICK", shell, "ACCEPT"}) {
            press(dialog, name);
            if (::testing::Test::HasFatalFailure()) return nullptr;
        }
        return dialog;
    }

    // The files in the media folder; folders made on the way do not count.
    std::set<fs::path> mediaFiles() const {
        // Compares paths and not contents, which is enough to notice a bitmap that was added or
        // left behind. A media folder that does not exist yet gives an empty set.
        std::set<fs::path> files;
        if (fs::exists(mediaFolder())) {
            for (const auto& entry : fs::recursive_directory_iterator(mediaFolder())) {
                if (!entry.is_directory()) files.insert(entry.path());
            }
        }
        return files;
    }

    std::vector<fs::path> opened;
    // The flow and the screen both refer to the context of the fixture base, which is constructed
    // before these members and destroyed after them.
    screens::CalculatorFlow calculator{context};
    screens::PoleScreen pole{context};
};

TEST_F(CalculatorFlowTest, ACommittedRejectIsStoredWithANewCalculatorBitmap) {
    // The stroke runs along y = 72 from x = 480 to 544, so it covers the pixel (512, 72) that is
    // tested for white further down. The note checks that the calculator appends to existing
    // comments instead of replacing them.
    context.inspection().fields["drawing_strokes"] = "60|480,72 544,72 ;";
    context.inspection().notes = "WP";
    context.database()->savePole(context.inspection());

    ui::ContentDialog* dialog = calculatorWithHeartRot("1.5 (REJECT)");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(pageTexts(dialog), (QStringList{"Original circumference: 40 in", "Eff Circ 26", "N"}));
    test::screenshotOf(dialog, "calculator-summary-in-app.png");
    press(dialog, "Commit");
    // The dialog closing and the flow giving up its dialog flag are separate events, so the wait
    // covers both before the record is read.
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::openDialog("Circumference Calculator") == nullptr && !context.dialogOpen(); }));

    const Inspection record = stored();
    EXPECT_EQ(record.fields.at("disposition"), "REJECT");
    EXPECT_EQ(record.fields.at("effective"), "26");
    EXPECT_EQ(record.fields.at("effective_basis"), "disposition-assigned");
    // Joins the original circumference, the effective one and the disposition. The result counts
    // as current while the signature matches the record.
    EXPECT_EQ(record.fields.at("calculator_signature"), "40|26|REJECT");
    EXPECT_TRUE(isCalculatorResultCurrent(record));
    EXPECT_EQ(record.fields.at("calculator_input"), "ZUNO1 40 0 1 3 15 0 4 N");
    EXPECT_EQ(record.fields.at("calculator_layer"), "1");
    EXPECT_EQ(inspectionFieldValue(record, "drawing_strokes"), "");
    EXPECT_EQ(record.notes, "WP HR 1.5 in SHELL");
    // The commit has to update the record in memory too, or the next save from the pole screen
    // would bring back the old values.
    EXPECT_EQ(context.inspection().fields, record.fields);
    EXPECT_EQ(status(), "Calculator result saved. Eff Circ and drawing remain editable.");

    const fs::path first = record.fields.at("drawing_path");
    EXPECT_EQ(first.parent_path(), mediaFolder() / std::to_string(record.id));
    // The name is "calculator-" and a braced GUID in upper case, which lets every commit write a
    // new file instead of overwriting an older one.
    EXPECT_TRUE(std::regex_match(first.filename().string(),
                                 std::regex(R"(calculator-\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}\.bmp)")))
        << first;
    const QImage bitmap(QString::fromStdString(first.string()));
    ASSERT_EQ(bitmap.size(), QSize(1024, 1024));
    EXPECT_EQ(bitmap.pixelColor(512, 512), QColor(Qt::black)) << "the heart rot";
    EXPECT_EQ(bitmap.pixelColor(512, 72), QColor(Qt::white)) << "the freehand stroke went";

    // The pole screen shows the result.
    EXPECT_EQ(context.screenKey(), "pole");
    EXPECT_NE(ui::findByAccessibleName<QAbstractButton>(page(), QStringLiteral("Eff Circ 26")), nullptr);
    screenshot("pole-after-calculator.png");

    // A second result from a second opening has a file of its own.
    dialog = calculatorWithHeartRot("1 or less (DANGER)");
    ASSERT_NE(dialog, nullptr);
    press(dialog, "Commit");
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::openDialog("Circumference Calculator") == nullptr && !context.dialogOpen(); }));
    const fs::path second = stored().fields.at("drawing_path");
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::is_regular_file(second));
    // The earlier bitmap stays on disk even though the record now points to the second one.
    EXPECT_TRUE(fs::is_regular_file(first));
    EXPECT_EQ(stored().fields.at("disposition"), "DANGER");
}

TEST_F(CalculatorFlowTest, AFailedCommitKeepsTheDialogTheRecordAndTheMediaAsTheyWere) {
    struct Case {
        const char* label;
        std::function<void(CalculatorFlowTest&)> arrange;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"Comments would exceed their limit",
         [](CalculatorFlowTest& t) {
             // The heart rot adds " HR 1.5 in SHELL", which is 16 characters, so 250 grow to 266
             // and pass the limit of 255.
             t.context.inspection().notes = std::string(250, 'c');
             t.context.database()->savePole(t.context.inspection());
         },
         "Calculator comments would exceed 255 characters. Shorten Comments before committing. No calculator "
         "changes were applied."},
        // The bitmap is written by then and has to go again.
        {"the record went from the database",
         [](CalculatorFlowTest& t) {
             // The long comment of the previous case would be refused first, so it is cleared to
             // let the commit reach the database. The row is deleted behind the back of the
             // context, which still holds the record and its id.
             t.context.inspection().notes.clear();
             t.raw().run("DELETE FROM inspections WHERE id = " + std::to_string(t.context.inspection().id));
         },
         "Record no longer exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange(*this);
        // Taken after the case is arranged, so that the comparison shows what the commit did and
        // not the arrangement. For the deleted record this is empty.
        const auto before = storedIfAny();
        const Inspection current = context.inspection();
        const std::set<fs::path> media = mediaFiles();

        ui::ContentDialog* dialog = calculatorWithHeartRot("1.5 (REJECT)");
        ASSERT_NE(dialog, nullptr);
        press(dialog, "Commit");

        EXPECT_TRUE(dialog->isOpen());
        // The notice goes in front of the other texts and moves them down by one: "Eff Circ 26"
        // was at index 1 in a fresh summary and is now at 2. value() gives an empty string when
        // the list is too short, so a missing text fails the check instead of ending the program.
        EXPECT_EQ(pageTexts(dialog).value(0), "Unable to save. Existing record retained; see application status.");
        EXPECT_EQ(pageTexts(dialog).value(2), "Eff Circ 26") << "the areas stay";
        EXPECT_EQ(status(), "Calculator not applied: " + c.reason);
        const auto after = storedIfAny();
        // Must stop the test on a mismatch, because before is dereferenced below whenever after
        // has a value.
        ASSERT_EQ(after.has_value(), before.has_value());
        if (after) {
            EXPECT_EQ(after->fields, before->fields);
            EXPECT_EQ(after->notes, before->notes);
        }
        EXPECT_EQ(context.inspection().fields, current.fields);
        EXPECT_EQ(context.inspection().notes, current.notes);
        EXPECT_EQ(mediaFiles(), media);

        press(dialog, "Dismiss");
        ASSERT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
    }
}

TEST_F(CalculatorFlowTest, ACommitThroughALinkedMediaFolderIsRefusedAndWritesNothingThere) {
    const fs::path outside = data.path() / "outside";
    fs::create_directories(outside);
    const fs::path recordFolder = mediaFolder() / std::to_string(context.inspection().id);
    // The link is tried at both levels: first the media folder itself leads outside, then the
    // media folder is real and the record's folder inside it does.
    for (const fs::path& link : {mediaFolder(), recordFolder}) {
        SCOPED_TRACE(link.filename().string());
        // Removes a link itself and not what it points to, so the outside folder survives from one
        // pass to the next.
        fs::remove_all(mediaFolder());
        // Makes the real folders above the link: the data path for the first link, the media
        // folder for the second.
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(outside, link);
        const Inspection before = stored();
        const Inspection current = context.inspection();

        ui::ContentDialog* dialog = calculatorWithHeartRot("1.5 (REJECT)");
        ASSERT_NE(dialog, nullptr);
        press(dialog, "Commit");

        EXPECT_TRUE(dialog->isOpen());
        EXPECT_EQ(status(), "Calculator not applied: " + std::string(kMediaFolderRedirected));
        EXPECT_EQ(test::folderEntries(outside), std::vector<std::string>{}) << "no folder, no bitmap";
        EXPECT_EQ(stored().fields, before.fields);
        EXPECT_EQ(context.inspection().fields, current.fields);
        EXPECT_EQ(inspectionFieldValue(context.inspection(), "drawing_path"), "");

        press(dialog, "Dismiss");
        ASSERT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
    }
}

TEST_F(CalculatorFlowTest, OpensOnlyOnAWholeOriginalFrom14To120AndAReadableTable) {
    struct Case {
        const char* original;
        const char* opens;  // the dialog's title, told apart by its first button
        const char* firstButton;
    };
    // Text that is not a whole number, such as "40.5" or "40 " with its trailing space, leads to a
    // dialog of its own. Whole numbers just outside the range, 13 and 121, open the calculator
    // with a message instead, and 14 and 120 show that both limits are included.
    const std::vector<Case> cases{
        {"40.5", "No Circumference", "RUS 1730B-121"},
        {"40 ", "No Circumference", "Dismiss"},
        {"", "No Circumference", "Dismiss"},
        {"13", "Circumference Calculator", nullptr},
        {"121", "Circumference Calculator", nullptr},
        {"14", "Circumference Calculator", "Add Area"},
        {"120", "Circumference Calculator", "Add Area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.original);
        context.inspection().fields["original"] = c.original;
        // Cleared so that the check at the end of the pass can tell that a dismissed dialog leaves
        // no status behind.
        context.setStatus("");
        startCalculator();
        ui::ContentDialog* dialog = test::waitForDialog(QString::fromUtf8(c.opens));
        ASSERT_NE(dialog, nullptr);
        // A null button marks the cases out of range, where the dialog has just the message to
        // show.
        if (c.firstButton == nullptr) {
            EXPECT_TRUE(
                test::dialogText(c.opens).contains("Enter original circumference from 14 to 120 whole inches."));
            test::answerDialog(QString::fromUtf8(c.opens), QStringLiteral("Dismiss"));
        } else if (std::string(c.opens) == "No Circumference") {
            EXPECT_NE(test::button(dialog, QStringLiteral("Dismiss")), nullptr);
            EXPECT_NE(test::button(dialog, QStringLiteral("RUS 1730B-121")), nullptr);
            test::screenshotOf(dialog, "calculator-no-circumference.png");
            test::answerDialog(QString::fromUtf8(c.opens), QString::fromUtf8(c.firstButton));
        } else {
            EXPECT_NE(test::button(dialog, QString::fromUtf8(c.firstButton)), nullptr);
            test::answerDialog(QString::fromUtf8(c.opens), QStringLiteral("Dismiss"));
        }
        ASSERT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
        if (std::string(c.firstButton == nullptr ? "" : c.firstButton) == "RUS 1730B-121") {
            EXPECT_EQ(status(), "Could not open RUS 1730B-121. Check the file and default PDF viewer.");
        } else {
            EXPECT_EQ(status(), "");
        }
    }
    // Only "40.5" asked for the reference document, which could not be opened.
    EXPECT_EQ(opened, std::vector<fs::path>{assets() / "circumferencevalidator" / "UEP_Bulletin_1730B-121.pdf"});

    context.inspection().fields["original"] = "40";
    // While this is held the context counts as busy, and the click is answered with a status
    // message instead of a dialog. It is released before the next start, which would otherwise be
    // refused for the same reason.
    HeldFlag::Hold busyHold = context.busy().hold();
    startCalculator();
    EXPECT_EQ(status(), "Wait for the current operation to finish.");
    EXPECT_FALSE(context.dialogOpen());
    busyHold.release();

    // The same flow object has already opened with this table above, so the message also shows
    // that the table is read again for each opening.
    fs::remove(assets() / "reference-data" / "decay-v1.csv");
    startCalculator();
    EXPECT_EQ(status(), "Calculator unavailable: Decay reference data unavailable.");
    EXPECT_FALSE(context.dialogOpen());
}

}  // namespace
}  // namespace pole
