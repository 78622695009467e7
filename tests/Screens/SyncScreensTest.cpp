/*
 * Drives the sync sign-in dialog, the settings and file screens and the upload run the way a user
 * does, against a loopback server whose replies a test can script. A test typically scripts the
 * server, stores a sign-in, starts the run through the context and answers the dialogs by title
 * and button name. It then waits until the run's flags have dropped, because the run goes on after
 * startSync() has returned. What counts afterwards is the evidence left behind: the operations the
 * server saw, the inspection rows, the backup file, the sign-in file and the screen last visited.
 * Two parameterised suites put failing sign-ins and failing runs through the same steps.
 */
#include "Configuration/DeviceSettings.h"
#include "Core/Hash.h"
#include "Screens/AuthenticationDialog.h"
#include "Screens/FileScreen.h"
#include "Screens/SettingsScreen.h"
#include "Screens/SyncFlow.h"
#include "Screens/SyncState.h"
#include "Sync/SyncCredentials.h"
#include "Ui/GraphicButton.h"
#include "support/ScreenFixture.h"
#include "support/VeskTestServer.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;
using Ops = std::vector<std::string>;
using Fields = std::map<std::string, std::string>;

// The two escapes are en dashes, so the text is not plain ASCII; the sign-in test passes it
// through QString::fromUtf8 before comparing.
const char* const kWrongForm = "Enter 4\u201312 uppercase letters for USERNAME and 4\u201312 digits for PIN.";
// Starts with a newline because it is appended straight to the reason of a failed run. Being a
// std::string, it can be added to the const char* message of a case with a plain +.
const std::string kBackupSentence = "\nAny backup created for this upload is retained in the sync-backup folder.";

// The sign-in dialog and the sync run on a data folder whose sync.ini names a
// loopback VESK test server, with the Completed records 3 and 7 and the
// current Draft 12; the server accepts DANA with the PIN 4321.
class SyncScreensTest : public ::testing::Test, public test::ScreenFixture, public test::VeskTestServer {
protected:
    // Both base fixtures are complete when this body runs, so the data folder and the database are
    // there to be filled. "Someone Else" is the inspector before any sign-in; a successful one
    // replaces it, a failed one must leave it.
    SyncScreensTest() : test::ScreenFixture("Someone Else") {
        writeSyncIniIn(data.path());
        seedRecords();
    }

    fs::path authFile() const { return data.path() / "sync-auth.dat"; }
    // Writes the sign-in file directly, with no dialog and no request, so a test can begin signed
    // in and still expect an empty list of operations. The path of sync.ini goes along because the
    // stored sign-in counts only together with the content of that file.
    void storeSignIn() const {
        sync::saveSyncCredentials(authFile(), data.path() / "sync.ini", sync::SyncCredentials{"DANA", "4321"});
    }
    // Counts the rows whatever their status: 3 after the seeding, 0 after a verified upload.
    long long records() const { return raw().number("SELECT count(*) FROM inspections"); }

    // Starts the run as an operation of the context and returns while it may still be under way.
    // Callers therefore wait for a dialog or for runEnded() before they look at results.
    void startSync() {
        context.start(QStringLiteral("Sync data"), [this] { return screens::syncData(context, sync); });
    }
    // All three flags have to be down at once, as sync.running still holds while the run's last
    // dialog is up. Tests assert the result, since rows or files read earlier could show a run
    // halfway through.
    bool runEnded() {
        return test::waitUntil([&] { return !sync.running && !context.busy() && !context.dialogOpen(); });
    }

    // Types into the open sign-in dialog and accepts it.
    void signInAs(const char* user, const char* pin) {
        // ASSERT_NE returns from this helper alone: without the dialog nothing is typed, and the
        // calling test carries on to its own next check.
        ui::ContentDialog* dialog = test::waitForDialog("AUTHENTICATION");
        ASSERT_NE(dialog, nullptr);
        test::type(dialog, "USERNAME", user);
        test::type(dialog, "PIN", pin);
        test::answerDialog("AUTHENTICATION", "Accept authentication");
    }

