/*
 * Drives the coroutine flows of the pole and documentation screens and answers their dialogs as a
 * user would. A test starts a flow and keeps its task, waits for the dialog the flow is suspended
 * on, answers it, and only then waits for the task to finish. Waiting for the task first would
 * block on a dialog nobody answers. Both screens work on the current record in the shared context,
 * so the tests compare that record in memory with the stored row, the status line and the visited
 * screens.
 */
#include "Screens/DocumentationScreen.h"
#include "Screens/PoleScreen.h"

#include "Documentation/DrawingModel.h"
#include "Inspection/ContinueChecks.h"
#include "Records/Database.h"
#include "support/ScreenFixture.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace pole {
namespace {

// The three escaped bytes are the UTF-8 form of a long dash, so this title must be decoded with
// fromUtf8. The cadastral title below uses a plain hyphen, and the two are not interchangeable
// when a dialog is looked up by title.
const QString kWarningTitle = QString::fromUtf8("Inspection warning \xE2\x80\x94 may continue");
const QString kCadastralTitle = QStringLiteral("GPS/Cadastral warning - may continue");

// The flows of the pole and documentation screens on a device whose settings
// name an inspector.
class InspectionFlowTest : public ::testing::Test, public test::ScreenFixture {
protected:
    InspectionFlowTest() : ScreenFixture("Dana Reyes") {}

    // Asks the table directly, so the answer does not depend on the record in memory. The
    // comparison is made in SQL and yields 1 for Completed; another stored status is reported as
    // Draft.
    std::string storedStatus() const {
        const std::string sql =
            "SELECT status='Completed' FROM inspections WHERE id=" + std::to_string(context.inspection().id);
        return raw().number(sql) == 1 ? "Completed" : "Draft";
    }

    // Waits for the message dialog, checks its text and dismisses it.
    void dismiss(const QString& title, const std::string& message) {
        ui::ContentDialog* dialog = test::waitForDialog(title);
        // A failed ASSERT leaves only this helper. The calling test carries on, so the title is
        // printed to show which dialog was missing.
        ASSERT_NE(dialog, nullptr) << title.toStdString();
        EXPECT_EQ(test::dialogMessage(dialog), message);
        // The dialog may be deleted once it is hidden. QPointer turns null in that case, so the
        // wait below accepts either a closed or a destroyed dialog without touching a dangling
        // pointer.
        QPointer<ui::ContentDialog> closing = dialog;
        dialog->hide();
        ASSERT_TRUE(test::waitUntil([closing] { return closing == nullptr || !closing->isOpen(); }));
    }

