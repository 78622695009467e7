#include "AppTestSupport.h"
#include "support/ImagePdf.h"

#include "Core/Files.h"
#include "Core/HeaderValidation.h"
#include "FeatureUi/DrawingCanvas.h"
#include "Inspection/ContinueChecks.h"
#include "Records/Database.h"
#include "Screens/SyncState.h"
#include "Sync/SyncCredentials.h"
#include "Ui/Accessibility.h"
#include "Ui/MultiLineBox.h"
#include "support/CrewReads.h"
#include "support/Gate.h"
#include "support/GateAccessEngine.h"
#include "support/VeskTestServer.h"
#include "support/WindowSystem.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoroTask>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pole {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Journeys through the whole program, launched as the user starts it on a data
// folder whose settings name an inspector.
class JourneyTest : public ::testing::Test, public test::AppFixture {
protected:
    void TearDown() override { test::closeDialogs(); }

    std::filesystem::path databaseFile() const { return data.path() / "inspections.sqlite3"; }

    App& launchWithInspector(const std::string& inspector = "Dana Reyes") {
        std::string settings = test::readFile(test::testDataPath("../assets/settings.xml"));
        const std::string empty = "<Inspector></Inspector>";
        settings.replace(settings.find(empty), empty.size(), "<Inspector>" + inspector + "</Inspector>");
        test::writeFile(data.path() / "settings.xml", settings);
        return launch();
    }

    QWidget* page() const { return app->context.page(); }

    template <typename T>
    T* field(const char* name) const {
        return ui::findByAccessibleName<T>(page(), QString::fromUtf8(name));
    }

    void type(const char* name, const char* text) { test::type(page(), name, text); }
    void choose(const char* name, const char* item) { test::choose(page(), name, item); }

    // Newly placed controls are shown from the event loop: it runs first.
    bool continueShown() const {
        QCoreApplication::processEvents();
        return app->pages->header.headerStatus != nullptr && app->pages->header.headerStatus->isVisibleTo(page());
    }

    std::string status() const { return app->context.frame()->statusText->text().toStdString(); }

    fs::path media() const { return data.path() / "media"; }

    // The sentence of a window that waits for its work to close it, as the
    // user sees it on the page (not scrolled or clipped away) and hears it.
    QLabel* closingNotice() const { return field<QLabel>(kClosingNotice); }
    bool closingNoticeInView() const {
        QCoreApplication::processEvents();
        QLabel* notice = closingNotice();
        return notice != nullptr && notice->text() == kClosingNotice && notice->isVisible() &&
               !notice->visibleRegion().isEmpty();
    }
    static constexpr const char* kClosingNotice = "Finishing the current operation. The window closes when it is done.";
    // The sentence as the user sees it in a dialog; null while it is not there.
    static QLabel* closingNoticeIn(QWidget* dialog) {
        QCoreApplication::processEvents();
        auto* notice = ui::findByAccessibleName<QLabel>(dialog, kClosingNotice);
        const bool seen = notice != nullptr && notice->text() == kClosingNotice && notice->isVisible() &&
                          !notice->visibleRegion().isEmpty();
        return seen ? notice : nullptr;
    }
    // Asks the window manager to close the window while the notice is up: the
    // window stays, and the notice says why, told to a screen reader as an
    // alert wherever its focus is.
    void closeUnder(ui::ContentDialog* notice, const std::string& picture) {
        test::closeFromTheWindowManager(app->window.get());
        EXPECT_TRUE(app->window->isVisible());
        EXPECT_TRUE(test::waitUntil([&] { return closingNoticeIn(notice) != nullptr; }));
        QLabel* said = closingNoticeIn(notice);
        ASSERT_NE(said, nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(said);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), kClosingNotice);
        EXPECT_EQ(face->role(), QAccessible::AlertMessage);
        EXPECT_FALSE(face->state().invisible);
        test::screenshotOf(notice, picture);
    }
    // The work's outcome comes with the window still open; once it is read
    // the window closes by itself.
    void expectClosedOnceRead(const char* outcome) {
        ASSERT_NE(test::waitForDialog(outcome), nullptr);
        EXPECT_TRUE(app->window->isVisible());
        test::answerDialog(outcome, "Dismiss");
        EXPECT_TRUE(test::waitUntil([&] { return !app->window->isVisible(); }));
    }

    void click(const char* name) { test::click(page(), name); }

    // The pole values of the keypad and the methods' menu, which have tests of their own.
    void fillPoleValues() {
        Inspection& record = app->context.inspection();
        record.inspectionMethods = {"Sound"};
        for (const auto& [key, text] :
             {std::pair{"vintage", "1975"}, std::pair{"class", "3"}, std::pair{"height", "40"},
              std::pair{"original", "40"}, std::pair{"effective", "38"}, std::pair{"decay_this", "1"},
              std::pair{"decay_last", "1"}}) {
            record.fields[key] = text;
        }
    }

    ui::Drawing* canvas() const { return field<ui::Drawing>("Decay diagram"); }
    ui::MultiLineBox* comments() const { return field<ui::MultiLineBox>("COMMENTS"); }

    // A canvas position in the widget's pixels.
    static QPoint at(ui::Drawing* drawing, double x, double y) {
        return QPointF(x * drawing->scale(), y * drawing->scale()).toPoint();
    }

    // Dismisses whatever messages continuing shows until the screen changes.
    bool continueTo(const std::string& screen) {
        return test::waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<ui::ContentDialog*>(widget);
                if (dialog != nullptr && dialog->isOpen()) dialog->hide();
            }
            return app->context.screenKey() == screen && !app->context.dialogOpen();
        });
    }
};

