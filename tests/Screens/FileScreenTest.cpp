// The file screen with its tiles, the file operations it runs (pickers
// played by the test), the report PDF and clearing all records from it.
#include "Screens/FileScreen.h"

#include "Configuration/ExportDefinitions.h"
#include "Core/Files.h"
#include "Documentation/DrawingModel.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Reports/AccessEngine.h"
#include "Reports/FakeAccessEngine.h"
#include "Ui/GraphicButton.h"
#include "support/Command.h"
#include "support/FailingWriter.h"
#include "support/GateAccessEngine.h"
#include "support/ImagePdf.h"
#include "support/Messages.h"
#include "support/ScreenFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;
using screens::FileOperation;

// The file screen on a context whose current record is the Draft 12 beside
// the Completed records 3 and 7. Its pickers answer with what the test put
// in `picks` (none: the user cancelled) and note what they were asked.
class FileScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    // The base classes and the members, the screen included, are built before this body runs, so
    // the pickers set here are in place before a test can click. Both pickers note their question
    // before they look at the answer, so a cancelled one is counted in `asked` too.
    FileScreenTest() {
        seedRecords();
        // The operation is noted by its enum number: a backup reads "transfer 0", a restore
        // "transfer 1" and an Access export "transfer 3". Reordering FileOperation would change
        // the strings the tests compare.
        files.pickTransferFile = [this](QWidget*, FileOperation operation) -> std::optional<fs::path> {
            asked.push_back("transfer " + std::to_string(static_cast<int>(operation)));
            return nextPick();
        };
        files.pickPdfFile = [this](QWidget*, const QString& name, const QString& title) -> std::optional<fs::path> {
            asked.push_back("pdf " + name.toStdString() + " | " + title.toStdString());
            return nextPick();
        };
        // The hook notes the visit and also shows the screen for real, so after an operation that
        // navigates here the tiles and the bar belong to a newly shown page. Look them up again
        // through page() after such a step. A test that calls files.show() itself adds nothing to
        // `visited`.
        context.navigation().files = [this] {
            visited.emplace_back("files");
            files.show();
        };
        fs::create_directories(out);
    }
    // A failed ASSERT leaves a test early, perhaps with an export still held at the gate. The gate
    // is therefore opened first, then the work is awaited, and only then are the dialogs closed,
    // among them one the finishing work may have opened. Waiting before the release could not
    // succeed while the work stands at the gate.
    void TearDown() override {
        gate.release();
        test::waitUntil([this] { return !context.busy(); });
        test::closeDialogs();
    }

    // Answers are used up from the front, one for each picker shown. An empty list cancels, and so
    // does an entry that is itself nullopt, which lets a test state a cancel explicitly.
    std::optional<fs::path> nextPick() {
        if (picks.empty()) return std::nullopt;
        std::optional<fs::path> pick = picks.front();
        picks.erase(picks.begin());
        return pick;
    }

    // Counts in the table itself rather than through the context's database object, so the figure
    // does not depend on what the window believes is current.
    long long count() const { return raw().number("SELECT count(*) FROM inspections"); }
    // Each entry joins id and pole number, for example "101:P-101" for a record of storeCompleted.
    // The order of the search result is kept, so two lists are equal only if the records also come
    // back in the same order.
    std::vector<std::string> poleNumbers() const {
        std::vector<std::string> numbers;
        for (const Inspection& record : context.database()->searchInspections("")) {
            numbers.push_back(std::to_string(record.id) + ":" + record.poleNumber);
        }
        return numbers;
    }

    // Completed records 101 to 100 + n of job 7, all on one form page.
    void storeCompleted(int n, const std::string& disposition = "") {
        // For id 101 the uuid ends in 000000000101 and the time is 08:41, since 101 % 60 is 41.
        // The remainder keeps the minutes below 60: 119 gives 08:59 and 120 starts again at 08:00.
        // The doubled braces are fmt's escape for the single ones around the uuid.
        for (int id = 101; id <= 100 + n; ++id) {
            raw().run(fmt::format(
                "INSERT INTO inspections(id, uuid, created_local, status, customer, inspector, weather, job_number, "
                "map_number, location, pole_number, side, disposition) VALUES ({0}, "
                "'{{00000000-0000-0000-0000-{0:012}}}', '2024-05-03 08:{1:02}:00', 'Completed', 'North Ridge Power', "
                "'Dana Reyes', 'Rain', '7', 'M-14', 'County Rd 9', 'P-{0}', 'A', '{2}')",
                id, id % 60, disposition));
        }
    }

    // The message of that title, dismissed.
    std::string message(const QString& title) {
        // A dialog that never comes yields "(no message)", so a comparison with the expected text
        // fails readably instead of following a null pointer. The text is taken before the answer,
        // because answering ends the dialog.
        ui::ContentDialog* dialog = test::waitForDialog(title);
        if (dialog == nullptr) return "(no message)";
        const std::string text = test::dialogMessage(dialog);
        test::answerDialog(title, QStringLiteral("Dismiss"));
        return text;
    }

    // Gives null when the page has no such button, which the tablet test relies on to show that no
    // tiles were built.
    QAbstractButton* tileButton(const char* tooltip) const { return test::button(page(), QString::fromUtf8(tooltip)); }

    // Every tile of the screen.
    static constexpr const char* kTiles[] = {
        "PDF reports", "Export GeoPackage", "Export Excel", "Export Access", "Time Sheet",
        "Backup",      "Restore",           "Sync data",    "Back to Home",  "Clear all records"};

    // Takes the fixture's context and sync; both belong to the base class, so they exist before
    // this member and outlive it.
    screens::FileScreen files{context, sync};
    std::vector<std::optional<fs::path>> picks;
    std::vector<std::string> asked;
    // Declared after `files`, so it is destroyed before it, although the screen may still hold its
    // address as accessEngine. This works because TearDown has waited for the running operation
    // before the members go.
    test::GateAccessEngine gate;
    // Lies below the fixture's data folder, which as a base member is ready when this initializer
    // runs. The tests list this folder to find leftovers, so put nothing else in it.
    fs::path out = data / "out";
};