    // Runs the keypad of a field edit: presses the keys once it is open.
    void editThroughKeypad(const char* key, const QString& title, std::vector<const char*> keys, QPushButton* value,
                           const std::function<void()>& whileOpen = {}) {
        // The task runs up to its first suspension as soon as it is called, which is what brings
        // up the keypad. It stays in a local so that its end can be awaited after the last key.
        QCoro::Task<void> edit = pole.editNumericField(key, title, value, nullptr);
        ui::ContentDialog* keypad = test::waitForDialog(title);
        ASSERT_NE(keypad, nullptr);
        // Runs before the first key, so a change made here is already in force when Accept resumes
        // the edit.
        if (whileOpen) whileOpen();
        for (const char* name : keys) {
            QAbstractButton* pressed = test::button(keypad, QString::fromUtf8(name));
            ASSERT_NE(pressed, nullptr) << name;
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
        QCoro::waitFor(edit);
    }

    // The screening dialog continuing asks for with the record as it stands
    // (a missing table is told once).
    std::optional<std::pair<std::string, std::string>> expectedScreening() const {
        // Callers must take this before they start the flow: telling about a missing table changes
        // the answer, and afterwards this would return nothing for a dialog that was in fact
        // shown.
        const ReferenceCheck screening = context.database()->circumferenceReference(context.inspection());
        if (screening.status == 0 && !context.database()->hasCircumferenceReference() &&
            pole.circumferenceTableMissingTold) {
            return std::nullopt;
        }
        return screeningDialog(screening, pole.circumferenceWarning);
    }

    // Both screens refer to the context of the fixture base, which is constructed before these
    // members. Each test gets new screens, so what the pole screen has already told starts afresh.
    screens::PoleScreen pole{context};
    screens::DocumentationScreen documentation{context};
};

TEST_F(InspectionFlowTest, NumericEditsStoreTheAcceptedText) {
    makePassingCurrentRecord();
    QPushButton value(QStringLiteral("38"));

    // Clear comes first so that the result is exactly 36, whatever text the keypad opened with.
    editThroughKeypad("effective", QStringLiteral("Eff Circ"), {"Clear", "3", "6", "Accept"}, &value);
    EXPECT_EQ(context.inspection().fields["effective"], "36");
    EXPECT_EQ(context.inspection().fields["effective_basis"], "manual");
    // Loading the record again shows that Accept also saves, not just that it changes the copy in
    // memory.
    EXPECT_EQ(context.database()->loadInspection(context.inspection().id).fields.at("effective"), "36");
    EXPECT_EQ(value.text(), "36");

    // With a calculator deduction behind the value, typing over it is recorded as manual-override
    // instead of plain manual, so the origin of the replaced figure stays visible.
    context.inspection().fields["calculator_input"] = "ZUNO1";
    context.inspection().fields["effective_basis"] = "calculator-deduction";
    editThroughKeypad("effective", QStringLiteral("Eff Circ"), {"Clear", "3", "5", "Accept"}, &value);
    EXPECT_EQ(context.inspection().fields["effective_basis"], "manual-override");

    // Dismissed: nothing changes.
    editThroughKeypad("effective", QStringLiteral("Eff Circ"), {"Clear", "1", "Back"}, &value);
    EXPECT_EQ(context.inspection().fields["effective"], "35");
    EXPECT_EQ(value.text(), "35");
}

TEST_F(InspectionFlowTest, ANumericEditForARecordNoLongerCurrentIsDropped) {
    makePassingCurrentRecord();
    // A copy, because the object behind context.inspection() is overwritten while the keypad is
    // open.
    const Inspection first = context.inspection();
    Inspection second = context.database()->createInspection(std::nullopt);
    QPushButton value(QStringLiteral("40"));
    // The second record becomes current before 45 is accepted. The value must then reach neither
    // record: the first keeps 40, the second gets no entry at all, and the button keeps its text.
    editThroughKeypad("original", QStringLiteral("Original"), {"Clear", "4", "5", "Accept"}, &value,
                      [&] { context.inspection() = second; });
    EXPECT_EQ(context.inspection().id, second.id);
    // Read through the helper because indexing the map would insert an empty entry into the record
    // under test.
    EXPECT_EQ(inspectionFieldValue(context.inspection(), "original"), "");
    EXPECT_EQ(context.database()->loadInspection(first.id).fields.at("original"), "40");
    EXPECT_EQ(context.database()->loadInspection(second.id).fields.count("original"), 0u);
    EXPECT_EQ(value.text(), "40");
}

TEST_F(InspectionFlowTest, AFailedSaveKeepsTheRecordAsItWas) {
    makePassingCurrentRecord();
    QPushButton value(QStringLiteral("1975"));
    // Removes the row behind the screen's back, so the save has nothing to update and fails after
    // the keypad was accepted. The old 1975 must then remain both in the record and on the button.
    raw().run("DELETE FROM inspections WHERE id=" + std::to_string(context.inspection().id));
    editThroughKeypad("vintage", QStringLiteral("Vintage"), {"Clear", "1", "9", "8", "0", "Accept"}, &value);
    EXPECT_EQ(status(), "Save failed: Record no longer exists");
    EXPECT_EQ(context.inspection().fields["vintage"], "1975");
    EXPECT_EQ(value.text(), "1975");

    // On the home screen a failed save also says so in a message.
    context.setScreen("home", "HOME");
    // The call returns its result while the message is still open, so the dialog is dismissed
    // afterwards.
    EXPECT_FALSE(context.saveInspection());
    dismiss(QStringLiteral("Save failed"), "Record no longer exists");
}

TEST_F(InspectionFlowTest, ContinueRefusesWhileTheRecordHasErrors) {
    makePassingCurrentRecord();
    // These values are blanked in memory only. The stored row still has job number J-1, which is
    // how the last check can tell that the refused flow saved nothing.
    context.inspection().header.jobNumber = "";
    context.inspection().header.mapNumber = "";
    context.inspection().fields["species"] = "";
    // A marker text: a successful continue would replace it with its own status.
    context.setStatus("before");
    QCoro::Task<void> flow = pole.continueToNotes();
    // The three errors arrive in a single dialog, so one dismissal ends the flow.
    dismiss(QStringLiteral("Required fields and validation"),
            "Job Number is required (up to 16 letters, digits, or hyphens). "
            "Enter a map number, a location, or a complete township/range/section group. species is required.\n");
    QCoro::waitFor(flow);
    EXPECT_EQ(status(), "before") << "nothing was saved";
    EXPECT_EQ(context.database()->loadInspection(context.inspection().id).header.jobNumber, "J-1");
}

TEST_F(InspectionFlowTest, WarningsAreShownOncePerSignature) {
    makePassingCurrentRecord();
    context.inspection().fields["effective"] = "30";  // neither 40 - 1 - 1 nor above half of 40
    // One pass through the flow. The warning, if expected, comes before the screening dialog, and
    // both must be answered in that order. The expected figure is 40 - 1 - 1 = 38 throughout,
    // since only the effective value changes.
    const auto run = [&](bool warned) {
        const auto screening = expectedScreening();
        QCoro::Task<void> flow = pole.continueToNotes();
        if (warned) {
            dismiss(kWarningTitle,
                    "Effective circumference differs from original minus this-cycle and last-cycle decay.\n");
        }
        if (screening) dismiss(QString::fromStdString(screening->first), screening->second);
        QCoro::waitFor(flow);
        EXPECT_EQ(status(), "Saved locally. Expected effective circumference: 38 inches.");
    };
    run(true);
    run(false);
    // The warning text is the same for 31 as for 30, but the acknowledgement was given for the old
    // value, so it is asked again.
    context.inspection().fields["effective"] = "31";
    run(true);
    // Here the record is unchanged. The percentage setting is part of what was acknowledged too,
    // so changing it brings the warning back once.
    context.settings().EffectiveCircumferenceWarningPercent = 40;
    run(true);
    run(false);
    EXPECT_EQ(context.database()->loadInspection(context.inspection().id).fields.at("effective"), "31");
}

TEST_F(InspectionFlowTest, AMissingCircumferenceTableIsToldOncePerStartAndARecordWithoutARowEveryTime) {
    pole.circumferenceWarning = "Cannot open circumference reference CSV.";
    const std::string unavailable =
        "Circumference check unavailable for species SP, class 3, height 40 ft. No matching published reference is "
        "installed; no range was inferred. You may continue. Reference loading: Cannot open circumference "
        "reference CSV.";
    const auto continueWith = [&](bool told) {
        QCoro::Task<void> flow = pole.continueToNotes();
        if (told) dismiss(QStringLiteral("Circumference check unavailable"), unavailable);
        // Polls with a limit instead of waiting for the task, so an unexpected dialog fails the
        // check rather than hanging the test.
        ASSERT_TRUE(test::waitUntil([&flow] { return flow.isReady(); })) << "no dialog stays open";
        EXPECT_EQ(lastVisit(), "documentation");
        // Emptied so that the next round cannot pass on the visit made by this one.
        visited.clear();
    };

    // No table on the device: the first record to continue says so, no later one.
    makePassingCurrentRecord();
    continueWith(true);
    continueWith(false);
    // A new record stays silent as well, because the memory of having told is kept on the pole
    // screen and not in the record.
    makePassingCurrentRecord();
    continueWith(false);
    EXPECT_EQ(test::countEntries(test::logEntries(data.path()), "Circumference check unavailable on this device"), 1);

    // With a table, a record that has no row in it gets its answer at every continue.
    context.database()->importCircumferenceReferences(
        {"usda-local-v1-1", kCircumferenceProvenance, {{"DF", "2", "bulletin.pdf", 40, 3000, 2400, 600, 3, 10}}});
    for (int round = 0; round < 2; ++round) continueWith(true);
    EXPECT_EQ(test::countEntries(test::logEntries(data.path()), "Circumference check unavailable on this device"), 1);
}

TEST_F(InspectionFlowTest, AFlowEndsWhenItsRecordIsNoLongerCurrentAfterADialog) {
    makePassingCurrentRecord();
    const Inspection first = context.inspection();
    // Prepares one record that triggers a dialog in both flows: 30 against an expected 38 for
    // continuing, and a land section without coordinates for completing. It is saved so that each
    // case can reload it unchanged.
    context.settings().CheckGpsCadastral = true;
    context.inspection().header.mapNumber = "";
    context.inspection().header.township = 12;
    context.inspection().header.townshipDirection = "N";
    context.inspection().header.rangeNumber = 5;
    context.inspection().header.rangeDirection = "W";
    context.inspection().header.section = 7;
    context.inspection().fields["effective"] = "30";
    ASSERT_TRUE(context.saveInspection());
    const Inspection second = context.database()->createInspection(std::nullopt);

    struct Case {
        const char* flow;
        QString title;
    };
    for (const Case& c : {Case{"continue", kWarningTitle}, Case{"complete", kCadastralTitle}}) {
        SCOPED_TRACE(c.flow);
        // The previous case left the second record current, so the first is loaded again.
        context.inspection() = context.database()->loadInspection(first.id);
        context.setStatus("before");
        QCoro::Task<void> flow =
            std::string(c.flow) == "continue" ? pole.continueToNotes() : documentation.completeInspection();
        ui::ContentDialog* dialog = test::waitForDialog(c.title);
        ASSERT_NE(dialog, nullptr);
        // Must happen before the dialog is hidden, since hiding resumes the flow, which then has
        // to notice that its record was replaced.
        context.inspection() = second;  // another record became current meanwhile
        dialog->hide();
        ASSERT_TRUE(test::waitUntil([&] { return flow.isReady(); })) << "no further dialog";
        EXPECT_EQ(status(), "before") << "nothing saved, nothing completed";
        // The acknowledgement belongs to the first record and must not be written into the one
        // that took its place.
        EXPECT_EQ(inspectionFieldValue(context.inspection(), "warning_ack"), "");
        EXPECT_EQ(context.database()->loadInspection(first.id).status, kStatusDraft);
        EXPECT_EQ(context.database()->loadInspection(second.id).status, kStatusDraft);
    }
}

TEST_F(InspectionFlowTest, CompletionRefusals) {
    makePassingCurrentRecord();
    // While the hold lasts, completion is refused on the status line without a dialog, so the task
    // can be awaited directly. It is released before the next refusal is tried.
    HeldFlag::Hold busyHold = context.busy().hold();
    QCoro::waitFor(documentation.completeInspection());
    EXPECT_EQ(status(), "Wait for GPS or camera operation to finish.");
    busyHold.release();

    context.inspection().fields["vintage"] = "1850";
    QCoro::Task<void> flow = documentation.completeInspection();
    dismiss(QStringLiteral("Cannot complete inspection"),
            "Vintage must be a four-digit year from 1880 through the current year.\n");
    QCoro::waitFor(flow);
    EXPECT_EQ(storedStatus(), "Draft");
    EXPECT_TRUE(visited.empty());

    // The database refuses the completion: its text on the status line, the
    // record still a Draft.
    context.inspection().fields["vintage"] = "1975";
    // The trigger fires only when the status is set to Completed, so saving a draft still works
    // and just the completion fails. ABORT undoes the statement and hands its text on as the
    // database error.
    raw().run(
        "CREATE TRIGGER refuse BEFORE UPDATE OF status ON inspections "
        "WHEN NEW.status='Completed' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    QCoro::waitFor(documentation.completeInspection());
    EXPECT_NE(status().find("disk I/O error"), std::string::npos) << status();
    // The status in memory has to be Draft again too, or the screen would show a completion that
    // was never stored.
    EXPECT_EQ(context.inspection().status, kStatusDraft);
    EXPECT_EQ(storedStatus(), "Draft");
    EXPECT_TRUE(visited.empty());
}

TEST_F(InspectionFlowTest, CompletionSavesTheDrawingFirst) {
    makePassingCurrentRecord();
    const std::filesystem::path folder = data.path() / "media" / std::to_string(context.inspection().id);

    // A file where the record's media folder belongs: the drawing cannot be written.
    std::filesystem::create_directories(folder.parent_path());
    // A plain file occupies the path where a directory is needed. Since the drawing is saved
    // before the status changes, its failure leaves the record a Draft.
    test::writeFile(folder, "not a folder");
    QCoro::waitFor(documentation.completeInspection());
    // Only the prefix is compared, as the rest describes the underlying file error.
    EXPECT_TRUE(status().starts_with("Drawing save failed: ")) << status();
    EXPECT_TRUE(visited.empty()) << "the screen stays";
    EXPECT_EQ(context.inspection().status, kStatusDraft);
    EXPECT_EQ(storedStatus(), "Draft");

    // With the obstacle gone, the same call on the same record succeeds, so the failed attempt
    // left nothing that prevents a retry.
    std::filesystem::remove(folder);
    QCoro::waitFor(documentation.completeInspection());
    EXPECT_EQ(storedStatus(), "Completed");
    EXPECT_EQ(lastVisit(), "home");
    EXPECT_EQ(status(), "Inspection saved.");
    const Inspection stored = context.database()->loadInspection(context.inspection().id);
    EXPECT_EQ(std::filesystem::path(inspectionFieldValue(stored, "drawing_path")), folder / "drawing-a.bmp");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "drawing-a.bmp"));
    EXPECT_EQ(context.drawing(), nullptr);
}

TEST_F(InspectionFlowTest, TheCadastralWarningIsShownOncePerSituation) {
    makePassingCurrentRecord();
    context.settings().CheckGpsCadastral = true;
    Header& header = context.inspection().header;
    header.township = 12;
    header.townshipDirection = "N";
    header.rangeNumber = 5;
    header.rangeDirection = "W";
    header.section = 7;
    // Puts the record back to Draft and saves it first, because the preceding call completed it.
    // What was acknowledged stays with the record, so passing no warning checks that the flow ends
    // without a dialog.
    const auto complete = [&](std::optional<std::string> warning) {
        context.inspection().status = kStatusDraft;
        ASSERT_TRUE(context.saveInspection());
        QCoro::Task<void> flow = documentation.completeInspection();
        if (warning) dismiss(kCadastralTitle, *warning);
        QCoro::waitFor(flow);
        EXPECT_EQ(storedStatus(), "Completed");
        EXPECT_EQ(lastVisit(), "home");
    };
    complete("No coordinates are recorded. The cadastral location cannot be checked.");
    complete(std::nullopt);

    GpsReading fix;
    fix.latitude = 45.0;
    fix.longitude = -93.0;
    fix.utcTime = "2024-05-01T12:00:00Z";
    fix.positionSource = 1;
    // A position replaces the missing one, which is a new situation with a different text.
    context.inspection().gps = fix;
    complete("No verified geometry covers the entered township/range/section/side.");
    complete(std::nullopt);
    // A shift of 0.001 degrees gives the same text again, yet it counts as a new situation and is
    // asked once more.
    context.inspection().gps->longitude = -93.001;
    complete("No verified geometry covers the entered township/range/section/side.");

    // Without the setting there is nothing to check.
    context.settings().CheckGpsCadastral = false;
    // The position moves again, which would bring the warning back if the setting were still on.
    // The silence is therefore due to the setting and not to an earlier acknowledgement.
    context.inspection().gps->longitude = -93.002;
    complete(std::nullopt);
}

TEST_F(InspectionFlowTest, AFailureAfterContinuingHasSavedIsReportedAndLogged) {
    makePassingCurrentRecord();
    context.inspection().notes = "checked twice";
    // The next screen cannot be built: the record is stored before that.
    context.navigation().documentation = [] { throw std::runtime_error("Cannot locate application assets."); };
    pole.show();
    QAbstractButton* next = test::button(page(), "Continue to Notes");
    ASSERT_NE(next, nullptr);
    const auto screening = expectedScreening();
    // Goes through the button instead of calling the flow, because the test has no task to await
    // here and the failure must reach the user by itself.
    next->click();
    if (screening) dismiss(QString::fromStdString(screening->first), screening->second);

    ui::ContentDialog* report = test::waitForDialog("Continue to Notes");
    ASSERT_NE(report, nullptr) << "the failure is shown, not lost in the flow";
    EXPECT_EQ(test::dialogMessage(report), "Cannot locate application assets.");
    EXPECT_EQ(test::countEntries(test::logEntries(data.path()),
                                 "Continue to Notes failed: Cannot locate application assets."),
              1);
    EXPECT_EQ(context.database()->loadInspection(context.inspection().id).notes, "checked twice");
    test::answerDialog("Continue to Notes", "Dismiss");
}

}  // namespace
}  // namespace pole