const char* const kTownship = "Township (e.g. 14N)";
const char* const kRange = "Range (e.g. 35E)";

// Whether the stored record's field column holds a value.
std::string fieldValue(const std::filesystem::path& file, std::int64_t id, const char* name) {
    const std::string sql =
        "SELECT " + std::string(name) + " IS NOT NULL FROM inspections WHERE id=" + std::to_string(id);
    return test::RawConnection(file).number(sql) == 1 ? "present" : "absent";
}

TEST_F(JourneyTest, AFreshDeviceCompletesItsFirstRecordFromTheHeaderTile) {
    App& started = launchWithInspector();
    ASSERT_EQ(started.context.inspection().id, 0);
    ASSERT_EQ(test::button(page(), "New inspection"), nullptr) << "the header tile is the way in";
    QAbstractButton* headerTile = test::button(page(), "Header information");
    ASSERT_NE(headerTile, nullptr);
    headerTile->click();

    ASSERT_EQ(started.context.screenKey(), "header");
    EXPECT_EQ(started.window->windowTitle(), "Orlantic - HEADER");
    const std::int64_t id = started.context.inspection().id;
    ASSERT_GT(id, 0) << "the record exists before anything is typed";
    EXPECT_FALSE(started.context.inspection().uuid.empty());
    EXPECT_EQ(started.context.inspection().header.inspector, "Dana Reyes");
    EXPECT_EQ(started.context.inspection().header.customer, "Delvaro Valley Electric Cooperative");
    EXPECT_FALSE(continueShown());

    type("Job Number", "J-100");
    EXPECT_FALSE(continueShown()) << "no weather yet";
    choose("Weather", "Clear");
    EXPECT_TRUE(continueShown()) << "the last missing value shows CONTINUE at once: "
                                 << validateHeader(started.context.inspection(), false);

    type(kTownship, "14n");
    EXPECT_FALSE(continueShown()) << "a started location group must be whole";
    EXPECT_FALSE(field<QComboBox>("Side")->isEnabled());
    type(kRange, "35E");
    type("Section", "7");
    EXPECT_TRUE(field<QComboBox>("Side")->isEnabled());
    EXPECT_TRUE(continueShown());
    choose("Side", "NW");
    EXPECT_TRUE(status().starts_with("Saved locally.")) << status();
    started.window->resize(390, 844);  // the launch size on a handheld
    QCoreApplication::processEvents();
    EXPECT_TRUE(screenshot("header-filled.png"));

    const Inspection stored = started.context.database()->loadInspection(id);
    EXPECT_EQ(stored.header.jobNumber, "J-100");
    EXPECT_EQ(stored.header.weather, "Clear");
    EXPECT_EQ(stored.header.township, 14);
    EXPECT_EQ(stored.header.rangeNumber, 35);
    EXPECT_EQ(stored.header.rangeDirection, "E");
    EXPECT_EQ(stored.header.section, 7);
    EXPECT_EQ(stored.header.side, "NW");
    EXPECT_EQ(inspectionFieldValue(stored, "header_township"), "14n");

    // CONTINUE leads to the pole screen, whose controls take the pole values.
    QAbstractButton* next = test::button(page(), "Continue to Pole Info");
    ASSERT_NE(next, nullptr);
    next->click();
    ASSERT_EQ(started.context.screenKey(), "pole");
    type("Pole #", "P-100");
    choose("Species", "SP");
    choose("Orig Treat", "C");
    for (const char* name : {"Class", "Height"}) {
        QComboBox* sizes = field<QComboBox>(name);
        ASSERT_NE(sizes, nullptr) << name;
        ASSERT_GT(sizes->count(), 0) << name;
        choose(name, sizes->itemText(0).toUtf8().constData());
    }
    auto* methods = field<QPushButton>("Inspection method");
    ASSERT_NE(methods, nullptr);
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
    ASSERT_TRUE(test::waitUntil([&] { return test::button(page(), "Circumference 40") != nullptr; }));
    EXPECT_EQ(status(), "Saved locally. Expected effective circumference: 40 inches.");

    const Inspection onPole = started.context.database()->loadInspection(id);
    EXPECT_EQ(onPole.poleNumber, "P-100");
    EXPECT_EQ(inspectionFieldValue(onPole, "species"), "SP");
    EXPECT_EQ(inspectionFieldValue(onPole, "preservative"), "C");
    EXPECT_EQ(onPole.inspectionMethods, std::set<std::string>{"Visual"});
    EXPECT_EQ(inspectionFieldValue(onPole, "original"), "40");

    // The values the keypad would take one by one, then completion.
    for (const auto& [key, text] : {std::pair{"vintage", "1975"}, std::pair{"effective", "38"},
                                    std::pair{"decay_this", "1"}, std::pair{"decay_last", "1"}}) {
        started.context.inspection().fields[key] = text;
    }
    ASSERT_TRUE(started.context.saveInspection());
    ASSERT_EQ(completionErrorText(started.context.inspection()), "");

    QCoro::waitFor(started.pages->documentation.completeInspection());
    EXPECT_EQ(started.context.screenKey(), "home");
    EXPECT_EQ(status(), "Inspection saved.");
    EXPECT_EQ(started.context.inspection().status, kStatusCompleted);
    EXPECT_EQ(test::RawConnection(databaseFile())
                  .number(("SELECT status='Completed' FROM inspections WHERE id=" + std::to_string(id)).c_str()),
              1);
    for (const char* name : {"header_township", "header_range", "header_section"}) {
        EXPECT_EQ(fieldValue(databaseFile(), id, name), "absent") << name;
    }
    EXPECT_EQ(fieldValue(databaseFile(), id, "original"), "present");
    const Inspection completed = started.context.database()->loadInspection(id);
    EXPECT_EQ(completed.header.township, 14);
    EXPECT_EQ(completed.header.side, "NW");

    // Opened again, the header shows the location from its numbers.
    started.pages->header.show();
    EXPECT_EQ(field<QLineEdit>(kTownship)->text(), "14N");
    EXPECT_EQ(field<QLineEdit>("Section")->text(), "7");
}