    // The ".veskbackup" files in sync-backup.
    std::vector<fs::path> backups() const {
        std::vector<fs::path> found;
        // With an error_code, a folder that cannot be opened yields an end iterator instead of an
        // exception. A test can therefore ask for backups before a run has created the folder, and
        // gets an empty list.
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(data.path() / "sync-backup", none)) {
            if (entry.path().extension() == ".veskbackup") found.push_back(entry.path());
        }
        return found;
    }

    // The fields of the last request of the operation.
    Fields lastFields(const std::string& op) const {
        // Later requests overwrite earlier ones, so the last match wins. Requests without fields
        // are passed over, and an operation that was not sent gives an empty map, on which at()
        // throws.
        Fields fields;
        for (const auto& request : server.requests()) {
            if (request.op == op && request.fields) fields = *request.fields;
        }
        return fields;
    }

    // The one backup, which is what the server received.
    void expectBackupUploaded() const {
        // Compares digests, because the request record offers the SHA-256 of the body. Without a
        // prepare request the received digest stays empty and cannot equal the 64 hex digits of a
        // real one. The size check is fatal so that front() has an element to return.
        const std::vector<fs::path> kept = backups();
        ASSERT_EQ(kept.size(), 1u);
        std::string received;
        for (const auto& request : server.requests()) {
            if (request.op == "prepare") received = request.bodySha256;
        }
        EXPECT_EQ(sha256Hex(test::readFile(kept.front())), received);
    }

    // Reads the text and leaves the dialog open, so the test still has to answer it. If the dialog
    // does not come up, the null string makes the comparison fail instead of the test crashing.
    QString messageOf(const char* title) {
        ui::ContentDialog* dialog = test::waitForDialog(title);
        return dialog != nullptr ? QString::fromStdString(test::dialogMessage(dialog)) : QString();
    }
};

TEST_F(SyncScreensTest, SigningInFromTheSettingsScreenStoresTheSignInAndTakesTheServersInspector) {
    screens::SettingsScreen screen{context, sync};
    screen.show();
    click("Authentication");
    ui::ContentDialog* dialog = test::waitForDialog("AUTHENTICATION");
    ASSERT_NE(dialog, nullptr);
    auto* user = ui::findByAccessibleName<QLineEdit>(dialog, "USERNAME");
    auto* pin = ui::findByAccessibleName<QLineEdit>(dialog, "PIN");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(user->text(), "");
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    // Twelve is the upper end of both ranges in kWrongForm. The lower end cannot be enforced while
    // typing, so it is checked on accepting, as the ThreeLetters case shows.
    EXPECT_EQ(user->maxLength(), 12);
    EXPECT_EQ(pin->maxLength(), 12);
    test::type(dialog, "USERNAME", "DANA");
    test::type(dialog, "PIN", "4321");
    test::screenshotOf(dialog, "sync-authentication.png");
    test::answerDialog("AUTHENTICATION", "Accept authentication");

    // The wait includes the busy flag so that the settings, the file and the log are read after
    // the operation has let go of them.
    ASSERT_TRUE(test::waitUntil([&] { return screens::hasSyncCredentials(context, sync) && !context.busy(); }));
    EXPECT_EQ(operations(), Ops{"authenticate"});
    EXPECT_EQ(lastFields("authenticate"), (Fields{{"pin", "4321"}, {"username", "DANA"}}));
    // The server's name for the user replaces the one typed in the settings.
    EXPECT_EQ(context.settings().Inspector, "Dana Reyes");
    // Loaded again from disk, which shows that the new inspector was saved and not just changed in
    // memory.
    EXPECT_EQ(loadSettings(settingsFile(), nullptr).Inspector, "Dana Reyes");
    EXPECT_EQ(lastVisit(), "settings");
    // Neither the file nor the log holds the PIN or the user name as typed or in hex.
    const std::string sealed = test::readFile(authFile());
    // The hex forms are the ASCII codes: '4' is 34 and '1' is 31, so 4321 becomes 34333231, and
    // DANA becomes 44414e41.
    for (const char* secret : {"4321", "34333231", "DANA", "44414e41"}) {
        EXPECT_EQ(sealed.find(secret), std::string::npos) << secret;
        for (const std::string& entry : test::logEntries(data.path())) {
            EXPECT_EQ(entry.find(secret), std::string::npos) << entry;
        }
    }

    // Opened again it offers the stored user name, never the PIN; Dismiss changes nothing.
    click("Authentication");
    dialog = test::waitForDialog("AUTHENTICATION");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ui::findByAccessibleName<QLineEdit>(dialog, "USERNAME")->text(), "DANA");
    EXPECT_EQ(ui::findByAccessibleName<QLineEdit>(dialog, "PIN")->text(), "");
    // A different PIN is typed before dismissing, so that a dialog which submitted it anyway would
    // show up as a second authenticate below.
    test::type(dialog, "PIN", "1111");
    test::answerDialog("AUTHENTICATION", "Dismiss");
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(operations(), Ops{"authenticate"});
    EXPECT_TRUE(screens::hasSyncCredentials(context, sync));
}

