/*
 * Runs the App's longer flows, which are the numeric edit, continuing to the notes and completing
 * a record, and checks what they store, report or refuse. Each flow is a coroutine that stops at
 * its dialogs, so a test starts it, keeps the task, waits for the dialog, acts on it and then
 * waits for the task to finish. The tests begin with a stored record that passes every check and
 * spoil one thing at a time. Results are read from the database as well as from memory, because a
 * refused or failed step must leave both as they were.
 */
#include "InspectionScreensSupport.h"

#include "Inspection/ContinueChecks.h"
#include "Records/Database.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace pole {
namespace {

// The three bytes are the UTF-8 form of a long dash, while the title below has a plain hyphen.
// Dialogs are awaited by their titles, so the two must not be made alike.
const QString kWarningTitle = QString::fromUtf8("Inspection warning \xE2\x80\x94 may continue");
const QString kCadastralTitle = QStringLiteral("GPS/Cadastral warning - may continue");

class InspectionFlowTest : public test::InspectionAppFixture {
protected:
    // A launched App whose current record is stored and passes every check.
    App& startWithValidRecord() {
        // Opening the header creates the record, and the App then stays on that screen. This is
        // why the tests of refused completions expect the screen key to be "header" still.
        App& started = launchWithInspector();
        started.showHeader();
        Inspection& record = started.inspection;
        record.header.jobNumber = "J-100";
        record.header.weather = "Clear";
        record.header.mapNumber = "M-7";
        record.poleNumber = "P-100";
        record.inspectionMethods = {"Sound"};
        for (const auto& [key, text] :
             {std::pair{"vintage", "1975"}, std::pair{"species", "SP"}, std::pair{"preservative", "CR"},
              std::pair{"class", "3"}, std::pair{"height", "40"}, std::pair{"original", "40"},
              std::pair{"effective", "38"}, std::pair{"decay_this", "1"}, std::pair{"decay_last", "1"}}) {
            record.fields[key] = text;
        }
        EXPECT_TRUE(started.saveInspection());
        return started;
    }

    std::string storedStatus() const {
        // Asks the database file for the row of the current record, so it shows what was stored
        // even where the status in memory differs. Anything other than Completed is reported as a
        // draft.
        const std::string sql = "SELECT status='Completed' FROM inspections WHERE id=" + std::to_string(app->inspection.id);
        return test::queryNumber(databaseFile(), sql.c_str()) == 1 ? "Completed" : "Draft";
    }

    // Waits for the message dialog, checks its text and dismisses it.
    void dismiss(const QString& title, const std::string& message) {
        ui::ContentDialog* dialog = test::waitForDialog(title);
        ASSERT_NE(dialog, nullptr) << title.toStdString();
        EXPECT_EQ(test::dialogMessage(dialog), message);
        // The dialog may be deleted while it closes. The guarded pointer then turns null, where a
        // plain one would dangle in the wait below.
        QPointer<ui::ContentDialog> closing = dialog;
        dialog->hide();
        // Waits until the dialog is really closed, so that a following search does not find this
        // one again.
        ASSERT_TRUE(test::waitFor([closing] { return closing == nullptr || !closing->isOpen(); }));
    }