TEST_F(JourneyTest, TheWholeRoadFromANewRecordToACompletedOneWithItsDrawing) {
    App& started = launchWithInspector();
    started.window->resize(390, 844);
    click("Header information");
    ASSERT_EQ(started.context.screenKey(), "header");
    const std::int64_t id = started.context.inspection().id;
    ASSERT_GT(id, 0);
    type("Job Number", "J-100");
    choose("Weather", "Clear");
    type("Map number", "M-7");
    ASSERT_TRUE(continueShown());
    click("Continue to Pole Info");
    ASSERT_EQ(started.context.screenKey(), "pole");

    type("Pole #", "P-100");
    choose("Species", "SP");
    choose("Orig Treat", "C");
    // The keypad values and the methods' menu have screens of their own, tested there.
    fillPoleValues();
    ASSERT_TRUE(started.context.saveInspection());
    click("Continue to Notes");
    ASSERT_TRUE(continueTo("documentation"));
    EXPECT_EQ(started.window->windowTitle(), "Orlantic - NOTES");

    // A stroke with the mouse, some comments and the transformer box.
    ui::Drawing* diagram = canvas();
    ASSERT_NE(diagram, nullptr);
    ASSERT_GT(diagram->scale(), 0.0);
    QTest::mousePress(diagram, Qt::LeftButton, {}, at(diagram, 400, 300));
    QTest::mouseMove(diagram, at(diagram, 512, 512));
    QTest::mouseRelease(diagram, Qt::LeftButton, {}, at(diagram, 600, 700));
    EXPECT_EQ(status(), "Drawing saved locally (1024 \u00d7 1024).");
    EXPECT_FALSE(started.context.inspection().fields["drawing_strokes"].empty());
    comments()->setFocus();
    QTest::keyClicks(comments(), "Guy 5'6\" off");
    EXPECT_EQ(started.context.inspection().notes, "Guy 5\u20326\u2033 off");
    click("Transformer(s)");
    EXPECT_EQ(started.context.inspection().fields["transformers"], "1");

    click("Finished - save inspection");
    ASSERT_TRUE(test::waitUntil([&] { return started.context.screenKey() == "home"; }));
    EXPECT_EQ(status(), "Inspection saved.");
    EXPECT_EQ(started.context.drawing(), nullptr);

    const Inspection stored = started.context.database()->loadInspection(id);
    EXPECT_EQ(stored.status, kStatusCompleted);
    EXPECT_EQ(stored.notes, "Guy 5\u20326\u2033 off");
    EXPECT_EQ(inspectionFieldValue(stored, "transformers"), "1");
    EXPECT_EQ(inspectionFieldValue(stored, "drawing_strokes"), started.context.inspection().fields["drawing_strokes"]);
    // The stroke wrote drawing-a.bmp, completion the other one.
    const fs::path bitmap = media() / std::to_string(id) / "drawing-b.bmp";
    EXPECT_EQ(inspectionFieldValue(stored, "drawing_path"), pathToUtf8(bitmap));
    EXPECT_TRUE(fs::exists(media() / std::to_string(id) / "drawing-a.bmp"));
    const QImage picture(QString::fromStdString(bitmap.string()));
    ASSERT_EQ(picture.size(), QSize(1024, 1024));
    EXPECT_EQ(picture.pixel(400, 300), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(512, 512), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(700, 300), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(3, 3), qRgb(255, 255, 255));
    const std::string sql = "SELECT count(*) FROM inspections WHERE id=" + std::to_string(id) +
                            " AND status='Completed' AND length(drawing_data) > 0";
    EXPECT_EQ(test::RawConnection(databaseFile()).number(sql), 1) << "the database keeps the bitmap's bytes";

    // Its report, from the file screen, on the form of the setting.
    click("File");
    ASSERT_EQ(started.context.screenKey(), "file");
    EXPECT_EQ(started.window->windowTitle(), "Orlantic - FILE");
    const fs::path report = data.path() / "Pole inspection report.pdf";
    started.pages->files.pickPdfFile = [&report](QWidget*, const QString&, const QString&) {
        return std::optional<fs::path>(report);
    };
    click("PDF reports");
    test::answerDialog("Export PDF Records", "Start PDF export");
    ui::ContentDialog* saved = test::waitForDialog("Report saved");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(test::dialogMessage(saved),
              "1 records exported to 1 PDF pages. 0 fields truncated to fit.\n" + report.string());
    test::answerDialog("Report saved", "Dismiss");
    test::expectImagePagePdf(report, 1, 1008, 612, 4200, 2550);
    click("Back to Home");
    EXPECT_EQ(started.context.screenKey(), "home");
}

