/*
 * Drives the choice of construction codes as a user would, by clicking through its dialogs and
 * reading what they show. The fixture starts the workflow as a coroutine, which goes on whenever
 * the event loop runs, and keeps how it ended in a shared outcome. From the codes dialog the tests
 * go on to a family's numbers, to manual entry or to the drawings viewer, and most finish by
 * waiting for the result. Callbacks stand in for storing the entry and opening a document; they
 * record what they receive and give an answer the test can set, so refusals can be played through.
 * Reading a picture can also be held back, which makes the order of late arrivals predictable.
 */
#include "FeatureUi/ConstructionWorkflow.h"

#include "Ui/ContentDialog.h"
#include "Ui/DialogGate.h"
#include "Ui/Grid.h"
#include "Ui/Heard.h"
#include "Ui/Screenshots.h"
#include "Ui/UiTestApplication.h"
#include "support/GridCells.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;
using Codes = std::vector<std::string>;

// Far enough apart that one pixel from the middle of the viewer tells which drawing is shown.
const QColor kRed(200, 30, 30);
const QColor kGreen(30, 160, 60);
const QColor kBlue(30, 60, 200);

// What the workflow's run ended with.
struct Outcome {
    // Empty while the run goes on and also after it failed with an exception; otherwise the value
    // that run returned.
    std::optional<bool> stored;
    std::string error;
};

// The shared pointers are taken by value so that the coroutine keeps the workflow and the outcome
// alive across its suspensions. An exception becomes text here, since the test looks at the
// outcome and never awaits this task.
QCoro::Task<void> drive(std::shared_ptr<ConstructionWorkflow> workflow, std::shared_ptr<Outcome> outcome) {
    try {
        QCoro::Task<bool> running = workflow->run();
        outcome->stored = co_await running;
    } catch (const std::exception& failure) {
        outcome->error = failure.what();
    }
}

// The open dialog of that title, or null.
ContentDialog* openDialog(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ContentDialog*>(widget);
        // A closed dialog may still exist as a widget, so being open counts as well as the title.
        if (dialog != nullptr && dialog->isOpen() && dialog->title() == title) return dialog;
    }
    return nullptr;
}