    // Runs the keypad of a field edit: presses the keys once it is open.
    void editThroughKeypad(const char* key, const QString& title, std::vector<const char*> keys,
                           QPushButton* value, const std::function<void()>& whileOpen = {}) {
        // The coroutine starts running with this call and comes back when it has to wait for the
        // keypad. The task is kept so that its end can be awaited.
        QCoro::Task<void> edit = app->editNumericField(key, title, value, nullptr);
        ui::ContentDialog* keypad = test::waitForDialog(title);
        ASSERT_NE(keypad, nullptr);
        // Runs while the edit is suspended and no key has been pressed, which lets a test change
        // the App's state underneath it.
        if (whileOpen) whileOpen();
        // The last key has to close the keypad, as Accept and Back do; otherwise the edit never
        // finishes and the wait after the loop does not return.
        for (const char* name : keys) {
            QAbstractButton* pressed = test::button(keypad, QString::fromUtf8(name));
            ASSERT_NE(pressed, nullptr) << name;
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
        QCoro::waitFor(edit);
    }

    // The screening dialog continuing asks for with the record as it stands.
    std::optional<std::pair<std::string, std::string>> expectedScreening() const {
        // Whether this dialog appears depends on the circumference reference data, so the
        // expectation is worked out from that data and not written down. The pair holds title and
        // message; without a value no dialog is due.
        return screeningDialog(app->database->circumferenceReference(app->inspection), app->circumferenceWarning);
    }
};

TEST_F(InspectionFlowTest, NumericEditsStoreTheAcceptedText) {
    App& started = startWithValidRecord();
    // A button outside the screen is enough, because the edit gets the button it has to update as
    // an argument.
    QPushButton value(QStringLiteral("38"));

    editThroughKeypad("effective", QStringLiteral("Eff Circ"), {"Clear", "3", "6", "Accept"}, &value);
    EXPECT_EQ(started.inspection.fields["effective"], "36");
    EXPECT_EQ(started.inspection.fields["effective_basis"], "manual");
    EXPECT_EQ(started.database->loadInspection(started.inspection.id).fields.at("effective"), "36");
    EXPECT_EQ(value.text(), "36");

    // With a calculator input and a calculator basis in the record, the same kind of entry is
    // marked manual-override instead of manual, so the record shows that a calculated value was
    // replaced by hand.
    started.inspection.fields["calculator_input"] = "ZUNO1";
    started.inspection.fields["effective_basis"] = "calculator-deduction";
    editThroughKeypad("effective", QStringLiteral("Eff Circ"), {"Clear", "3", "5", "Accept"}, &value);
    EXPECT_EQ(started.inspection.fields["effective_basis"], "manual-override");

    // Dismissed: nothing changes.
    editThroughKeypad("effective", QStringLiteral("Eff Circ"), {"Clear", "1", "Back"}, &value);
    // The 1 that was keyed in is thrown away, and 35 is left from the edit accepted before.
    EXPECT_EQ(started.inspection.fields["effective"], "35");
    EXPECT_EQ(value.text(), "35");
}

TEST_F(InspectionFlowTest, ANumericEditForARecordNoLongerCurrentIsDropped) {
    App& started = startWithValidRecord();
    const Inspection first = started.inspection;
    // The second record is only created here. It becomes the current one later, while the keypad
    // is already open for the first.
    Inspection second = started.database->createInspection(std::nullopt);
    QPushButton value(QStringLiteral("40"));
    editThroughKeypad("original", QStringLiteral("Original"), {"Clear", "4", "5", "Accept"}, &value,
                      [&] { started.inspection = second; });
    EXPECT_EQ(started.inspection.id, second.id);
    // Neither record may take the 45: the one now current was not the one being edited, and the
    // first keeps its stored 40. The field is read through the function because indexing the map
    // would add an empty entry.
    EXPECT_EQ(inspectionFieldValue(started.inspection, "original"), "");
    EXPECT_EQ(started.database->loadInspection(first.id).fields.at("original"), "40");
    EXPECT_EQ(started.database->loadInspection(second.id).fields.count("original"), 0u);
    EXPECT_EQ(value.text(), "40");
}

TEST_F(InspectionFlowTest, AFailedSaveKeepsTheRecordAsItWas) {
    App& started = startWithValidRecord();
    QPushButton value(QStringLiteral("1975"));
    // Deletes the row behind the App's back. The record in memory still has its id, so the next
    // save finds nothing to update and fails.
    test::executeSql(databaseFile(), ("DELETE FROM inspections WHERE id=" + std::to_string(started.inspection.id)).c_str());
    editThroughKeypad("vintage", QStringLiteral("Vintage"), {"Clear", "1", "9", "8", "0", "Accept"}, &value);
    EXPECT_EQ(status(), "Save failed: Record no longer exists");
    // The accepted 1980 is taken back after the failed save, in the record and on the button, so
    // neither shows a value that was not stored.
    EXPECT_EQ(started.inspection.fields["vintage"], "1975");
    EXPECT_EQ(value.text(), "1975");

    // On the home screen a failed save also says so in a message.
    started.showHome();
    // The call returns false without waiting for its message, so the dialog is still open when the
    // next line looks for it.
    EXPECT_FALSE(started.saveInspection());
    dismiss(QStringLiteral("Save failed"), "Record no longer exists");
}

TEST_F(InspectionFlowTest, ContinueRefusesWhileTheRecordHasErrors) {
    App& started = startWithValidRecord();
    started.inspection.header.jobNumber = "";
    started.inspection.header.mapNumber = "";
    started.inspection.fields["species"] = "";
    // A save writes its own text to the status line, so finding this word again at the end shows
    // that none took place.
    started.setStatus("before");
    QCoro::Task<void> flow = started.continueToNotes();
    // The three errors arrive together in one message, separated by spaces, so the user sees
    // everything that is missing at once.
    dismiss(QStringLiteral("Required fields and validation"),
            "Job Number is required (up to 16 letters, digits, or hyphens). "
            "Enter a map number, a location, or a complete township/range/section group. species is required.\n");
    QCoro::waitFor(flow);
    EXPECT_EQ(status(), "before") << "nothing was saved";
    // The emptied job number is only in memory; the row still has the value from the last save.
    EXPECT_EQ(started.database->loadInspection(started.inspection.id).header.jobNumber, "J-100");
}

TEST_F(InspectionFlowTest, WarningsAreShownOncePerSignature) {
    App& started = startWithValidRecord();
    started.inspection.fields["effective"] = "30";  // neither 40 - 1 - 1 nor above half of 40
    // Worked out once, with the effective value at 30, and expected unchanged in all the runs
    // below.
    const auto screening = expectedScreening();
    const auto run = [&](bool warned) {
        QCoro::Task<void> flow = started.continueToNotes();
        if (warned) {
            dismiss(kWarningTitle,
                    "Effective circumference differs from original minus this-cycle and last-cycle decay.\n");
        }
        // This dialog comes after the warning, and it is expected in the quiet runs too:
        // acknowledging the warning does not silence it.
        if (screening) dismiss(QString::fromStdString(screening->first), screening->second);
        QCoro::waitFor(flow);
        EXPECT_EQ(status(), "Saved locally. Expected effective circumference: 38 inches.");
    };
    // The value 30 warns once and is then let through. Changing it to 31 makes a new signature,
    // and so does changing the percentage setting, although the message reads the same each time.
    run(true);
    run(false);
    started.inspection.fields["effective"] = "31";
    run(true);
    started.settings.EffectiveCircumferenceWarningPercent = 40;
    run(true);
    run(false);
    EXPECT_EQ(started.database->loadInspection(started.inspection.id).fields.at("effective"), "31");
}

TEST_F(InspectionFlowTest, AFlowEndsWhenItsRecordIsNoLongerCurrentAfterADialog) {
    App& started = startWithValidRecord();
    const Inspection first = started.inspection;
    // Gives each flow a dialog to stop at: completing asks about the location because the record
    // has no coordinates, and continuing warns because 30 is not the expected 38.
    started.settings.CheckGpsCadastral = true;
    started.inspection.header.mapNumber = "";
    started.inspection.header.township = 12;
    started.inspection.header.townshipDirection = "N";
    started.inspection.header.rangeNumber = 5;
    started.inspection.header.rangeDirection = "W";
    started.inspection.header.section = 7;
    started.inspection.fields["effective"] = "30";
    ASSERT_TRUE(started.saveInspection());
    const Inspection second = started.database->createInspection(std::nullopt);

    struct Case {
        const char* flow;
        QString title;
    };
    for (const Case& c : {Case{"continue", kWarningTitle}, Case{"complete", kCadastralTitle}}) {
        SCOPED_TRACE(c.flow);
        // Loads the first record again, because the round before left the second one as the
        // current record.
        started.inspection = started.database->loadInspection(first.id);
        started.setStatus("before");
        QCoro::Task<void> flow =
            std::string(c.flow) == "continue" ? started.continueToNotes() : started.completeInspection();
        ui::ContentDialog* dialog = test::waitForDialog(c.title);
        ASSERT_NE(dialog, nullptr);
        // The switch has to happen before the dialog is hidden, so that the flow finds another
        // record when it resumes.
        started.inspection = second;  // another record became current meanwhile
        dialog->hide();
        // A flow that went on to a further dialog would be waiting there and would not become
        // ready in time.
        ASSERT_TRUE(test::waitFor([&] { return flow.isReady(); }, 3000)) << "no further dialog";
        EXPECT_EQ(status(), "before") << "nothing saved, nothing completed";
        EXPECT_EQ(inspectionFieldValue(started.inspection, "warning_ack"), "");
        EXPECT_EQ(started.database->loadInspection(first.id).status, kStatusDraft);
        EXPECT_EQ(started.database->loadInspection(second.id).status, kStatusDraft);
    }
}

TEST_F(InspectionFlowTest, CompletionRefusals) {
    App& started = startWithValidRecord();
    // This refusal needs no dialog: the flow ends at once with a status text, so it can be awaited
    // directly.
    started.busy = true;
    QCoro::waitFor(started.completeInspection());
    EXPECT_EQ(status(), "Wait for GPS or camera operation to finish.");
    started.busy = false;

    started.inspection.fields["vintage"] = "1850";
    QCoro::Task<void> flow = started.completeInspection();
    dismiss(QStringLiteral("Cannot complete inspection"),
            "Vintage must be a four-digit year from 1880 through the current year.\n");
    QCoro::waitFor(flow);
    EXPECT_EQ(storedStatus(), "Draft");
    EXPECT_EQ(started.screenKey, "header");

    // The database refuses the completion: its text on the status line, the
    // record still a Draft.
    started.inspection.fields["vintage"] = "1975";
    // The trigger stops only updates that set the status to Completed, so ordinary saves still
    // work and the failure hits the completion itself. Its text becomes the database error that is
    // looked for on the status line.
    test::executeSql(databaseFile(), "CREATE TRIGGER refuse BEFORE UPDATE OF status ON inspections "
                                     "WHEN NEW.status='Completed' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    QCoro::waitFor(started.completeInspection());
    EXPECT_NE(status().find("disk I/O error"), std::string::npos) << status();
    // The status in memory must not run ahead of the row, or the App would treat the record as
    // completed while the database holds a draft.
    EXPECT_EQ(started.inspection.status, kStatusDraft);
    EXPECT_EQ(storedStatus(), "Draft");
    EXPECT_EQ(started.screenKey, "header");
}

TEST_F(InspectionFlowTest, CompletionSavesTheDrawingFirst) {
    App& started = startWithValidRecord();
    const std::filesystem::path folder = data.path() / "media" / std::to_string(started.inspection.id);

    // A file where the record's media folder belongs: the drawing cannot be written.
    std::filesystem::create_directories(folder.parent_path());
    test::writeFile(folder, "not a folder");
    QCoro::waitFor(started.completeInspection());
    EXPECT_TRUE(status().starts_with("Drawing save failed: ")) << status();
    EXPECT_EQ(started.screenKey, "header") << "the screen stays";
    EXPECT_EQ(started.inspection.status, kStatusDraft);
    EXPECT_EQ(storedStatus(), "Draft");

    // With the obstacle gone the same record can be completed, which shows that the failed attempt
    // left it usable. That attempt used up no name either, so the bitmap is drawing-a.bmp.
    std::filesystem::remove(folder);
    QCoro::waitFor(started.completeInspection());
    EXPECT_EQ(storedStatus(), "Completed");
    EXPECT_EQ(started.screenKey, "home");
    EXPECT_EQ(status(), "Inspection saved.");
    const Inspection stored = started.database->loadInspection(started.inspection.id);
    // Compared as paths and not as text, so a different separator in the stored string makes no
    // difference.
    EXPECT_EQ(std::filesystem::path(inspectionFieldValue(stored, "drawing_path")), folder / "drawing-a.bmp");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "drawing-a.bmp"));
    EXPECT_EQ(started.drawing, nullptr);
}

TEST_F(InspectionFlowTest, TheCadastralWarningIsShownOncePerSituation) {
    App& started = startWithValidRecord();
    started.settings.CheckGpsCadastral = true;
    Header& header = started.inspection.header;
    header.township = 12;
    header.townshipDirection = "N";
    header.rangeNumber = 5;
    header.rangeDirection = "W";
    header.section = 7;
    // Every call completes the same record, so it is first put back to a draft and saved. Without
    // a warning given, no dialog is dismissed, and one that opened anyway would keep the flow from
    // finishing.
    const auto complete = [&](std::optional<std::string> warning) {
        started.inspection.status = kStatusDraft;
        ASSERT_TRUE(started.saveInspection());
        QCoro::Task<void> flow = started.completeInspection();
        if (warning) dismiss(kCadastralTitle, *warning);
        QCoro::waitFor(flow);
        EXPECT_EQ(storedStatus(), "Completed");
        EXPECT_EQ(started.screenKey, "home");
    };
    complete("No coordinates are recorded. The cadastral location cannot be checked.");
    // Nothing has changed since the warning before, so it is not shown a second time.
    complete(std::nullopt);

    GpsReading fix;
    fix.latitude = 45.0;
    fix.longitude = -93.0;
    fix.utcTime = "2024-05-01T12:00:00Z";
    fix.positionSource = 1;
    started.inspection.gps = fix;
    complete("No verified geometry covers the entered township/range/section/side.");
    complete(std::nullopt);
    // A shift of a thousandth of a degree already counts as a new situation, and the same message
    // appears again.
    started.inspection.gps->longitude = -93.001;
    complete("No verified geometry covers the entered township/range/section/side.");

    // Without the setting there is nothing to check.
    started.settings.CheckGpsCadastral = false;
    // The position is changed once more because an unchanged one would stay quiet anyway; this way
    // the silence comes from the setting.
    started.inspection.gps->longitude = -93.002;
    complete(std::nullopt);
}

}  // namespace
}  // namespace pole