TEST_F(JourneyTest, ClosingTheWindowDuringAnExportKeepsItUntilTheWorkHasEndedAndItsOutcomeIsRead) {
    App& started = launchWithInspector();
    started.pages->files.show();
    test::GateAccessEngine gate;
    started.pages->files.accessEngine = &gate;
    const fs::path target = data.path() / "Records.accdb";
    started.pages->files.pickTransferFile = [&target](QWidget*, screens::FileOperation) {
        return std::optional<fs::path>(target);
    };
    click("Export Access");
    ASSERT_TRUE(test::waitUntil([&] { return gate.entered(); }));

    EXPECT_FALSE(started.window->close());
    EXPECT_TRUE(started.window->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return closingNoticeInView(); }));
    ASSERT_TRUE(screenshot("closing-during-export.png"));
    gate.release();
    // The outcome is shown; once it is read the window closes by itself.
    ASSERT_NE(test::waitForDialog("Operation failed"), nullptr);
    EXPECT_TRUE(started.window->isVisible());
    test::answerDialog("Operation failed", "Dismiss");
    EXPECT_TRUE(test::waitUntil([&] { return !started.window->isVisible(); }));
    EXPECT_FALSE(fs::exists(target));
}

// The file screen hides the status line: the sentence stands under the
// backup's own bar, and a screen reader is told it as an alert.
TEST_F(JourneyTest, ClosingTheWindowDuringABackupSaysWhyItStaysUnderTheBackupsProgress) {
    App& started = launchWithInspector();
    click("Header information");  // a record to back up
    started.pages->files.show();
    const fs::path folder = data.path() / "backups";
    fs::create_directories(folder);
    const fs::path target = folder / "Records.veskbackup";
    started.pages->files.pickTransferFile = [&target](QWidget*, screens::FileOperation) {
        return std::optional<fs::path>(target);
    };
    test::FlushGate disk(folder);
    click("Backup");
    // The backup holds as it forces its finished copy to disk.
    ASSERT_TRUE(test::waitUntil([&] { return disk.gate.entered(); }));
    EXPECT_EQ(closingNotice(), nullptr);

    EXPECT_FALSE(started.window->close());
    EXPECT_TRUE(started.window->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return closingNoticeInView(); }));
    QLabel* notice = closingNotice();
    EXPECT_EQ(notice->parentWidget(), field<QProgressBar>("Operation progress")->parentWidget())
        << "with the running work's progress";
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(notice);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), kClosingNotice);
    EXPECT_EQ(face->role(), QAccessible::AlertMessage);
    EXPECT_FALSE(face->state().invisible);
    ASSERT_TRUE(screenshot("closing-during-backup.png"));

    disk.gate.release();
    ASSERT_NE(test::waitForDialog("Backup saved"), nullptr);
    EXPECT_TRUE(started.window->isVisible());
    test::answerDialog("Backup saved", "Dismiss");
    EXPECT_TRUE(test::waitUntil([&] { return !started.window->isVisible(); }));
    EXPECT_EQ(test::RawConnection(target).number("SELECT count(*) FROM inspections"), 1);
}