// One sign-in that does not succeed: whether the server is asked, what the
// user is told and whether the stored sign-in goes.
struct FailedSignIn {
    const char* name;
    const char* user;
    const char* pin;
    // JSON script keyed by operation; "{}" leaves the server to its own answers, which accept DANA
    // with 4321 and nothing else used here.
    const char* replies;
    // A null message also tells the test that the input is refused on the device, so it expects no
    // request at all.
    const char* message;  // nullptr: the sentence of the wrong form
    bool signsOut;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the bytes of the struct.
void PrintTo(const FailedSignIn& c, std::ostream* out) { *out << c.name; }

// TEST_P needs a fixture that is both a test and a parameter source, hence the second base.
class FailedSignInTest : public SyncScreensTest, public ::testing::WithParamInterface<FailedSignIn> {};

TEST_P(FailedSignInTest, TellsWhyAndSignsOutOnlyWhenTheFormOrTheServerRefusesIt) {
    const FailedSignIn& c = GetParam();
    // The script is in place before the dialog can send anything, and a valid sign-in is stored so
    // that the end of the test can tell whether it was removed or kept.
    setReplies(c.replies);
    storeSignIn();
    context.start(QStringLiteral("Authentication"), [this] { return screens::authenticationDialog(context, sync); });
    signInAs(c.user, c.pin);
    EXPECT_EQ(messageOf("Authentication failed"), QString::fromUtf8(c.message != nullptr ? c.message : kWrongForm));
    test::answerDialog("Authentication failed", "Dismiss");
    ASSERT_TRUE(runEnded());

    EXPECT_EQ(operations(), c.message != nullptr ? Ops{"authenticate"} : Ops{});
    EXPECT_EQ(fs::exists(authFile()), !c.signsOut);
    EXPECT_EQ(screens::hasSyncCredentials(context, sync), !c.signsOut);
    // The inspector changes only on a successful sign-in, so the name given to the fixture must
    // still be there in all cases.
    EXPECT_EQ(context.settings().Inspector, "Someone Else");
}

// The first four cases break the form: too short, lower case, a digit in the name, a letter in the
// PIN. They and the refused PIN remove the stored sign-in. The last three keep it, because none of
// them is the server's own verdict on the PIN: a 503, a 401 whose body is raw text instead of
// reply fields, and a session token with upper-case hex digits.
INSTANTIATE_TEST_SUITE_P(
    SignIn, FailedSignInTest,
    ::testing::Values(FailedSignIn{"ThreeLetters", "DAN", "4321", "{}", nullptr, true},
                      FailedSignIn{"LowerCase", "Dana", "4321", "{}", nullptr, true},
                      FailedSignIn{"DigitInTheName", "DAN4", "4321", "{}", nullptr, true},
                      FailedSignIn{"LetterInThePin", "DANA", "43a1", "{}", nullptr, true},
                      FailedSignIn{"PinRefused", "DANA", "9999", "{}", "Invalid user name or PIN.", true},
                      FailedSignIn{"ServerBusy", "DANA", "4321",
                                   R"({"authenticate": [{"status": 503, "fields": {"error": "Server busy."}}]})",
                                   "Server busy.", false},
                      FailedSignIn{"RefusedByAPage", "DANA", "4321",
                                   R"({"authenticate": [{"status": 401, "raw": "Unauthorized"}]})",
                                   "Server did not return a VESK sync response (HTTP 401). Verify the IIS deployment.",
                                   false},
                      FailedSignIn{"UpperCaseSession", "DANA", "4321",
                                   R"({"authenticate": [{"fields": {"realName": "Dana Reyes", "token":
                         "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF"}}]})",
                                   "VESK Server returned an invalid sync session.", false}),
    [](const ::testing::TestParamInfo<FailedSignIn>& info) { return std::string(info.param.name); });