TEST_F(FileScreenTest, TilesStandInThreeEqualColumnsUnderTheirCaptions) {
    files.show();
    EXPECT_EQ(context.screenKey(), "file");
    EXPECT_EQ(window.windowTitle(), "Orlantic - FILE");
    ASSERT_TRUE(screenshot("file-screen.png"));

    const struct {
        const char* tooltip;
        const char* caption;
        const char* icon;
        int row;
        int column;
    } tiles[] = {
        {"PDF reports", "EXPORT PDF", "pdf.png", 0, 0},
        {"Export GeoPackage", "EXPORT GPKG", "geopackage.png", 0, 1},
        {"Export Excel", "EXPORT EXCEL", "excel.png", 0, 2},
        {"Export Access", "EXPORT ACCESS", "access.png", 1, 0},
        {"Time Sheet", "TIME SHEET", "time.png", 1, 1},
        {"Backup", "BACKUP", "backup.png", 2, 0},
        {"Restore", "RESTORE", "restore.png", 2, 1},
        {"Sync data", "SYNC", "sync inactive.png", 2, 2},  // no stored sign-in
        {"Back to Home", "BACK", "back_001.png", 3, 0},
        {"Clear all records", "CLEAR ALL", "clear.png", 3, 2},
    };
    // A value of -1 means that no tile of that column or row has been seen. The first tile sets
    // the position and later ones are held to it: "PDF reports" fixes column 0 and row 0, then
    // "Export Access" must match column 0 and fixes row 1.
    std::vector<int> columnX(3, -1);
    std::vector<int> rowY(4, -1);
    const int width = tileButton("PDF reports")->width();
    for (const auto& tile : tiles) {
        SCOPED_TRACE(tile.tooltip);
        auto* button = qobject_cast<ui::GraphicButton*>(tileButton(tile.tooltip));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), tile.tooltip);
        EXPECT_EQ(button->iconFile().filename(), tile.icon);
        EXPECT_TRUE(!button->icon().isNull());
        EXPECT_EQ(button->isEnabled(), std::string(tile.tooltip) != "Sync data");
        // One pixel of play is allowed because a width need not divide by three: 1000 pixels, for
        // instance, can only be shared out as 333, 333 and 334. The column positions below get the
        // same play; the rows must agree exactly.
        EXPECT_NEAR(button->width(), width, 1);
        // The caption is the label under the picture in the same tile.
        const auto* caption = ui::findByAccessibleName<QLabel>(button->parentWidget(), tile.caption);
        ASSERT_NE(caption, nullptr);
        // Both corners are mapped to the page, so the two heights have the same origin whatever
        // widget the caption and the button lie in.
        EXPECT_GT(caption->mapTo(page(), QPoint()).y(), button->mapTo(page(), QPoint()).y());
        const QPoint at = button->mapTo(page(), QPoint());
        if (columnX[tile.column] < 0) columnX[tile.column] = at.x();
        if (rowY[tile.row] < 0) rowY[tile.row] = at.y();
        EXPECT_NEAR(at.x(), columnX[tile.column], 1);
        EXPECT_EQ(at.y(), rowY[tile.row]);
    }
    EXPECT_LT(columnX[0], columnX[1]);
    EXPECT_LT(columnX[1], columnX[2]);
    EXPECT_LT(rowY[0], rowY[1]);
    EXPECT_LT(rowY[2], rowY[3]);
    // No progress while nothing runs.
    EXPECT_FALSE(page()->findChild<QProgressBar*>()->isVisible());
}

TEST_F(FileScreenTest, TheTabletShowsHomeAndTimeSheetOpensItsScreen) {
    context.settings().Mode = "Tablet";
    // Gives the context a known screen key first. If show() took the screen over in tablet mode,
    // the key would turn to "file"; it has to stay "settings" while the visit goes home.
    context.setScreen("settings", "SETTINGS");
    files.show();
    EXPECT_EQ(lastVisit(), "home");
    EXPECT_EQ(context.screenKey(), "settings");
    EXPECT_EQ(tileButton("Backup"), nullptr);

    // The same screen object now shows its tiles, so the mode has to be read at each show() and
    // not once at construction.
    context.settings().Mode = "Handheld";
    files.show();
    test::click(page(), "Time Sheet");
    EXPECT_EQ(lastVisit(), "timesheet");
    test::click(page(), "Back to Home");
    EXPECT_EQ(lastVisit(), "home");
}