// A workflow over a window of its own and an assets folder of the test's own;
// the commit callback keeps what it is given and answers commitAnswer, the
// document opener notes what it opens and answers openAnswer.
class ConstructionWorkflowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::uiApplication();
        window = std::make_unique<QWidget>();
        window->resize(390, 844);
        window->show();
    }

    void TearDown() override {
        // A held reading has to be let go before settle below, or it would go on waiting for the
        // promise. Tests that release it themselves also reset the optional, because setting a
        // promise a second time throws.
        if (release) release->set_value();
        release.reset();
        // Hiding one dialog lets the workflow go on, and that may open another, as the codes
        // dialog returns after the viewer. Several rounds close those too when a test stopped half
        // way.
        for (int round = 0; round < 5; ++round) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<ContentDialog*>(widget); dialog != nullptr && dialog->isOpen()) {
                    dialog->hide();
                }
            }
            QCoreApplication::processEvents();
        }
        test::settle();
        // The coroutine goes first, then the workflow, and last the window the workflow was given.
        driving.reset();
        workflow.reset();
        window.reset();
        test::settle();
    }

    fs::path drawings() const { return assets.path() / "constructions"; }

    // A drawing of one colour.
    void addDrawing(const char* name, const QColor& colour) {
        fs::create_directories(drawings());
        QImage picture(60, 80, QImage::Format_RGB32);
        picture.fill(colour);
        // Written as PNG data whatever the file is called, so a name ending in .jpg changes only
        // the name.
        ASSERT_TRUE(picture.save(QString::fromStdString((drawings() / name).string()), "PNG")) << name;
    }

    // Starts a run, and may be called again within a test once the former run has ended: workflow,
    // outcome and task are all replaced. The commits stay, so a test that counts them for each run
    // clears them itself.
    void start(ConstructionEntry initial = {}, std::string message = {}) {
        workflow = std::make_shared<ConstructionWorkflow>(
            window.get(), assets.path(), std::move(initial),
            [this](ContentDialog* dialog) { return showDialogGated(dialog, showing, DialogGateContext{}); },
            [this](const ConstructionEntry& entry) {
                commits.push_back(entry);
                return commitAnswer;
            });
        // The notice and the document opener are set before drive is called, because the run
        // begins with that call.
        workflow->message = std::move(message);
        workflow->openDocument = [this](const fs::path& file) {
            opened.push_back(file);
            return openAnswer;
        };
        outcome = std::make_shared<Outcome>();
        driving.emplace(drive(workflow, outcome));
    }

    // Lets the reading of the named drawing wait until the test releases it.
    void holdBack(const std::string& name) {
        release.emplace();
        // A shared future can be copied, so the reader that captures it can be copied too.
        std::shared_future<void> released = release->get_future().share();
        // The former reader is copied first; a lambda that looked it up through the workflow would
        // end up calling itself.
        ConstructionWorkflow::PictureReader read = workflow->readPicture;
        workflow->readPicture = [read, name, released](const fs::path& file) {
            if (file.filename().string() == name) released.wait();
            return read(file);
        };
    }

    static ContentDialog* waitFor(const char* title) {
        ContentDialog* found = nullptr;
        // The dialog appears only after the event loop has run, so it is polled for. If it never
        // comes, the expectation fails with the title and the caller gets null.
        test::waitUntil([&] { return (found = openDialog(QString::fromUtf8(title))) != nullptr; });
        EXPECT_NE(found, nullptr) << title;
        return found;
    }

    // The shown control of that accessible name in the dialog of that title.
    template <typename T = QAbstractButton>
    static T* control(const char* title, const QString& name) {
        ContentDialog* dialog = waitFor(title);
        if (dialog == nullptr) return nullptr;
        // Lets pending layout and visibility changes take effect before the controls are searched.
        QCoreApplication::processEvents();
        for (T* candidate : dialog->findChildren<T*>()) {
            // Visibility is judged relative to the dialog, so a control hidden inside it counts as
            // missing even when its name fits.
            if (candidate->accessibleName() == name && candidate->isVisibleTo(dialog)) return candidate;
        }
        return nullptr;
    }

    static void press(const char* title, const char* name) {
        QAbstractButton* button = control(title, QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << title << ": " << name;
        // Checked because a click on a disabled button does nothing, and the test would then fail
        // at some later step.
        ASSERT_TRUE(button->isEnabled()) << title << ": " << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    static bool enabled(const char* title, const char* name) {
        QAbstractButton* button = control(title, QString::fromUtf8(name));
        EXPECT_NE(button, nullptr) << name;
        // A missing button counts as disabled but is also reported, so a wrong name cannot pass as
        // a disabled button.
        return button != nullptr && button->isEnabled();
    }

    static std::string text(const char* title, const char* name) {
        auto* label = control<QLabel>(title, QString::fromUtf8(name));
        // A missing label gives "(none)", which keeps it apart from a label that is there with
        // empty text.
        return label != nullptr ? label->text().toStdString() : "(none)";
    }

    static bool shown(const char* title, const char* name) {
        // The search waits for the dialog first, so false means that the label is hidden or absent
        // and not that the dialog is still to come.
        return control<QLabel>(title, QString::fromUtf8(name)) != nullptr;
    }

    // Waits for the run to end and tells how.
    std::optional<bool> result() {
        // Either ending stops the wait, so a run that threw is reported at once with its text. The
        // value is then empty and equals neither true nor false.
        test::waitUntil([&] { return outcome->stored.has_value() || !outcome->error.empty(); });
        EXPECT_EQ(outcome->error, "");
        return outcome->stored;
    }

    static QPushButton* picture() {
        ContentDialog* dialog = waitFor("Construction Drawings");
        // Found by its object name, because the accessible name changes with the drawing, for
        // example "Select construction Ab".
        return dialog != nullptr ? dialog->findChild<QPushButton*>(QStringLiteral("constructionPicture")) : nullptr;
    }

    // The colour in the middle of the viewer's picture, as "#rrggbb".
    static std::string shownColour() {
        QPushButton* button = picture();
        if (button == nullptr) return "(none)";
        // The button is rendered and its middle pixel read, so this checks what is painted and not
        // what the workflow believes it shows.
        return button->grab().toImage().pixelColor(button->width() / 2, button->height() / 2).name().toStdString();
    }

    // The button is enabled only while a loaded picture can be chosen, which makes it the sign
    // that loading has finished.
    static bool pictureLoaded() {
        QPushButton* button = picture();
        return button != nullptr && button->isEnabled();
    }

    std::unique_ptr<QWidget> window;
    test::TempDir assets;
    // Handed to the dialog gate for each dialog of the workflow, and shared by successive runs of
    // one test.
    HeldFlag showing;
    std::shared_ptr<ConstructionWorkflow> workflow;
    std::shared_ptr<Outcome> outcome;
    std::optional<QCoro::Task<void>> driving;
    // Holds every attempt to store, including those answered with a refusal.
    std::vector<ConstructionEntry> commits;
    bool commitAnswer = true;
    std::vector<fs::path> opened;
    bool openAnswer = true;
    // Empty unless holdBack was called and the reading has not yet been released.
    std::optional<std::promise<void>> release;
};

ConstructionEntry codes(const Codes& list) {
    ConstructionEntry entry;
    for (const std::string& code : list) entry.add(code);
    return entry;
}

TEST_F(ConstructionWorkflowTest, FamilyNumbersAddCodesAndAcceptCommitsThem) {
    start(codes({"A1"}));
    EXPECT_EQ(text("Construction Codes", "Selected construction"), "A1");
    EXPECT_FALSE(shown("Construction Codes", "Construction notice")) << "an empty notice takes no space";
    ASSERT_NE(control("Construction Codes", QStringLiteral("Construction additional information")), nullptr);
    test::screenshot(*waitFor("Construction Codes"), QStringLiteral("construction-codes"));

    press("Construction Codes", "B");
    ContentDialog* family = waitFor("B Construction");
    ASSERT_NE(family, nullptr);
    // 1 2 3 / 4 5 6 / 7 8 9 with Cancel below.
    auto* numbers = family->findChild<Grid*>();
    ASSERT_NE(numbers, nullptr);
    for (int number = 1; number <= 9; ++number) {
        QAbstractButton* button = control("B Construction", QString::number(number));
        ASSERT_NE(button, nullptr) << number;
        // Numbers fill the grid row by row: 4 gives row 3 / 3 = 1 and column 3 % 3 = 0, and 9
        // gives row 2 and column 2.
        EXPECT_EQ(test::gridCellOf(numbers, button), (std::pair{(number - 1) / 3, (number - 1) % 3})) << number;
    }
    test::screenshot(*family, QStringLiteral("construction-family"));
    press("B Construction", "4");
    EXPECT_EQ(text("Construction Codes", "Selected construction"), "A1, B4");
    EXPECT_EQ(test::heard(control<QLabel>("Construction Codes", QStringLiteral("Selected construction"))),
              "Selected construction: A1, B4");
    EXPECT_TRUE(commits.empty()) << "nothing is stored before Accept";

    press("Construction Codes", "A");
    // A1 is in the selection already, so choosing it again changes nothing.
    press("A Construction", "1");
    EXPECT_EQ(text("Construction Codes", "Selected construction"), "A1, B4");
    press("Construction Codes", "C");
    // Cancel in a family returns to the codes dialog with the selection as it was; it does not end
    // the run.
    press("C Construction", "Cancel");
    EXPECT_EQ(text("Construction Codes", "Selected construction"), "A1, B4");

    press("Construction Codes", "Accept");
    EXPECT_EQ(result(), true);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].codes, (Codes{"A1", "B4"}));
}

