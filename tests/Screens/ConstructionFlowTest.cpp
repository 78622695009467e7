/*
 * Drives the construction code dialogs from the pole screen's button to the stored record. A
 * choice can come from the family dialogs, from manual text or from the drawings viewer, and the
 * tests compare the database row, the record in memory and the caption on the pole screen. The
 * fixture logs navigation, so the last visit tells whether the pole screen was shown again after a
 * save or left alone after a cancel. A refused Accept keeps the codes dialog open with a notice,
 * and a test has to cancel it before it can go on.
 */
#include "Screens/ConstructionFlow.h"
#include "Screens/PoleScreen.h"

#include "Records/Database.h"
#include "Ui/Accessibility.h"
#include "support/ScreenFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The pole screen of a new stored record; its construction button starts the
// flow as the application does. The drawings are the delivered ones beside
// the test program.
class ConstructionFlowTest : public ::testing::Test, public test::ScreenFixture {
protected:
    void SetUp() override {
        // The visit is logged before the flow starts. As long as nothing leads back to the pole
        // screen, "construction" therefore stays the last entry.
        context.navigation().construction = [this] {
            visited.push_back("construction");
            context.start(QStringLiteral("Construction"), [this] { return construction.run(); });
        };
        context.navigation().pole = [this] {
            visited.push_back("pole");
            pole.show();
        };
        // Reports success, unlike a missing viewer, so a failure seen by a test comes from the
        // flow's own check of the file. The recorded paths show whether the opener was reached at
        // all.
        construction.openDocument = [this](const fs::path& file) {
            opened.push_back(file);
            return true;
        };
        context.inspection() = context.database()->createInspection(std::nullopt);
        context.database()->savePole(context.inspection());
        pole.show();
    }

    // Runs before the fixture's members are destroyed, so a dialog left open by a failed assertion
    // is closed while its flow and context still exist.
    void TearDown() override { test::closeDialogs(); }

    // The stored construction: mode, order, manual text and the code list.
    std::string stored() const {
        // The row comes back as one string with its columns joined by "|". Two codes chosen in
        // order read "codes|A1, B4||A1,B4", with the manual text empty in third place.
        return raw().query(
            "SELECT construction_mode, construction_order, construction_manual, construction_codes FROM inspections "
            "WHERE id = " +
            std::to_string(context.inspection().id));
    }