// A notice of running work covers the page: a close asked of the window
// while it is up (the window manager's close, which Qt would drop behind a
// modal window) is said in it, heard as an alert, and carried out once the
// work has ended and its outcome has been read.
TEST_F(JourneyTest, ClosingTheWindowUnderTheTimesheetsNoticeSaysWhyThereAndClosesOnceTheSheetIsSaved) {
    App& started = launchWithInspector();
    screens::TimesheetScreen& timesheet = started.pages->timesheet;
    const fs::path target = data.path() / "Timesheet.pdf";
    timesheet.pickPdf = [&target](QWidget*, const QString&, const QString&) { return std::optional<fs::path>(target); };
    timesheet.progressDelay = 0ms;
    timesheet.show();
    ASSERT_EQ(started.context.screenKey(), "timesheet");
    // The sheet's crew is read on the thread pool, held there.
    test::CrewReads reads(started.context.database()->connection());
    click("GENERATE");
    ASSERT_TRUE(test::waitUntil([&] { return reads.gate.entered(); }));
    ui::ContentDialog* notice = test::waitForDialog("Saving timesheet");
    ASSERT_NE(notice, nullptr);

    closeUnder(notice, "closing-during-timesheet.png");
    reads.gate.release();
    expectClosedOnceRead("Timesheet saved");
    test::expectImagePagePdf(target, 1, 612, 792, 1836, 2376);
}