TEST_F(ConstructionWorkflowTest, CancelEscapeAndClearStoreNothingUntilAccept) {
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, const char*>> presses;  // dialog title and button
        bool escape;
        // No value means that nothing may be committed. An empty list is different: one commit has
        // to come, carrying an empty selection.
        std::optional<Codes> committed;
    };
    const std::vector<Case> cases{
        {"Cancel", {{"Construction Codes", "Cancel"}}, false, std::nullopt},
        {"Escape", {}, true, std::nullopt},
        {"a family, the same again, then Cancel",
         {{"Construction Codes", "A"},
          {"A Construction", "1"},
          {"Construction Codes", "A"},
          {"A Construction", "1"},
          {"Construction Codes", "Cancel"}},
         false,
         std::nullopt},
        {"Clear then Cancel", {{"Construction Codes", "Clear"}, {"Construction Codes", "Cancel"}}, false, std::nullopt},
        {"Clear then Accept", {{"Construction Codes", "Clear"}, {"Construction Codes", "Accept"}}, false, Codes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture collects commits across runs, so each case begins with none.
        commits.clear();
        start(codes({"C7", "A1"}));
        for (const auto& [title, name] : c.presses) press(title, name);
        if (c.escape) QTest::keyClick(waitFor("Construction Codes"), Qt::Key_Escape);
        // The run answers true exactly in the cases that commit.
        EXPECT_EQ(result(), c.committed.has_value());
        if (c.committed) {
            ASSERT_EQ(commits.size(), 1u);
            EXPECT_EQ(commits[0].codes, *c.committed);
            EXPECT_FALSE(commits[0].manual);
        } else {
            EXPECT_TRUE(commits.empty());
        }
        // The next case opens its dialog through the same gate flag, which therefore has to be
        // free first.
        test::waitUntil([&] { return !showing; });
    }
}