    // The pole screen's construction button, as the user taps it.
    void startConstruction() {
        QAbstractButton* button = nullptr;
        for (auto* candidate : page()->findChildren<QPushButton*>()) {
            // The accessible name ends with the current construction and so changes from record to
            // record, which is why the search goes by its fixed beginning.
            if (candidate->accessibleName().startsWith(QStringLiteral("Construction "))) button = candidate;
        }
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The dialog of that title, once it is open.
    static ui::ContentDialog* dialog(const char* title) { return test::waitForDialog(QString::fromUtf8(title)); }

    static std::string label(const char* title, const char* name) {
        ui::ContentDialog* shown = dialog(title);
        auto* found = shown != nullptr ? ui::findByAccessibleName<QLabel>(shown, QString::fromUtf8(name)) : nullptr;
        // A missing dialog, a missing label and a hidden one all read "(none)", so a comparison
        // fails with a readable text instead of a null pointer.
        return found != nullptr && found->isVisibleTo(shown) ? found->text().toStdString() : "(none)";
    }

    void answer(const char* title, const char* button) {
        test::answerDialog(QString::fromUtf8(title), QString::fromUtf8(button));
    }

    bool finished() {
        // Waits for the context's dialog flag as well as the window, since the flow may still be
        // at work when the dialog is gone. It returns false if that does not happen in time, so
        // callers wrap it in an assertion.
        return test::waitUntil(
            [&] { return !context.dialogOpen() && test::openDialog("Construction Codes") == nullptr; });
    }

    bool poleShows(const char* construction) const {
        // Looks for the exact name, so "B4" does not match a pole screen that shows "A1, B4".
        return ui::findByAccessibleName<QPushButton>(
                   page(), QStringLiteral("Construction ") + QString::fromUtf8(construction)) != nullptr;
    }

    std::vector<fs::path> opened;
    screens::ConstructionFlow construction{context};
    screens::PoleScreen pole{context};
};

TEST_F(ConstructionFlowTest, FamilyBNumberFourAcceptedIsStoredAndShownOnThePoleScreen) {
    startConstruction();
    ui::ContentDialog* codes = dialog("Construction Codes");
    ASSERT_NE(codes, nullptr);
    test::screenshotOf(codes, "construction-codes-in-app.png");
    answer("Construction Codes", "B");
    test::screenshotOf(dialog("B Construction"), "construction-family-in-app.png");
    answer("B Construction", "4");
    EXPECT_EQ(label("Construction Codes", "Selected construction"), "B4");
    answer("Construction Codes", "Accept");
    ASSERT_TRUE(finished());

    // Mode, order, empty manual text and code list: a single code is both the order and the list.
    EXPECT_EQ(stored(), "codes|B4||B4");
    EXPECT_EQ(context.inspection().constructionCodes, std::set<std::string>{"B4"});
    EXPECT_TRUE(status().starts_with("Saved locally.")) << status();
    EXPECT_EQ(lastVisit(), "pole");
    EXPECT_TRUE(poleShows("B4"));
    screenshot("pole-after-construction.png");
}

TEST_F(ConstructionFlowTest, AManualTextIsStoredAsManualAndASlashIsRefused) {
    // Starting with a code shows two things: the manual box is filled with it, and committing a
    // manual text removes it from the record.
    context.inspection().constructionCodes = {"A1"};
    context.database()->savePole(context.inspection());
    pole.show();
    startConstruction();
    answer("Construction Codes", "Manual Entry");
    ui::ContentDialog* manual = dialog("Manual Entry");
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(ui::findByAccessibleName<QLineEdit>(manual, QStringLiteral("Construction codes"))->text().toStdString(),
              "A1");
    test::type(manual, "Construction codes", "POLE TOP-2");
    auto* box = ui::findByAccessibleName<QLineEdit>(manual, QStringLiteral("Construction codes"));
    // Typed as a key press so that it passes through the box's input check, which drops the
    // character and shows the message.
    QTest::keyClicks(box, QStringLiteral("/"));
    EXPECT_EQ(box->text().toStdString(), "POLE TOP-2");
    EXPECT_EQ(label("Manual Entry", "Manual entry message"),
              "Use up to 15 letters, numbers, spaces, periods, or dashes.");
    test::screenshotOf(manual, "construction-manual-in-app.png");
    answer("Manual Entry", "Commit");
    ASSERT_TRUE(finished());

    // The order and the code list are empty now, so A1 does not linger beside the manual text.
    EXPECT_EQ(stored(), "manual||POLE TOP-2|");
    EXPECT_EQ(lastVisit(), "pole");
    EXPECT_TRUE(poleShows("POLE TOP-2"));
}

TEST_F(ConstructionFlowTest, ARecordWithFourCodesIsRefusedOnAcceptAndKeptAsItWas) {
    // One code more than Accept allows, put into the record directly because the limit is applied
    // when saving.
    context.inspection().constructionCodes = {"A1", "B2", "C3", "C4"};
    context.inspection().fields["construction_order"] = "C4, A1";
    context.database()->savePole(context.inspection());
    pole.show();
    const std::string before = stored();
    const Inspection current = context.inspection();

    startConstruction();
    // The stored order comes first with C4 and A1, and the codes it does not name, B2 and C3,
    // follow in sorted order.
    EXPECT_EQ(label("Construction Codes", "Selected construction"), "C4, A1, B2, C3");
    // Clicks without expecting the dialog to close, because a refused Accept leaves it open.
    test::click(dialog("Construction Codes"), "Accept");
    EXPECT_EQ(status(), "Construction codes were not saved: Select at most three construction codes.");
    EXPECT_EQ(label("Construction Codes", "Construction notice"),
              "Unable to save construction codes. Check the application status and try again.");
    // Neither the row nor the record in memory may be trimmed to three codes by the failed
    // attempt.
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(context.inspection().fields, current.fields);
    EXPECT_EQ(context.inspection().constructionCodes, current.constructionCodes);
    answer("Construction Codes", "Cancel");
    ASSERT_TRUE(finished());
    EXPECT_EQ(lastVisit(), "construction") << "the pole screen is not built again";
}

TEST_F(ConstructionFlowTest, ChoosingADeliveredDrawingStoresItsName) {
    context.inspection().constructionCodes = {"A1"};
    context.database()->savePole(context.inspection());
    pole.show();
    startConstruction();
    answer("Construction Codes", "Construction additional information");
    ui::ContentDialog* viewer = dialog("Construction Drawings");
    ASSERT_NE(viewer, nullptr);
    test::click(viewer, "B");
    // Three steps on from the drawing that B brings up end at B4.
    for (int step = 0; step < 3; ++step) test::click(viewer, "-->");
    EXPECT_EQ(label("Construction Drawings", "Drawing name"), "B4");
    auto* picture = viewer->findChild<QPushButton*>(QStringLiteral("constructionPicture"));
    ASSERT_NE(picture, nullptr);
    // The picture can be chosen once it is enabled, which need not be the case right after the
    // last step, so a click without waiting could be lost.
    ASSERT_TRUE(test::waitUntil([&] { return picture->isEnabled(); }));
    EXPECT_EQ(picture->accessibleName().toStdString(), "Select construction B4");
    test::screenshotOf(viewer, "construction-drawings-in-app.png");
    QTest::mouseClick(picture, Qt::LeftButton);
    ASSERT_TRUE(finished());

    // The chosen drawing is added after the existing A1 and does not replace it. The order is
    // written with a comma and a space, the code list with a comma alone.
    EXPECT_EQ(stored(), "codes|A1, B4||A1,B4");
    EXPECT_TRUE(poleShows("A1, B4"));
}

TEST_F(ConstructionFlowTest, AdvancedSaysTheReferenceDocumentIsNotInstalled) {
    const std::string before = stored();
    startConstruction();
    answer("Construction Codes", "Construction additional information");
    // Leaves the viewer and returns to the codes dialog, where the notice appears.
    answer("Construction Drawings", "Advanced");
    EXPECT_EQ(label("Construction Codes", "Construction notice"),
              "Construction PDF unavailable: No such file or directory");
    // The missing file is noticed before the opener is called, as the opener would have reported
    // success.
    EXPECT_TRUE(opened.empty());
    test::screenshotOf(dialog("Construction Codes"), "construction-codes-notice-in-app.png");
    answer("Construction Codes", "Cancel");
    ASSERT_TRUE(finished());
    EXPECT_EQ(stored(), before);
}

// What happens to an Accept when the record or the screen changed, or the
// record cannot be stored, while the dialog was open.
TEST_F(ConstructionFlowTest, AnAcceptAfterTheRecordOrScreenChanged) {
    struct Case {
        const char* label;
        // Runs after C2 has been chosen and before Accept is clicked.
        std::function<void(ConstructionFlowTest&)> meanwhile;
        bool stored;
        const char* status;  // the start of the status line
    };
    const std::vector<Case> cases{
        {"another screen came up", [](ConstructionFlowTest& t) { t.context.setScreen("home", "HOME"); }, true,
         "Saved locally."},
        {"the record went from the database",
         [](ConstructionFlowTest& t) {
             t.raw().run("DELETE FROM inspections WHERE id = " + std::to_string(t.context.inspection().id));
         },
         false, "Save failed: "},
        {"another record became current",
         [](ConstructionFlowTest& t) {
             // Keeps the id of the record the dialog was opened for. The new current record gets
             // that id plus 1000, so the two cannot be taken for each other and the codes must not
             // end up in the wrong record.
             const std::int64_t id = t.context.inspection().id;
             t.context.inspection() = t.context.database()->createInspection(std::nullopt);
             t.context.database()->savePole(t.context.inspection());
             t.context.inspection().id = id + 1000;
         },
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh record for each pass, because an earlier case may have deleted the last one or
        // replaced it in memory.
        context.inspection() = context.database()->createInspection(std::nullopt);
        context.database()->savePole(context.inspection());
        pole.show();
        // Otherwise the last visit could come from the previous pass.
        visited.clear();
        context.setStatus("");
        startConstruction();
        answer("Construction Codes", "C");
        answer("C Construction", "2");
        ASSERT_NE(dialog("Construction Codes"), nullptr);
        c.meanwhile(*this);
        // Taken after the change and before Accept, since the change itself may replace the record
        // in memory. What follows is then the effect of Accept alone.
        const Inspection meanwhile = context.inspection();
        // A refused Accept keeps the dialog open.
        test::click(dialog("Construction Codes"), "Accept");
        // A successful save closes the dialog, and the status is complete once the flow has
        // finished. After a refusal there is nothing to wait for until Cancel.
        if (c.stored) ASSERT_TRUE(finished());
        EXPECT_TRUE(status().starts_with(c.status)) << status();
        if (c.stored) {
            EXPECT_EQ(stored(), "codes|C2||C2");
        } else {
            EXPECT_EQ(label("Construction Codes", "Construction notice"),
                      "Unable to save construction codes. Check the application status and try again.");
            EXPECT_EQ(context.inspection().fields, meanwhile.fields) << "the record in memory is as it was";
            EXPECT_EQ(context.inspection().constructionCodes, meanwhile.constructionCodes);
            answer("Construction Codes", "Cancel");
            ASSERT_TRUE(finished());
        }
        EXPECT_EQ(lastVisit(), "construction") << "the pole screen is not built again";
        // Undoes the move to the home screen in the first case, so the next pass starts from the
        // pole screen.
        context.setScreen("pole", "ENTER POLE RECORD");
    }
}

TEST_F(ConstructionFlowTest, NothingOpensWhileADialogIsShowing) {
    // Holds the flag that an open dialog would hold, without showing one.
    HeldFlag::Hold dialogHold = context.dialogOpen().hold();
    context.setStatus("");
    startConstruction();
    // Gives a dialog that was queued by the click the chance to appear, so that its absence means
    // something.
    QCoreApplication::processEvents();
    EXPECT_EQ(test::openDialog("Construction Codes"), nullptr);
    // The click is ignored without a message.
    EXPECT_EQ(status(), "");
    dialogHold.release();
}

}  // namespace
}  // namespace pole