// A sync is never cut short by the window: a close asked under one of its
// notices is said there and carried out once the run has ended.
TEST_F(JourneyTest, ClosingTheWindowUnderASyncNoticeSaysWhyThereAndClosesOnceTheRunHasEnded) {
    const test::VeskTestServer vesk;
    vesk.writeSyncIniIn(data.path());
    App& started = launchWithInspector();
    click("Header information");  // a record to upload
    ASSERT_GT(started.context.inspection().id, 0);
    sync::saveSyncCredentials(data.path() / "sync-auth.dat", data.path() / "sync.ini",
                              sync::SyncCredentials{"DANA", "4321"});
    started.pages->files.show();
    // The upload's backup holds as it forces its staged copy to disk.
    test::FlushGate disk(fs::weakly_canonical(data.path()) / "sync-staging");
    click("Sync data");
    ASSERT_TRUE(test::waitUntil([&] { return disk.gate.entered(); }));
    ui::ContentDialog* notice = test::waitForDialog("Backing up and preparing upload");
    ASSERT_NE(notice, nullptr);

    closeUnder(notice, "closing-during-sync.png");
    disk.gate.release();
    expectClosedOnceRead("Sync complete");
    EXPECT_EQ(vesk.operations(), (std::vector<std::string>{"authenticate", "prepare", "commit", "receipt"}));
    EXPECT_EQ(test::RawConnection(databaseFile()).number("SELECT count(*) FROM inspections"), 0);
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(data.path() / "sync-backup")) backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    const test::RawConnection backup(backups[0], test::RawConnection::Access::ReadOnly);
    EXPECT_EQ(backup.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(backup.number("SELECT count(*) FROM inspections"), 1);
}

TEST_F(JourneyTest, TheInspectorSignsInFromTheSettingsAndUploadsEveryRecordFromTheFileScreen) {
    const test::VeskTestServer vesk;
    vesk.writeSyncIniIn(data.path());
    App& started = launchWithInspector("Someone Else");
    click("Header information");  // a new Draft
    ASSERT_GT(started.context.inspection().id, 0);
    EXPECT_FALSE(screens::hasSyncCredentials(started.context, started.pages->sync));

    started.pages->settings.show();
    click("Authentication");
    ui::ContentDialog* signIn = test::waitForDialog("AUTHENTICATION");
    ASSERT_NE(signIn, nullptr);
    test::type(signIn, "USERNAME", "DANA");
    test::type(signIn, "PIN", "4321");
    test::answerDialog("AUTHENTICATION", "Accept authentication");
    ASSERT_TRUE(test::waitUntil(
        [&] { return screens::hasSyncCredentials(started.context, started.pages->sync) && !started.context.busy(); }));
    EXPECT_EQ(started.context.settings().Inspector, "Dana Reyes");
    EXPECT_EQ(started.context.screenKey(), "settings");

    started.pages->files.show();
    click("Sync data");
    ASSERT_NE(test::waitForDialog("Sync complete"), nullptr);
    // The run holds the window until its last dialog is gone.
    EXPECT_FALSE(started.window->close());
    test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(test::waitUntil([&] { return !started.pages->sync.running; }));
    EXPECT_TRUE(started.mayClose());
    EXPECT_EQ(vesk.operations(),
              (std::vector<std::string>{"authenticate", "authenticate", "prepare", "commit", "receipt"}));
    EXPECT_EQ(test::RawConnection(databaseFile()).number("SELECT count(*) FROM inspections"), 0);
    EXPECT_EQ(started.context.inspection().id, 0);
    EXPECT_EQ(started.context.screenKey(), "file");
    EXPECT_TRUE(screens::hasSyncCredentials(started.context, started.pages->sync));
}

}  // namespace
}  // namespace pole