TEST_F(ConstructionWorkflowTest, ARefusedAcceptKeepsTheDialogWithItsNotice) {
    commitAnswer = false;
    start(codes({"A1"}));
    press("Construction Codes", "Accept");
    // The second press works only because the refused first one left the dialog open with its
    // button enabled.
    press("Construction Codes", "Accept");
    EXPECT_EQ(commits.size(), 2u) << "every Accept tries again";
    EXPECT_EQ(text("Construction Codes", "Construction notice"),
              "Unable to save construction codes. Check the application status and try again.");
    EXPECT_EQ(workflow->message, "") << "the notice belongs to this dialog alone";
    test::screenshot(*waitFor("Construction Codes"), QStringLiteral("construction-codes-refused"));
    commitAnswer = true;
    press("Construction Codes", "Accept");
    // The same dialog accepts as soon as storing succeeds, so nothing has to be chosen again after
    // a refusal.
    EXPECT_EQ(result(), true);

    // A notice of the workflow shows as the dialog opens.
    start(ConstructionEntry{}, "Construction PDF unavailable: No such file or directory");
    EXPECT_EQ(text("Construction Codes", "Construction notice"),
              "Construction PDF unavailable: No such file or directory");
    press("Construction Codes", "Cancel");
    EXPECT_EQ(result(), false);
}