TEST_F(SyncScreensTest, TheStoredSignInFollowsSyncIniAndTheSignOut) {
    EXPECT_FALSE(screens::hasSyncCredentials(context, sync));
    storeSignIn();
    EXPECT_TRUE(screens::hasSyncCredentials(context, sync));
    // Another sync.ini voids it without deleting it.
    const std::string ini = test::readFile(data.path() / "sync.ini");
    // One added space is enough, so the sign-in is bound to the exact content of sync.ini. Writing
    // the old text back makes it count again, although the file itself was rewritten.
    test::writeFile(data.path() / "sync.ini", ini + " ");
    EXPECT_FALSE(screens::hasSyncCredentials(context, sync));
    EXPECT_TRUE(fs::exists(authFile()));
    test::writeFile(data.path() / "sync.ini", ini);
    EXPECT_TRUE(screens::hasSyncCredentials(context, sync));

    // Signed out, the file goes, and one stored again counts only after a sign-in.
    screens::signOutSync(context, sync);
    EXPECT_FALSE(fs::exists(authFile()));
    screens::signOutSync(context, sync);  // nothing to delete: nothing fails
    storeSignIn();
    // The file is back, yet it does not count: the sign-out is remembered in sync as well as by
    // the missing file. A sign-in through the dialog is what lifts it.
    EXPECT_FALSE(screens::hasSyncCredentials(context, sync));
    context.start(QStringLiteral("Authentication"), [this] { return screens::authenticationDialog(context, sync); });
    signInAs("DANA", "4321");
    ASSERT_TRUE(test::waitUntil([&] { return screens::hasSyncCredentials(context, sync) && !context.busy(); }));
}

TEST_F(SyncScreensTest, AConfigurationThatSwitchesSyncOffHidesItExceptOnADesktop) {
    storeSignIn();
    // active.txt names the configuration in use, and the folder of that name holds the switch. The
    // sign-in file stays where it is; hasSyncCredentials just stops reporting it.
    test::writeFile(data.path() / "configuration" / "active.txt", "SET1\n");
    test::writeFile(data.path() / "configuration" / "SET1" / "sync-disabled.txt", "1\n");
    EXPECT_TRUE(screens::isSyncDisabled(context));
    EXPECT_FALSE(screens::hasSyncCredentials(context, sync));
    screens::authenticationDialog(context, sync);
    startSync();
    // Both entrances were tried above. Settling first gives a dialog or a request time to appear
    // before its absence is checked.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(test::openDialog("AUTHENTICATION"), nullptr);
    EXPECT_FALSE(context.busy() || sync.running);
    EXPECT_EQ(operations(), Ops{});

    // Only the mode changes; the same switch file is still on disk and no longer has any effect.
    context.settings().Mode = "Desktop";
    EXPECT_FALSE(screens::isSyncDisabled(context));
    EXPECT_TRUE(screens::hasSyncCredentials(context, sync));
    screens::authenticationDialog(context, sync);
    ui::ContentDialog* dialog = test::waitForDialog("AUTHENTICATION");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ui::findByAccessibleName<QLineEdit>(dialog, "USERNAME")->text(), "DANA");
    ASSERT_NE(test::button(dialog, "ACCEPT"), nullptr);
    test::screenshotOf(dialog, "sync-authentication-desktop.png");
    // In Desktop mode the buttons answer to ACCEPT and DISMISS, where the other mode has "Accept
    // authentication" and "Dismiss".
    test::answerDialog("AUTHENTICATION", "DISMISS");
    EXPECT_TRUE(screens::hasSyncCredentials(context, sync));
}