TEST_F(FileScreenTest, BackupThenRestoreThroughTheScreenGivesBackTheSameRecords) {
    test::writeFile(data / "media" / "12" / "drawing-a.bmp", "BM drawing");
    raw().run("UPDATE inspections SET drawing_path='12/drawing-a.bmp' WHERE id=12");
    makeCurrent(12);
    // Taken after the drawing was attached and before the backup, so it is the state that the
    // restore at the end has to bring back.
    const std::vector<std::string> before = poleNumbers();
    files.show();

    const fs::path backup = out / "Records.veskbackup";
    picks = {backup};
    test::click(page(), "Backup");
    EXPECT_EQ(message("Backup saved"), backup.string());
    EXPECT_EQ(asked, std::vector<std::string>{"transfer 0"});
    // The bar followed the backup to its end.
    auto* bar = page()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const test::CommandResult integrity = test::runProgram({"sqlite3", backup.string(), "PRAGMA integrity_check"});
    EXPECT_EQ(integrity.output, "ok\n");

    // The records change after the backup.
    ASSERT_TRUE(context.database()->deleteInspection(3, "{00000000-0000-0000-0000-000000000003}"));
    // With record 3 deleted and a new one created, the table differs from the backup in both
    // directions. The ASSERT that follows makes sure of it, since otherwise a restore that did
    // nothing would pass.
    context.inspection() = context.database()->createInspection(std::nullopt);
    ASSERT_NE(poleNumbers(), before);
    // A warning accepted for record 7 before the restore must not count for the record 7 that
    // comes out of the backup, so the map has to be empty afterwards.
    context.acknowledgedWarnings()[7] = "accepted";

    // Declining the question leaves everything and asks for no file.
    test::click(page(), "Restore");
    EXPECT_NE(test::dialogText("Restore backup?").indexOf("This replaces the entire local database"), -1);
    test::screenshotOf(test::openDialog("Restore backup?"), "file-restore-question.png");
    test::answerDialog("Restore backup?", "Cancel");
    // Still the one entry of the backup: the question comes before the picker, so declining it
    // leaves no second request in the list.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(test::openDialog("Restore complete"), nullptr);

    // Cleared so that the later comparison sees the visits of this restore alone; exactly one
    // rebuild is expected.
    visited.clear();
    picks = {backup};
    test::click(page(), "Restore");
    test::answerDialog("Restore backup?", "Continue");
    ui::ContentDialog* done = test::waitForDialog("Restore complete");
    ASSERT_NE(done, nullptr);
    // The screen was built again before the message came.
    EXPECT_EQ(visited, std::vector<std::string>{"files"});
    EXPECT_EQ(test::dialogMessage(done), backup.string());
    test::answerDialog("Restore complete", "Dismiss");
    EXPECT_EQ(asked.back(), "transfer 1");
    EXPECT_EQ(poleNumbers(), before);
    EXPECT_EQ(context.inspection().id, 12);  // the newest Draft
    EXPECT_TRUE(context.acknowledgedWarnings().empty());
    const Inspection restored = context.database()->loadInspection(12);
    // Reads through the path the loaded record gives, not through the one written at the start.
    // This shows that the row and its media file came back together and that the path still leads
    // to the file.
    EXPECT_EQ(test::readFile(restored.fields.at("drawing_path")), "BM drawing");
    EXPECT_FALSE(context.busy());
}