TEST_F(ConstructionWorkflowTest, ManualEntryStartsFromTheSelectionInAllowedCharacters) {
    const struct {
        const char* label;
        ConstructionEntry entry;
        const char* expected;
    } cases[] = {
        {"codes", codes({"A1", "B2", "C3"}), "A1 B2 C3"},
        {"manual",
         [] {
             ConstructionEntry entry;
             entry.setManual("POLE TOP-2");
             return entry;
         }(),
         "POLE TOP-2"},
        {"longer than 15", codes({"ABCDEF", "GHIJKL", "MNOPQR"}), "ABCDEF GHIJKL M"},
        {"an underscore from a drawing's name", codes({"A_1", "B2"}), "A1 B2"},
        {"nothing", ConstructionEntry{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start(c.entry);
        press("Construction Codes", "Manual Entry");
        auto* box = control<QLineEdit>("Manual Entry", QStringLiteral("Construction codes"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), c.expected);
        EXPECT_EQ(box->maxLength(), 15);
        press("Manual Entry", "Cancel");
        press("Construction Codes", "Cancel");
        // Cancelling manual entry leads back to the codes dialog, which needs a Cancel of its own
        // before the run ends.
        EXPECT_EQ(result(), false);
        EXPECT_EQ(workflow->entry.displayText(), c.entry.displayText()) << "the manual entry never changes it";
    }
}

TEST_F(ConstructionWorkflowTest, ManualEntryRefusesBadTypingAndStoresWhatWasTyped) {
    commitAnswer = false;
    start(codes({"A1"}));
    press("Construction Codes", "Manual Entry");
    auto* box = control<QLineEdit>("Manual Entry", QStringLiteral("Construction codes"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // Puts the cursor at the end without selecting, so that typing adds to A1 and does not replace
    // it.
    box->end(false);
    for (const char* refused : {"/", ",", "_"}) {
        QTest::keyClicks(box, QString::fromUtf8(refused));
        EXPECT_EQ(box->text().toStdString(), "A1") << refused;
        EXPECT_EQ(text("Manual Entry", "Manual entry message"),
                  "Use up to 15 letters, numbers, spaces, periods, or dashes.");
    }
    test::screenshot(*waitFor("Manual Entry"), QStringLiteral("construction-manual-refused"));
    QTest::keyClicks(box, QStringLiteral("-"));
    EXPECT_EQ(box->text().toStdString(), "A1-");
    EXPECT_EQ(text("Manual Entry", "Manual entry message"), "") << "an accepted change clears the sentence";
    // Three characters are there already, so of the fifteen typed only the first twelve, B to M,
    // fit within the limit of 15.
    QTest::keyClicks(box, QStringLiteral("BCDEFGHIJKLMNOP"));
    EXPECT_EQ(box->text().toStdString(), "A1-BCDEFGHIJKLM") << "no sixteenth character";

    // The refused commit leaves the manual dialog open with its text. The attempt was recorded,
    // but the workflow's own entry still holds A1, as the check after Cancel shows.
    press("Manual Entry", "Commit");
    EXPECT_EQ(text("Manual Entry", "Manual entry message"),
              "Unable to save. Check the application status and try again.");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_TRUE(commits[0].manual);
    EXPECT_EQ(commits[0].manualText, "A1-BCDEFGHIJKLM");
    press("Manual Entry", "Cancel");
    EXPECT_EQ(workflow->entry.codes, (Codes{"A1"}));

    commitAnswer = true;
    press("Construction Codes", "Manual Entry");
    box = control<QLineEdit>("Manual Entry", QStringLiteral("Construction codes"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // Everything is selected so that the typed text replaces the A1 the box started with.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral(" POLE TOP-2 "));
    press("Manual Entry", "Commit");
    EXPECT_EQ(result(), true);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_TRUE(commits[1].manual);
    // The blanks at both ends count as typed text and are kept. A manual entry takes the place of
    // the codes, so the list of codes is empty.
    EXPECT_EQ(commits[1].manualText, " POLE TOP-2 ") << "committed as typed";
    EXPECT_TRUE(commits[1].codes.empty());
}

TEST_F(ConstructionWorkflowTest, TheViewerListsAFamilyInOrderAndPagesWithoutWrapping) {
    // The files are made out of order and with mixed case. A5.jpg checks that a file with another
    // ending is left out, while A6.PNG checks that the case of the ending does not matter.
    for (const char* name : {"A10.png", "A2.png", "A1.png", "Ab.png", "A2a.png", "a5.png", "A6.PNG", "A5.jpg"}) {
        addDrawing(name, kGreen);
    }
    addDrawing("B7.png", kBlue);
    start();
    press("Construction Codes", "Construction additional information");
    EXPECT_EQ(text("Construction Drawings", "Drawings status"), "Select A, B, or C to view the installed drawings.");
    EXPECT_FALSE(enabled("Construction Drawings", "<--"));
    EXPECT_FALSE(enabled("Construction Drawings", "-->"));
    EXPECT_FALSE(picture()->isEnabled());

    press("Construction Drawings", "A");
    std::vector<std::string> seen{text("Construction Drawings", "Drawing name")};
    EXPECT_FALSE(enabled("Construction Drawings", "<--"));
    // Pages forward until the button is disabled at the last drawing; if paging wrapped round,
    // this loop would not end.
    while (enabled("Construction Drawings", "-->")) {
        press("Construction Drawings", "-->");
        seen.push_back(text("Construction Drawings", "Drawing name"));
        EXPECT_TRUE(enabled("Construction Drawings", "<--"));
    }
    // Digits are compared as numbers, so A10 comes after A6 and not after A1. Letter case is
    // ignored, which puts a5 between A2a and A6, and Ab follows the numbered names.
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "A2", "A2a", "a5", "A6", "A10", "Ab"}));
    EXPECT_EQ(picture()->accessibleName().toStdString(), "Select construction Ab");
    press("Construction Drawings", "<--");
    EXPECT_EQ(text("Construction Drawings", "Drawing name"), "A10");

    // Another family starts again at its first drawing.
    press("Construction Drawings", "B");
    EXPECT_EQ(text("Construction Drawings", "Drawing name"), "B7");
    EXPECT_FALSE(enabled("Construction Drawings", "<--"));
    EXPECT_FALSE(enabled("Construction Drawings", "-->"));
    // The name appears at once but the picture is read later, so the colour can be checked only
    // after this wait.
    ASSERT_TRUE(test::waitUntil(pictureLoaded));
    EXPECT_EQ(shownColour(), kBlue.name().toStdString());
    test::screenshot(*waitFor("Construction Drawings"), QStringLiteral("construction-drawings"));

    press("Construction Drawings", "C");
    EXPECT_EQ(text("Construction Drawings", "Drawing name"), "");
    EXPECT_EQ(text("Construction Drawings", "Drawings status"), "No drawings installed for this family.");
    EXPECT_FALSE(enabled("Construction Drawings", "<--"));
    EXPECT_FALSE(enabled("Construction Drawings", "-->"));
    EXPECT_FALSE(picture()->isEnabled());
    // Switching to a family without drawings has to remove the picture of the family before.
    EXPECT_NE(shownColour(), kBlue.name().toStdString()) << "the page is empty";

    press("Construction Drawings", "Cancel");
    EXPECT_NE(waitFor("Construction Codes"), nullptr);
    press("Construction Codes", "Cancel");
    EXPECT_EQ(result(), false);
}

// No drawing is added, so the folder does not exist at all. The viewer treats that like an empty
// family and raises no error.
TEST_F(ConstructionWorkflowTest, WithoutADrawingsFolderAFamilyIsEmpty) {
    start();
    press("Construction Codes", "Construction additional information");
    press("Construction Drawings", "A");
    EXPECT_EQ(text("Construction Drawings", "Drawings status"), "No drawings installed for this family.");
    EXPECT_FALSE(enabled("Construction Drawings", "<--"));
    EXPECT_FALSE(enabled("Construction Drawings", "-->"));
    EXPECT_FALSE(picture()->isEnabled());
    test::screenshot(*waitFor("Construction Drawings"), QStringLiteral("construction-drawings-empty"));
}

// A picture whose header promises 20,000 by 20,000 pixels (a few bytes on
// disk, over a gigabyte decoded) is refused from its header with a sentence.
TEST_F(ConstructionWorkflowTest, ADrawingTooLargeToDecodeIsRefusedWithASentence) {
    // The length is given explicitly because the data contains zero bytes, and a string built from
    // the bare literal would end at the first of them.
    const std::string header(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x4e\x20\x00\x00\x4e\x20\x08"
        "\x02\x00\x00\x00\x6c\x12\xd1\x6e\x00\x00\x00\x08\x49\x44\x41\x54\x78\x9c\x03\x00\x00\x00\x00\x01"
        "\x48\x06\x89\xd2\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        65);
    fs::create_directories(drawings());
    {
        std::ofstream out(drawings() / "A1.png", std::ios::binary);
        out << header;
    }
    start();
    press("Construction Codes", "Construction additional information");
    press("Construction Drawings", "A");
    EXPECT_EQ(text("Construction Drawings", "Drawing name"), "A1");
    // The name is shown as soon as the family is chosen, while the refusal arrives only after the
    // file has been read.
    ASSERT_TRUE(test::waitUntil([&] {
        return text("Construction Drawings", "Drawings status") ==
               "Drawing unavailable: The drawing is too large to show.";
    })) << text("Construction Drawings", "Drawings status");
    EXPECT_FALSE(picture()->isEnabled());
}

TEST_F(ConstructionWorkflowTest, FastPagingNeverShowsAStalePictureAndAClickChoosesTheName) {
    addDrawing("A1.png", kRed);
    addDrawing("A2.png", kGreen);
    addDrawing("A3.png", kBlue);
    start(codes({"C7"}));
    // Only A2 is held back, so A1 and A3 load normally while its reading is still waiting.
    holdBack("A2.png");
    press("Construction Codes", "Construction additional information");
    press("Construction Drawings", "A");
    ASSERT_TRUE(test::waitUntil(pictureLoaded));
    EXPECT_EQ(shownColour(), kRed.name().toStdString());

    press("Construction Drawings", "-->");
    EXPECT_EQ(text("Construction Drawings", "Drawing name"), "A2");
    EXPECT_FALSE(picture()->isEnabled()) << "not chosen before its picture has loaded";
    // The button is disabled while A2 loads, so this click must neither choose a drawing nor close
    // the viewer.
    QTest::mouseClick(picture(), Qt::LeftButton);
    EXPECT_NE(openDialog(QStringLiteral("Construction Drawings")), nullptr);
    EXPECT_NE(shownColour(), kRed.name().toStdString()) << "the page was emptied";

    // Moves on while A2 is still being read. A3 has to load without waiting for it.
    press("Construction Drawings", "-->");
    ASSERT_TRUE(test::waitUntil(pictureLoaded));
    EXPECT_EQ(shownColour(), kBlue.name().toStdString());
    // A2 arrives now, after A3 is on screen. Its result belongs to a page already left and must
    // change neither the picture, the name nor the status.
    release->set_value();
    release.reset();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(shownColour(), kBlue.name().toStdString()) << "the late picture of A2 is dropped";
    EXPECT_EQ(text("Construction Drawings", "Drawing name"), "A3");
    EXPECT_EQ(text("Construction Drawings", "Drawings status"), "");

    // Choosing a drawing adds its name to the selection and commits at once, without Accept in the
    // codes dialog.
    QTest::mouseClick(picture(), Qt::LeftButton);
    EXPECT_EQ(result(), true);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].codes, (Codes{"C7", "A3"}));
}

TEST_F(ConstructionWorkflowTest, APictureThatCannotBeReadCannotBeChosen) {
    addDrawing("A1.png", kRed);
    test::writeFile(drawings() / "A2.png", "not a picture");
    start();
    press("Construction Codes", "Construction additional information");
    press("Construction Drawings", "A");
    ASSERT_TRUE(test::waitUntil(pictureLoaded));
    press("Construction Drawings", "-->");
    // The status is empty while a picture loads, so the first text to appear is the reason for the
    // failure.
    ASSERT_TRUE(test::waitUntil([] { return !text("Construction Drawings", "Drawings status").empty(); }));
    EXPECT_TRUE(text("Construction Drawings", "Drawings status").starts_with("Drawing unavailable: "))
        << text("Construction Drawings", "Drawings status");
    EXPECT_FALSE(picture()->isEnabled());
    // Going back to a readable drawing clears the sentence, so one bad file does not spoil the
    // rest of the family.
    press("Construction Drawings", "<--");
    ASSERT_TRUE(test::waitUntil(pictureLoaded));
    EXPECT_EQ(text("Construction Drawings", "Drawings status"), "");
}

TEST_F(ConstructionWorkflowTest, ClosingTheViewerWhileAPictureLoadsLeavesItAlone) {
    addDrawing("A1.png", kRed);
    start();
    holdBack("A1.png");
    press("Construction Codes", "Construction additional information");
    press("Construction Drawings", "A");
    // The viewer closes while its picture is still being read. The result that comes after the
    // release must not touch the closed dialog or bring it back.
    press("Construction Drawings", "Cancel");
    ASSERT_NE(waitFor("Construction Codes"), nullptr);
    release->set_value();
    release.reset();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(openDialog(QStringLiteral("Construction Drawings")), nullptr);
    press("Construction Codes", "Cancel");
    EXPECT_EQ(result(), false);
    EXPECT_TRUE(commits.empty());
}

TEST_F(ConstructionWorkflowTest, AFailedCommitOfADrawingReturnsToTheCodesWithTheNotice) {
    addDrawing("A1.png", kRed);
    commitAnswer = false;
    start(codes({"B4"}));
    press("Construction Codes", "Construction additional information");
    press("Construction Drawings", "A");
    ASSERT_TRUE(test::waitUntil(pictureLoaded));
    QTest::mouseClick(picture(), Qt::LeftButton);
    // A refused drawing closes the viewer all the same, and the codes dialog explains why nothing
    // was stored.
    EXPECT_EQ(text("Construction Codes", "Construction notice"),
              "Unable to save construction selection. Check the application status and try again.");
    // The chosen drawing stays in the selection although it was not stored, so Accept could try
    // again without another visit to the viewer.
    EXPECT_EQ(text("Construction Codes", "Selected construction"), "B4, A1");
    ASSERT_EQ(commits.size(), 1u);
    press("Construction Codes", "Cancel");
    EXPECT_EQ(result(), false);
}

TEST_F(ConstructionWorkflowTest, AdvancedOpensTheReferenceDocumentOrSaysWhyNot) {
    const fs::path document = drawings() / kConstructionReferenceFile;
    // The order of the cases matters: the file written for the second one stays on disk, so the
    // missing document has to come first.
    const struct {
        const char* label;
        bool present;
        bool opens;
        const char* notice;  // null: none
    } cases[] = {
        {"missing", false, true, "Construction PDF unavailable: No such file or directory"},
        {"no viewer", true, false, "No default PDF viewer could open the construction reference."},
        {"opened", true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.present) test::writeFile(document, "%PDF-1.4\n");
        openAnswer = c.opens;
        opened.clear();
        start();
        press("Construction Codes", "Construction additional information");
        press("Construction Drawings", "Advanced");
        // Advanced closes the viewer and returns to the codes dialog whether or not the document
        // could be opened.
        ASSERT_NE(waitFor("Construction Codes"), nullptr);
        if (c.notice != nullptr) {
            EXPECT_EQ(text("Construction Codes", "Construction notice"), c.notice);
        } else {
            EXPECT_FALSE(shown("Construction Codes", "Construction notice"));
        }
        // The opener is asked only when the file exists, so in the first case nothing is recorded
        // and its answer plays no part.
        EXPECT_EQ(opened, c.present ? std::vector<fs::path>{document} : std::vector<fs::path>{});
        press("Construction Codes", "Cancel");
        EXPECT_EQ(result(), false);
    }
}

TEST_F(ConstructionWorkflowTest, ThePictureIsAsTallAsTheWindowAllows) {
    const struct {
        int windowHeight;
        int pictureHeight;
    } cases[] = {{844, 360}, {1000, 360}, {600, 260}, {420, 120}, {400, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowHeight);
        // Resized before the run starts, so that the viewer opens against the new height.
        window->resize(390, c.windowHeight);
        start();
        press("Construction Codes", "Construction additional information");
        ASSERT_NE(picture(), nullptr);
        EXPECT_EQ(picture()->height(), c.pictureHeight);
        press("Construction Drawings", "Cancel");
        press("Construction Codes", "Cancel");
        // Waits for the run to end before the next case starts another in its place.
        result();
    }
}

TEST_F(ConstructionWorkflowTest, ButtonKindsKeepTheirColours) {
    const struct {
        int kind;
        QColor fill;
    } cases[] = {{0, QColor(211, 215, 220)}, {1, QColor(0, 103, 192)},  {2, QColor(20, 115, 55)},
                 {3, QColor(190, 0, 0)},     {4, QColor(255, 211, 64)}, {7, QColor(211, 215, 220)}};
    for (const auto& c : cases) {
        // The button is made without a parent, so the test has to own it.
        std::unique_ptr<QPushButton> button(ConstructionWorkflow::action(QStringLiteral("x"), c.kind));
        button->resize(120, 48);
        EXPECT_EQ(button->minimumHeight(), 48);
        // The pixel lies half way across and near the top edge, above the centred text, so it
        // shows the plain fill.
        EXPECT_EQ(button->grab().toImage().pixelColor(60, 6), c.fill) << c.kind;
    }
}

}  // namespace
}  // namespace pole::ui