TEST_F(SyncScreensTest, ARunFromTheFileScreenUploadsVerifiesClearsAndComesBackThere) {
    storeSignIn();
    // The screen set here decides where the run returns to: it ends on "files", while the runs
    // that set no screen end on "home".
    context.setScreen("file", "FILE");
    startSync();
    ui::ContentDialog* done = test::waitForDialog("Sync complete");
    ASSERT_NE(done, nullptr);
    test::screenshotOf(done, "sync-complete.png");
    // The run signs in at the server again with the stored name and PIN, and asks for a receipt
    // after the commit before it reports success.
    EXPECT_EQ(operations(), (Ops{"authenticate", "prepare", "commit", "receipt"}));
    // The rows are gone while the dialog is still open, so clearing them does not wait for
    // Dismiss.
    EXPECT_EQ(records(), 0);
    expectBackupUploaded();
    // Repeated because the fatal check inside expectBackupUploaded() ends that helper and not this
    // test, and front() below needs an element.
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(test::dialogMessage(done),
              "Upload verified. Device inspection records cleared.\nBackup retained:\n" + backups().front().string());
    // The window stays while the run's last dialog is up.
    EXPECT_TRUE(sync.running);

    test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(context.inspection().id, 0);  // a new record: none is left
    EXPECT_EQ(lastVisit(), "files");
    EXPECT_TRUE(screens::hasSyncCredentials(context, sync));
}

TEST_F(SyncScreensTest, TheFileScreensSyncTileFollowsTheSignInAndRunsTheUpload) {
    screens::FileScreen files{context, sync};
    // Looks the tile up afresh on each call, so no pointer to it is kept across a files.show().
    const auto syncTile = [&] { return qobject_cast<ui::GraphicButton*>(test::button(page(), "Sync data")); };
    files.show();
    ASSERT_NE(syncTile(), nullptr);
    EXPECT_EQ(syncTile()->iconFile().filename(), "sync inactive.png");
    EXPECT_FALSE(syncTile()->isEnabled());

    storeSignIn();
    files.show();
    ASSERT_NE(syncTile(), nullptr);
    EXPECT_EQ(syncTile()->iconFile().filename(), "sync.png");
    ASSERT_TRUE(syncTile()->isEnabled());
    EXPECT_TRUE(screenshot("file-screen-signed-in.png"));
    click("Sync data");
    test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(lastVisit(), "files");

    // Switched off by the configuration, the row keeps BACKUP and RESTORE only.
    test::writeFile(data.path() / "configuration" / "active.txt", "SET1\n");
    test::writeFile(data.path() / "configuration" / "SET1" / "sync-disabled.txt", "1\n");
    files.show();
    // With sync switched off the tile is left out altogether, unlike the disabled one shown
    // without a sign-in.
    EXPECT_EQ(syncTile(), nullptr);
    EXPECT_NE(test::button(page(), "Restore"), nullptr);
}

TEST_F(SyncScreensTest, WhileAStepRunsTheWindowAnswersAndNothingElseStarts) {
    // The stall holds the run inside its prepare step long enough for the checks below, and
    // "apply" lets the server carry the step out, so that the run still ends in "Sync complete".
    setReplies(R"({"prepare": [{"stall": 3, "apply": true}]})");
    storeSignIn();
    startSync();
    ui::ContentDialog* busy = test::waitForDialog("Backing up and preparing upload");
    ASSERT_NE(busy, nullptr);
    test::screenshotOf(busy, "sync-busy.png");
    EXPECT_EQ(test::dialogMessage(busy), "Please wait. Keep the application open.");
    EXPECT_TRUE(busy->findChildren<QPushButton*>().isEmpty()) << "no button to press, not even a hidden one";
    EXPECT_TRUE(context.busy() && sync.running);

    // The UI thread runs meanwhile; Escape and closing leave the busy dialog up.
    bool ticked = false;
    // A zero timer fires only from the event loop, so the tick proves that the request does not
    // block the UI thread.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(test::waitUntil([&] { return ticked; }));
    QTest::keyClick(busy, Qt::Key_Escape);
    busy->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(busy->isOpen());
    // A second run, or the sign-in, does not start.
    startSync();
    screens::authenticationDialog(context, sync);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::openDialog("AUTHENTICATION"), nullptr);

    test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(runEnded());
    // One single set of operations shows that the second startSync() was dropped and not queued
    // for later.
    EXPECT_EQ(operations(), (Ops{"authenticate", "prepare", "commit", "receipt"}));
}