// Once the restored file has the live file's name the restored records are
// the records, even when the restore fails after that: the window leaves the
// old record, its drawing and its warnings, so that a save cannot put them
// over the restored record, and reports the failure. A database that could
// not open the file again refuses in words, and the next start opens the
// restored records with their media.
TEST_F(FileScreenTest, ARestoreThatFailsAfterReplacingTheRecordsLeavesTheWindowOnTheRestoredOnes) {
    test::writeFile(data / "media" / "12" / "drawing-a.bmp", "BM restored");
    // This state goes into the backup as RESTORED-1; each case then renames the live record to
    // LIVE-1. From there on the pole number alone tells which of the two databases a record came
    // from.
    raw().run("UPDATE inspections SET pole_number='RESTORED-1',drawing_path='12/drawing-a.bmp' WHERE id=12");
    const fs::path backup = out / "Records.veskbackup";
    context.database()->backup(backup, 17);
    // SQLite keeps the write-ahead log beside the database under its name with "-wal" added. A
    // folder of that name is what the third case uses to stop the file from being opened again.
    const fs::path log = databaseFile().string() + "-wal";

    const fs::path media = data / "media";
    const fs::path hidden = data / "hidden-media";
    // The case that blocks the opening has to stay last: it leaves the context's database closed,
    // and a further round could not restore or save through it. A flushError of 0 lets the flush
    // succeed, so that the trouble comes only from what the callback did.
    const struct {
        const char* name;
        int flushError;  // of the data folder's flush after the rename
        bool blockOpen;  // a log that is no file keeps the file from opening again
        bool hideMedia;  // the media folder is gone while the old media are removed
        const char* message;
        std::int64_t current;
    } cases[] = {
        {"the rename's flush fails", EIO, false, false,
         "The restored records are in place, but the disk did not confirm the change: Cannot flush output file. "
         "Keep the backup, and restore it again should a power loss bring the old records back.",
         12},
        {"the old media cannot be removed", 0, false, true,
         "The restored records are in place, but old media files could not be removed: No such file or directory. "
         "The restored records do not use them.",
         12},
        {"opening the file again fails", 0, true, false,
         "The restored records are in place, but the database could not open them: The database is not a regular "
         "file; it was not opened. Restart the application to open them.",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be repeated in each round, because the round before ended with the restored
        // record in the table.
        raw().run("UPDATE inspections SET pole_number='LIVE-1' WHERE id=12");
        makeCurrent(12);
        // An empty drawing with a callback that does nothing is enough here. It only has to be
        // something other than null, so that the null after the restore shows the window let go of
        // it.
        context.setDrawing(std::make_shared<DrawingModel>(
            "", [](const std::string&) {}, CalculatorLayer{}));
        context.acknowledgedWarnings()[12] = "accepted";
        context.setScreen("file", "FILE");
        visited.clear();
        {
            // The scope keeps the interception up until the failure has been reported and ends it
            // before the save further down, which needs its writes to go through.
            test::FailingWriter disk;
            // The callback runs at the folder flush that follows the replacing of the database
            // file. At that moment the restored records already have the live name while the later
            // steps are still to come, which is the stretch this test is about.
            disk.interceptFlushes(test::folderFlushesAfterReplacing(databaseFile()), c.flushError, [&] {
                if (c.blockOpen) fs::create_directories(log);
                // The check for the folder lets the callback run more than once: after the first
                // rename the source is gone, and a second rename would throw. create_directories
                // needs no such check, as it accepts a folder that is already there.
                if (c.hideMedia && fs::exists(media)) fs::rename(media, hidden);
            });
            picks = {backup};
            // Started through the context and not by a click, since this test has not shown the
            // screen's tiles. The operation goes back to the place set by setScreen above, hence
            // the single visit to "files".
            context.start(QStringLiteral("Restore"), [this] { return files.runFileOperation(FileOperation::Restore); });
            test::answerDialog("Restore backup?", "Continue");
            // The pointer difference is the index of the case, so the pictures are numbered 0 to 2
            // and do not overwrite each other. The dialog stays open for message(), which reads
            // and dismisses it.
            test::screenshotOf(test::waitForDialog("Operation failed"),
                               fmt::format("file-restore-incomplete-{}.png", &c - cases));
            EXPECT_EQ(message("Operation failed"), c.message);
        }
        // Puts the folder back under its own name before the next round, whose callback and
        // restore work on it again.
        if (c.hideMedia) fs::rename(hidden, media);
        EXPECT_EQ(context.inspection().id, c.current);
        EXPECT_NE(context.inspection().poleNumber, "LIVE-1");
        EXPECT_EQ(context.drawing(), nullptr);
        EXPECT_TRUE(context.acknowledgedWarnings().empty());
        EXPECT_EQ(visited, std::vector<std::string>{"files"});
        EXPECT_FALSE(context.busy());
        if (!c.blockOpen) {
            EXPECT_EQ(context.inspection().poleNumber, "RESTORED-1");
            // Saving is the real proof: had the window kept the old record, this would write
            // LIVE-1 over the restored row. The table is read directly afterwards to see what was
            // stored.
            context.saveInspection();
            EXPECT_EQ(raw().value("SELECT pole_number FROM inspections WHERE id=12"), "RESTORED-1");
            continue;
        }
        EXPECT_THAT([&] { context.database()->searchInspections(""); },
                    test::ThrowsWithText("The records database is not open; restart the application to open it."));
        // A save reports the closed database by its result, where the search above throws. Dialogs
        // left by the attempt are closed so that they do not stand in the way of the rest.
        EXPECT_FALSE(context.saveInspection());
        test::closeDialogs();
        // Removes the empty folder that stood in the log's place. Without this the new Database
        // below would meet the same obstacle as the restore did.
        fs::remove(log);
        // The next start.
        Database started(databaseFile(), "", "", false);
        const Inspection restored = started.loadInspection(12);
        EXPECT_EQ(restored.poleNumber, "RESTORED-1");
        EXPECT_EQ(test::readFile(restored.fields.at("drawing_path")), "BM restored") << "the restored drawing file";
    }
}

TEST_F(FileScreenTest, ARestoredDatabaseOpensOnItsNewestDraftElseItsNewestRecordElseANewOne) {
    // The three backups are made by thinning out one table: the first holds 3, 7 and 12, the
    // second 3 and 7, the third nothing. Each has to be taken before the next DELETE.
    const fs::path drafts = out / "drafts.veskbackup";
    const fs::path completed = out / "completed.veskbackup";
    const fs::path empty = out / "empty.veskbackup";
    context.database()->backup(drafts, 17);
    raw().run("DELETE FROM inspections WHERE id=12");
    context.database()->backup(completed, 17);
    raw().run("DELETE FROM inspections");
    context.database()->backup(empty, 17);

    // Record 7 is the newer of the two Completed ones and 12 is the only Draft. An id of 0 stands
    // for a new record that has no row yet. The empty backup comes last because the count after
    // the loop looks at what it left.
    const struct {
        fs::path backup;
        std::int64_t current;
        const char* screen;   // where the restore was started
        const char* section;  // its title
        const char* shown;    // what is shown before the message
    } cases[] = {
        {completed, 7, "file", "FILE", "files"},
        {drafts, 12, "home", "HOME", "home"},
        {empty, 0, "file", "FILE", "files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backup.filename().string());
        context.setScreen(c.screen, c.section);
        visited.clear();
        picks = {c.backup};
        context.start(QStringLiteral("Restore"), [this] { return files.runFileOperation(FileOperation::Restore); });
        test::answerDialog("Restore backup?", "Continue");
        EXPECT_EQ(message("Restore complete"), c.backup.string());
        EXPECT_EQ(context.inspection().id, c.current);
        EXPECT_EQ(lastVisit(), c.shown);
    }
    // The record opened on the empty database was not stored: it is only in the window until
    // someone saves it.
    EXPECT_EQ(count(), 0);
}

TEST_F(FileScreenTest, TheProgramsOwnFilesAndOtherTypesAreRefusedBeforeAnythingIsHeld) {
    files.show();
    // Neither link has the path of the file it leads to, and both carry an accepted extension.
    // They can therefore be refused only by comparing the files themselves; a comparison of names
    // would let a backup or a workbook through to the live data. One is symbolic and one hard,
    // because resolving symbolic links does not reveal a hard link.
    fs::create_symlink(databaseFile(), out / "live.veskbackup");
    fs::create_hard_link(settingsFile(), out / "settings.xlsx");
    const std::string settingsBefore = test::readFile(settingsFile());
    const struct {
        const char* tile;
        fs::path chosen;
        const char* refusal;
    } cases[] = {
        {"Backup", out / "live.veskbackup", "Choose a file other than the live database or settings.xml."},
        {"Restore", out / "live.veskbackup", "Choose a file other than the live database or settings.xml."},
        {"Export Excel", out / "settings.xlsx", "Choose a file other than the live database or settings.xml."},
        {"Export GeoPackage", fs::path(databaseFile().string() + "-wal"),
         "Select a filename with the displayed file extension."},
        {"Export Excel", out / "records.csv", "Select a filename with the displayed file extension."},
        {"Export Excel", settingsFile(), "Select a filename with the displayed file extension."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " " + c.chosen.string());
        picks = {c.chosen};
        test::click(page(), c.tile);
        // A restore asks its question before it shows the picker, so the refusal can come only
        // once this has been answered.
        if (std::string(c.tile) == "Restore") test::answerDialog("Restore backup?", "Continue");
        EXPECT_EQ(message("Operation failed"), c.refusal);
        EXPECT_FALSE(context.busy());
        // Without a stored sign-in the sync tile is disabled from the start.
        for (const char* tile : kTiles)
            EXPECT_EQ(tileButton(tile)->isEnabled(), std::string(tile) != "Sync data") << tile;
    }
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(test::readFile(settingsFile()), settingsBefore);
    // Only the two links made above are there, so no refused operation left a finished or a
    // temporary file behind.
    EXPECT_EQ(test::folderEntries(out), (std::vector<std::string>{"live.veskbackup", "settings.xlsx"}));

    // A cancelled picker is the end of it; a picker that fails is reported.
    picks = {std::nullopt};
    test::click(page(), "Export Excel");
    // Lets pending events run before looking for a dialog; checked at once, a message still on its
    // way would be missed.
    EXPECT_TRUE(test::settle());
    EXPECT_FALSE(context.dialogOpen());
    // The exception leaves the picker inside the running operation and has to end up as a message
    // with its own text, not escape into the event loop.
    files.pickTransferFile = [](QWidget*, FileOperation) -> std::optional<fs::path> {
        throw std::runtime_error("The file dialog is unavailable.");
    };
    test::click(page(), "Backup");
    EXPECT_EQ(message("Operation failed"), "The file dialog is unavailable.");
}

TEST_F(FileScreenTest, WhileTheWorkRunsTheScreenIsDisabledAndShowsProgressAndAfterwardsItIsAsItWas) {
    // Set before the click, so that the export started below runs on the gate and stops there.
    files.accessEngine = &gate;
    files.show();
    // A control that was disabled before stays so.
    tileButton("Sync data")->setEnabled(false);
    const fs::path target = out / "Records.accdb";
    picks = {target};
    test::click(page(), "Export Access");
    // Once the engine has reached the gate the export cannot end before release(). All checks up
    // to that call thus look at work that is certainly running and do not race with its end.
    ASSERT_TRUE(test::waitUntil([this] { return gate.entered(); }));

    EXPECT_TRUE(context.busy());
    for (const char* tile : kTiles) EXPECT_FALSE(tileButton(tile)->isEnabled()) << tile;
    auto* bar = page()->findChild<QProgressBar*>();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_NE(ui::findByAccessibleName<QLabel>(page(), "Exporting Access database..."), nullptr);
    ASSERT_TRUE(screenshot("file-screen-working.png"));

    // The window answers meanwhile; what is reached another way waits its turn.
    context.start(QStringLiteral("Backup"), [this] { return files.runFileOperation(FileOperation::Backup); });
    EXPECT_EQ(message("Please wait"), "Wait for the current operation to finish.");
    context.start(QStringLiteral("Export report"), [this] { return files.exportReportPdf(); });
    EXPECT_EQ(message("Export report"), "Wait for the current operation to finish.");

    gate.release();
    // Linux has no Access database engine: the user reads the engine's sentence.
    EXPECT_EQ(message("Operation failed"), "Microsoft Access data components are unavailable.");
    EXPECT_FALSE(context.busy());
    EXPECT_FALSE(bar->isVisible());
    for (const char* tile : kTiles) {
        EXPECT_EQ(tileButton(tile)->isEnabled(), std::string(tile) != "Sync data") << tile;
    }
    EXPECT_TRUE(test::folderEntries(out).empty());
    // Only the Access export asked for a file. The backup refused in between was turned away
    // before its picker, or a "transfer 0" would follow.
    EXPECT_EQ(asked, std::vector<std::string>{"transfer 3"});
}

// The threads that ran a statement on the records table, noted by a trace of
// the connection while it lives.
class RecordReads {
public:
    // SQLite keeps one trace callback for a connection, so a second RecordReads on the same one
    // would silence the first. The object's address is handed over as the callback's context; it
    // must stay where it is, which is why copying is deleted.
    explicit RecordReads(sqlite3* connection) : connection_(connection) {
        sqlite3_trace_v2(connection_, SQLITE_TRACE_STMT, &RecordReads::noted, this);
    }
    // An empty event mask with a null callback ends the tracing. The connection must still be open
    // here, and no statement may reach the object afterwards.
    ~RecordReads() { sqlite3_trace_v2(connection_, 0, nullptr, nullptr); }
    RecordReads(const RecordReads&) = delete;
    RecordReads& operator=(const RecordReads&) = delete;

    // Locked because SQLite calls the trace on whichever thread runs the statement, so the list
    // may grow while the test reads it.
    std::size_t on(std::thread::id thread) {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(threads_.begin(), threads_.end(), thread));
    }
    std::size_t all() {
        std::lock_guard lock(mutex_);
        return threads_.size();
    }

private:
    // Called at the start of a statement with the prepared statement as third argument. It returns
    // 0 because SQLite's contract for trace callbacks asks for it; it does not influence the
    // statement.
    static int noted(unsigned, void* self, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // A plain, case-sensitive search of the statement's text. A read written in another way
        // would go unnoticed, so the test also demands that all() is above zero; without that, a
        // count of none on the window's thread would prove nothing.
        if (sql != nullptr && std::string_view(sql).find("FROM inspections") != std::string_view::npos) {
            auto* reads = static_cast<RecordReads*>(self);
            std::lock_guard lock(reads->mutex_);
            reads->threads_.push_back(std::this_thread::get_id());
        }
        return 0;
    }

    sqlite3* connection_;
    std::mutex mutex_;
    std::vector<std::thread::id> threads_;
};

// The export reads its records on a thread of its own while its bar moves,
// none on the window's thread, which so keeps answering. How long the window
// goes unanswered and when the bar first moves are figures of the machine:
// bench/ExportStall.cpp measures them.
TEST_F(FileScreenTest, TheExcelExportReadsItsRecordsOffTheWindowsThreadWhileTheBarMoves) {
    // A thousand records with a photograph each, which every read of a row
    // passes through.
    raw().run(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
        "INSERT INTO inspections(uuid,created_local,status,customer,pole_number,image_1_mime,image_1_data) "
        "SELECT printf('{00000000-0000-0000-0001-%012d}',i),'2024-05-03 08:00:00','Completed','North Ridge Power',"
        "'P-'||i,'image/jpeg',randomblob(200000) FROM n");
    files.show();
    auto* bar = page()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    const fs::path workbook = out / "Records.xlsx";
    picks = {workbook};

    // Set up after the records were inserted and the screen was shown, so that their own
    // statements are not counted as reads of the export.
    RecordReads reads(context.database()->connection());
    test::click(page(), "Export Excel");
    // The bar has to be caught visible and moving before the export ends, as it is hidden
    // afterwards. The photographs come to 1000 times 200,000 bytes, 200 MB in all, which keeps the
    // export busy long enough to be seen at it.
    ASSERT_TRUE(test::waitUntil([bar] { return bar->isVisible() && bar->maximum() > 0 && bar->value() > 0; }));
    EXPECT_EQ(message("Export saved"), workbook.string());
    EXPECT_GT(reads.all(), 0u);
    // The test runs on the window's thread, so its own thread id is the one that must not appear
    // in the list.
    EXPECT_EQ(reads.on(std::this_thread::get_id()), 0u) << "records read on the window's thread";
}

TEST_F(FileScreenTest, ExportsWriteFilesTheirReadersOpenAndAFailedOneLeavesTheOldFile) {
    files.show();
    // Excel: the Completed records 3 and 7 under the definition's headings.
    const fs::path workbook = out / "Records.XLSX";
    // The extension is in capitals on purpose: the check of the chosen name has to accept it
    // whatever its case, and the file has to keep the name as it was chosen.
    picks = {workbook};
    test::click(page(), "Export Excel");
    EXPECT_EQ(message("Export saved"), workbook.string());
    // The bar followed each export to its end.
    auto* bar = page()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // The check for a maximum above 0 matters because a bar with a range of 0 to 0 would otherwise
    // count as being at its end. The lambda can be used for each export below because these
    // exports leave the page standing.
    const auto barAtItsEnd = [bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); };
    EXPECT_TRUE(barAtItsEnd());
    EXPECT_EQ(test::runProgram({"unzip", "-tq", workbook.string()}).exitCode, 0);
    const test::CommandResult rows = test::runProgram({test::systemPython(), "-c",
                                                       "import openpyxl, sys\n"
                                                       "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                       "print(sheet.max_row, [c.value for c in sheet[1]][0])",
                                                       workbook.string()});
    const ExportDefinition excel = loadExportDefinition(assetsDirectory() / "ExcelExportFields.xml", 0);
    // The definition decides which records go in. With "saved" they are 3 and 7, which with the
    // heading makes 3 rows; otherwise Draft 12 is there too and makes it 4. The second value
    // printed is the first heading.
    EXPECT_EQ(rows.output, fmt::format("{} {}\n", excel.records == "saved" ? 3 : 4, excel.fields.front().name));

    // GeoPackage: one feature a record, the columns of the Access definition.
    const fs::path geopackage = out / "Records.gpkg";
    picks = {geopackage};
    test::click(page(), "Export GeoPackage");
    EXPECT_EQ(message("Export saved"), geopackage.string());
    EXPECT_TRUE(barAtItsEnd());
    const test::CommandResult layer = test::runProgram({"ogrinfo", "-ro", "-so", geopackage.string(), "Inspections"});
    EXPECT_EQ(layer.exitCode, 0) << layer.output;
    EXPECT_NE(layer.output.find("Geometry: Point"), std::string::npos) << layer.output;
    const ExportDefinition access = loadExportDefinition(assetsDirectory() / "AccessExportFields.xml", 1);
    // The line breaks on both sides make the number exact: a count of 30 or 13 would not match.
    // Three features means that Draft 12 is exported here along with 3 and 7.
    EXPECT_NE(layer.output.find("\nFeature Count: 3\n"), std::string::npos) << layer.output;
    // ogrinfo names the key column in a line of its own as the FID and not among the fields, so
    // record_id is looked for in that form. The leading line break of the others keeps a column
    // from being found as the tail of a longer name.
    for (const ExportField& field : access.fields) {
        const std::string column =
            field.source == "record_id" ? "FID Column = record_id\n" : "\n" + field.source + ": ";
        EXPECT_NE(layer.output.find(column), std::string::npos) << column << layer.output;
    }

    // Access through an engine that plays one.
    const auto script = std::make_shared<test::FakeAccessScript>();
    // The script is shared with the engine, so its log can be read here afterwards. The screen
    // gets only the engine's address; the engine has to live until the export's message has come.
    test::FakeAccessEngine engine(script);
    files.accessEngine = &engine;
    const fs::path database = out / "Records.accdb";
    picks = {database};
    test::click(page(), "Export Access");
    EXPECT_EQ(message("Export saved"), database.string());
    EXPECT_TRUE(barAtItsEnd());
    EXPECT_TRUE(fs::exists(database));
    EXPECT_FALSE(script->log.empty());

    // A backup that runs out of disk leaves the file of that name as it was.
    const fs::path backup = out / "Records.veskbackup";
    test::writeFile(backup, "an older backup");
    {
        test::FailingWriter full(4096);
        picks = {backup};
        test::click(page(), "Backup");
        EXPECT_NE(message("Operation failed"), "");
    }
    EXPECT_EQ(test::readFile(backup), "an older backup");
    // The four names are those the user chose, so the failed backup removed what it had begun to
    // write.
    EXPECT_EQ(test::folderEntries(out),
              (std::vector<std::string>{"Records.XLSX", "Records.accdb", "Records.gpkg", "Records.veskbackup"}));
}

TEST_F(FileScreenTest, TheReportTileWritesTheCompletedRecordsOnTheChosenForm) {
    // Job 7 fills a page and starts another; records 3 and 7 of job J-1 lie
    // in two places, a page each. Draft 12 is not reported.
    storeCompleted(21);
    // The dialog opens on the form from the settings, which for "DVEC" is the button "w/ PARTIAL".
    // The test then picks the other one, so a choice that leaked into the settings would show.
    context.settings().ReportLayout = "DVEC";
    const std::string settingsBefore = test::readFile(settingsFile());
    files.show();
    const fs::path pdf = out / "Pole inspection report.pdf";
    picks = {pdf};
    test::click(page(), "PDF reports");
    ui::ContentDialog* dialog = test::waitForDialog("Export PDF Records");
    ASSERT_NE(dialog, nullptr);
    auto* legacy = ui::findByAccessibleName<QRadioButton>(dialog, "Legacy");
    auto* partial = ui::findByAccessibleName<QRadioButton>(dialog, "w/ PARTIAL");
    ASSERT_NE(legacy, nullptr);
    EXPECT_TRUE(partial->isChecked());
    EXPECT_FALSE(legacy->isChecked());
    EXPECT_FALSE(ui::findByAccessibleName<QAbstractButton>(dialog, "Reject")->isChecked());
    test::screenshotOf(dialog, "file-report-dialog.png");
    legacy->click();
    test::answerDialog("Export PDF Records", "Start PDF export");

    ui::ContentDialog* saved = test::waitForDialog("Report saved");
    ASSERT_NE(saved, nullptr);
    // 21 records of job 7 and records 3 and 7 make 23. Job 7 takes two pages and the two places
    // one each, which makes 4.
    const std::string summary = "23 records exported to 4 PDF pages. 0 fields truncated to fit.";
    EXPECT_EQ(test::dialogMessage(saved), summary + "\n" + pdf.string());
    test::answerDialog("Report saved", "Dismiss");
    // The status line gets the summary alone, while the dialog adds the path on a second line.
    EXPECT_EQ(status(), summary);
    EXPECT_EQ(asked, std::vector<std::string>{"pdf Pole inspection report.pdf | Save inspection report"});
    EXPECT_FALSE(context.busy());
    // The bar followed the pages to the last and is hidden again.
    auto* bar = page()->findChild<QProgressBar*>();
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_FALSE(bar->isVisible());
    // This report's choice is not the setting.
    EXPECT_EQ(context.settings().ReportLayout, "DVEC");
    EXPECT_EQ(test::readFile(settingsFile()), settingsBefore);
    test::expectImagePagePdf(pdf, 4, 1008, 612, 4200, 2550);
    test::keepForViewing(pdf, "file-screen-report.pdf");
}