TEST_F(SyncScreensTest, ConflictsAreAskedInUidOrderAndTheAnswersCommitted) {
    // The second argument lists the records the server already has, uid to pole number. It is
    // written b before a, whereas the questions must come a before b.
    setReplies("{}", R"({"b": "P-2", "a": "P-1"})");
    storeSignIn();
    startSync();
    EXPECT_EQ(messageOf("Record already exists"), "Pole: P-1\nUID: a");
    test::screenshotOf(test::openDialog("Record already exists"), "sync-conflict.png");
    test::answerDialog("Record already exists", "Replace");
    // Both questions carry the same title, so the text is what tells the second from the first.
    EXPECT_EQ(messageOf("Record already exists"), "Pole: P-2\nUID: b");
    test::answerDialog("Record already exists", "Skip");
    test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(runEnded());

    // The digest is not known beforehand, so it is taken from the receipt request and the commit
    // must carry the same one. Had no receipt been asked for, at() would throw and fail the test.
    const std::string digest = lastFields("receipt").at("digest");
    EXPECT_EQ(lastFields("commit"),
              (Fields{{"decision:a", "replace"}, {"decision:b", "skip"}, {"digest", digest}, {"id", "upload-1"}}));
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(lastVisit(), "home");
}

TEST_F(SyncScreensTest, CancellingOnTheSecondOfThreeConflictsClearsNothingAndReloadsTheRecord) {
    setReplies("{}", R"({"a": "P-3", "b": "P-7", "c": "P-12"})");
    storeSignIn();
    // Record 3 is Completed and is made current so that ending on record 12 proves a reload, which
    // a record left untouched would not.
    makeCurrent(3);
    startSync();
    test::answerDialog("Record already exists", "Replace");
    test::answerDialog("Record already exists", "Cancel entire operation");
    ASSERT_TRUE(runEnded());
    EXPECT_TRUE(test::settle());
    // There is no third question after the cancel, and cancelling is not reported as a failure.
    EXPECT_EQ(test::openDialog("Record already exists"), nullptr);
    EXPECT_EQ(test::openDialog("Sync did not finish"), nullptr);

    // The "Replace" already given for the first conflict must not reach the server: a cancel with
    // the upload's id takes the place of the commit.
    EXPECT_EQ(operations(), (Ops{"authenticate", "prepare", "cancel"}));
    EXPECT_EQ(lastFields("cancel"), (Fields{{"id", "upload-1"}}));
    EXPECT_EQ(records(), 3);
    expectBackupUploaded();
    EXPECT_EQ(context.inspection().id, 12);  // the newest Draft
    EXPECT_EQ(lastVisit(), "home");
}

TEST_F(SyncScreensTest, ACommitWhoseReplyIsLostEndsCompleteOnAVerifiedReceipt) {
    // The server carries the commit out but drops the connection, so the run cannot tell from the
    // reply what happened. It finds out through one receipt request more than an ordinary run
    // makes, and does not send the commit a second time.
    setReplies(R"({"commit": [{"drop": true, "apply": true}]})");
    storeSignIn();
    startSync();
    test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(operations(), (Ops{"authenticate", "prepare", "commit", "receipt", "receipt"}));
    EXPECT_EQ(records(), 0);
}

// A run the server makes fail: what the user is told, and whether it signs out.
struct FailedSync {
    const char* name;
    // Operations missing from the script are answered as usual, so a faulty receipt is reached
    // only after a good prepare and commit.
    const char* replies;
    // The reason alone; the test appends kBackupSentence to it, even where the run stopped at the
    // sign-in.
    const char* message;
    bool signsOut;
};

void PrintTo(const FailedSync& c, std::ostream* out) { *out << c.name; }

class FailedSyncTest : public SyncScreensTest, public ::testing::WithParamInterface<FailedSync> {};