// The write-ahead log holds committed records until a checkpoint: an output
// moved over it, or over its index, loses them. A transfer's picker insists
// on its extension, so those are reached through a link of that type.
TEST_F(FileScreenTest, NoOutputIsWrittenOverTheDatabasesLogOrItsIndex) {
    files.show();
    const struct {
        const char* tile;
        const char* extension;  // empty: the log's own name is chosen
        const char* title;
    } outputs[] = {
        {"Backup", ".veskbackup", "Operation failed"},
        {"Export Excel", ".xlsx", "Operation failed"},
        {"Export Access", ".accdb", "Operation failed"},
        {"Export GeoPackage", ".gpkg", "Operation failed"},
        {"PDF reports", "", "Export report"},
    };
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path sideFile(databaseFile().string() + suffix);
        // Without the side file the link below would lead nowhere and the refusal would not be
        // tested, so its absence ends the test.
        ASSERT_TRUE(fs::exists(sideFile)) << suffix;
        for (const auto& output : outputs) {
            SCOPED_TRACE(std::string(output.tile) + " " + suffix);
            fs::path chosen = sideFile;
            if (*output.extension != '\0') {
                // The name carries suffix and extension, for example "log-wal.xlsx", so each of
                // the eight links gets a name of its own and create_symlink never meets an
                // existing one.
                chosen = out / (std::string("log") + suffix + output.extension);
                fs::create_symlink(sideFile, chosen);
            }
            picks = {chosen};
            test::click(page(), output.tile);
            if (std::string(output.tile) == "PDF reports") {
                test::answerDialog("Export PDF Records", "Start PDF export");
            }
            EXPECT_EQ(message(output.title), "Choose a file other than the live database or settings.xml.");
            EXPECT_FALSE(context.busy());
            // A file moved onto the chosen name would replace the link with a regular file, so a
            // link that is still one shows that nothing was moved there. For the report the chosen
            // path is the side file itself.
            EXPECT_TRUE(fs::is_symlink(chosen) || chosen == sideFile);
        }
    }
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(raw().query("PRAGMA integrity_check"), "ok");
}

TEST_F(FileScreenTest, TheReportRefusesWhatItMustNotWriteAndAFailureLeavesNothingUnderTheName) {
    files.show();
    // An ASSERT in here leaves only the lambda, not the test that calls it; the message check
    // after the call is what then fails.
    const auto exportReport = [this](bool reject = false) {
        test::click(page(), "PDF reports");
        ui::ContentDialog* dialog = test::waitForDialog("Export PDF Records");
        ASSERT_NE(dialog, nullptr);
        if (reject) ui::findByAccessibleName<QAbstractButton>(dialog, "Reject")->click();
        test::answerDialog("Export PDF Records", "Start PDF export");
    };
    // Neither 3 nor 7 is a REJECT or DANGER: no picker is shown.
    exportReport(true);
    // The choice of records is checked before the user is asked for a name, so `asked` stays
    // empty.
    EXPECT_EQ(message("Export report"), "There are no saved REJECT or DANGER records to export.");
    EXPECT_TRUE(asked.empty());

    const fs::path templates = assetsDirectory() / "reports";
    const fs::path report = out / "report.pdf";
    fs::create_directories(report / "in use");  // a folder stands under the name: the move fails
    // The title tells the two kinds apart: "Export report" for a name refused before writing,
    // "Report export failed" for a write that was tried. The path with ".." leads to a template by
    // a detour, so comparing the bare text of the paths would not catch it.
    const struct {
        fs::path chosen;
        const char* title;
        std::string text;
    } cases[] = {
        {templates / "DVEC-Pole-Inspection-Report.pdf", "Export report",
         "Choose a filename other than the report template."},
        {templates / ".." / "reports" / "Haldrin-Pole-Inspection-Report.pdf", "Export report",
         "Choose a filename other than the report template."},
        {databaseFile(), "Export report", "Choose a file other than the live database or settings.xml."},
        {settingsFile(), "Export report", "Choose a file other than the live database or settings.xml."},
        {report, "Report export failed", "Cannot save PDF; check file permissions or close the PDF viewer."},
        {out / "missing" / "report.pdf", "Report export failed",
         "Cannot create PDF in the selected folder. Reason: No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.string());
        picks = {c.chosen};
        exportReport();
        EXPECT_EQ(message(c.title), c.text);
        EXPECT_FALSE(context.busy());
    }
    // The status holds the outcome of the last case, with title and reason joined by a colon.
    EXPECT_EQ(status(),
              "Report export failed: Cannot create PDF in the selected folder. Reason: No such file or directory.");
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(fs::is_directory(report / "in use"));
    // Neither the failed move nor the missing folder left a half-written PDF beside the folder
    // that stands under the report's name.
    EXPECT_EQ(test::folderEntries(out), std::vector<std::string>{"report.pdf"});
    EXPECT_TRUE(test::folderEntries(report).size() == 1);

    // Cancelling the question or the picker ends it without a word.
    asked.clear();
    test::click(page(), "PDF reports");
    test::answerDialog("Export PDF Records", "Dismiss without continuing");
    picks = {std::nullopt};
    exportReport();
    EXPECT_TRUE(test::settle());
    EXPECT_FALSE(context.dialogOpen());
    // One request from two attempts: the first ended at the question, before the picker, and the
    // second was cancelled in it.
    EXPECT_EQ(asked.size(), 1u);

    // Drafts are never reported.
    raw().run("UPDATE inspections SET status='Draft'");
    exportReport();
    EXPECT_EQ(message("Export report"), "There are no saved inspection records to export.");
}

TEST_F(FileScreenTest, ClearAllFromTheFileScreenComesBackToItAndTellsOfMediaLeftBehind) {
    files.show();
    test::writeFile(data / "media" / "12" / "drawing-a.bmp", "BM");
    visited.clear();
    test::click(page(), "Clear all records");
    test::answerDialog("Clear all inspection records?", "Confirm clearing all inspection records");
    EXPECT_EQ(status(), "All inspection records, drawings, and photographs cleared.");
    EXPECT_EQ(visited, std::vector<std::string>{"files"});
    EXPECT_EQ(context.screenKey(), "file");
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(fs::exists(data / "media"));

    // The records go, the media folder cannot.
    seedRecords();
    test::writeFile(data / "media" / "12" / "drawing-a.bmp", "BM");
    // Stays in force until the end of the test body, so the media folder is still protected when
    // the last line looks for the drawing.
    test::FailingWriter disk;
    disk.refuseRemovals(EBUSY);
    test::click(page(), "Clear all records");
    test::answerDialog("Clear all inspection records?", "Confirm clearing all inspection records");
    // The error text carries the resolved path. The data folder may be reached through a link, so
    // it is resolved here too before the two are compared.
    const std::string reason = "filesystem error: cannot remove all: Device or resource busy [" +
                               (fs::weakly_canonical(data.path()) / "media").string() + "]";
    EXPECT_EQ(message("Media cleanup incomplete"), reason);
    EXPECT_EQ(status(), "Inspection records cleared. Media cleanup incomplete; retry Clear. " + reason);
    // The records are gone although the media are not: a failed removal of the files does not
    // bring the rows back, and the window has already moved to a new, unsaved record.
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(context.inspection().id, 0);
    EXPECT_EQ(lastVisit(), "files");
    EXPECT_TRUE(fs::exists(data / "media" / "12" / "drawing-a.bmp"));
}

}  // namespace
}  // namespace pole