TEST_P(FailedSyncTest, LeavesEveryRecordAndTheCurrentOne) {
    const FailedSync& c = GetParam();
    setReplies(c.replies);
    storeSignIn();
    context.setScreen("file", "FILE");
    // Whole rows in a fixed order are compared, which also catches a changed status or a
    // renumbered record that a count would miss.
    const std::string before = raw().query("SELECT id, uuid, status, pole_number FROM inspections ORDER BY id");
    startSync();
    EXPECT_EQ(messageOf("Sync did not finish").toStdString(), c.message + kBackupSentence);
    // One picture serves the suite, since every case would write to the same file name.
    if (std::string(c.name) == "SignInRefused") {
        test::screenshotOf(test::openDialog("Sync did not finish"), "sync-did-not-finish.png");
    }
    test::answerDialog("Sync did not finish", "Dismiss");
    ASSERT_TRUE(runEnded());

    EXPECT_EQ(raw().query("SELECT id, uuid, status, pole_number FROM inspections ORDER BY id"), before);
    EXPECT_EQ(context.inspection().id, 12);
    EXPECT_EQ(fs::exists(authFile()), !c.signsOut);
    EXPECT_EQ(screens::hasSyncCredentials(context, sync), !c.signsOut);
    // A sign-out rebuilds the file screen, whose sync tile then goes dark.
    EXPECT_EQ(lastVisit(), c.signsOut ? "files" : "");
}

// The two 401 cases differ by step: refused at authenticate, the sign-in goes; refused at prepare,
// it stays. The redirect is reported as it came, with its own status 302. 8388609 is 8 * 1024 *
// 1024 + 1, one more than 8 MiB. In the last case the receipt names upload-9 where the run's own
// upload is upload-1, so the records are kept although the commit went through.
INSTANTIATE_TEST_SUITE_P(
    Server, FailedSyncTest,
    ::testing::Values(
        FailedSync{"SignInRefused",
                   R"({"authenticate": [{"status": 401, "fields": {"error": "PIN no longer valid."}}]})",
                   "PIN no longer valid.", true},
        FailedSync{"PrepareRefused", R"({"prepare": [{"status": 401, "fields": {"error": "Session expired."}}]})",
                   "Session expired.", false},
        FailedSync{"Redirected", R"({"prepare": [{"status": 302, "raw": "", "location": "https://localhost/"}]})",
                   "Server did not return a VESK sync response (HTTP 302). Verify the IIS deployment.", false},
        FailedSync{"WebPage", R"({"prepare": [{"status": 200, "raw": "<html>Welcome</html>"}]})",
                   "Server did not return a VESK sync response (HTTP 200). Verify the IIS deployment.", false},
        FailedSync{"ReplyTooLarge", R"({"prepare": [{"status": 200, "message_size": 8388609}]})",
                   "Sync response exceeds allowed size.", false},
        FailedSync{"ReceiptOfAnotherUpload", R"({"receipt": [{"mutate": {"id": "upload-9"}}]})",
                   "Server receipt could not be verified. Device records retained.", false}),
    [](const ::testing::TestParamInfo<FailedSync>& info) { return std::string(info.param.name); });

TEST_F(SyncScreensTest, NothingStartsWhileAnotherOperationRunsOrWithoutAStoredSignIn) {
    startSync();  // no stored sign-in
    storeSignIn();
    // The flags are held one after the other, so each has to stop the run by itself; the hold ends
    // with its pass through the loop.
    for (HeldFlag* flag : {&context.busy(), &context.dialogOpen()}) {
        const HeldFlag::Hold held = flag->hold();
        startSync();
        EXPECT_TRUE(test::settle());
    }
    {
        // The block releases this hold before the next condition is tried, which must then do the
        // blocking alone.
        const HeldFlag::Hold running = sync.running.hold();
        startSync();
        EXPECT_TRUE(test::settle());
    }
    // The sign-in file is present here, so the flag alone has to keep the run from starting.
    sync.signedOut = true;
    startSync();
    EXPECT_TRUE(test::settle());
    sync.signedOut = false;
    // The requests add up over the whole test, so this one check covers all five attempts: no
    // sign-in, busy, an open dialog, a running sync and signed out.
    EXPECT_EQ(operations(), Ops{});
    EXPECT_EQ(records(), 3);
    EXPECT_TRUE(backups().empty());
}

}  // namespace
}  // namespace pole
