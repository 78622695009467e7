/*
 * Checks the home screen against a real database: the record card, its stepping, the tiles, the
 * inspection commands and the integrity indicator. Rows are inserted with raw SQL, a tile is
 * clicked by its accessible caption, and the result is read from the widgets, from the list of
 * visited screens and from the database. Two records matter throughout and can differ: the one the
 * card shows and the current one in the context. Stepping moves the first, while Edit and New
 * inspection change the second.
 */
#include "Screens/HomeScreen.h"

#include "Core/WeatherCondition.h"
#include "Documentation/DrawingModel.h"
#include "Ui/ContentDialog.h"
#include "Ui/Flyout.h"
#include "Ui/Style.h"
#include "Ui/TextBlock.h"
#include "support/ScreenFixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pole {
namespace {

class HomeScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    // Going home has to draw for real here, because after a deletion the screen navigates to the
    // neighbouring record through this callback and the tests then read the new card.
    HomeScreenTest() {
        context.navigation().home = [this](std::optional<std::int64_t> id) {
            visited.push_back("home");
            home.show(id);
        };
    }

    // Records 3, 7 and 12: the first two Completed, the last a rejected Draft
    // and the current record.
    void seed() { seedInto(*this); }
    // Takes the fixture as a parameter so that a second screen can be given the same rows. Record
    // 12 becomes current, which is why show(std::nullopt) opens on it. Its notes contain a line
    // feed, char(10), and a tab, char(9), to see how the card flattens them.
    static void seedInto(test::ScreenFixture& fixture) {
        fixture.raw().run(R"(
            INSERT INTO inspections(id, uuid, created_local, status, customer, inspector, weather, job_number,
                                    map_number, pole_number, vintage, species, preservative, class, height,
                                    original, effective, disposition, inspection_methods, notes)
            VALUES
            (3, '{00000000-0000-0000-0000-000000000003}', '2024-05-01 09:00:00', 'Completed', 'North Ridge Power',
             'Dana Reyes', 'Rain', 'J-1', 'M-3', 'P-3', '1971', 'SP', 'CCA', '4', '40', '38', '36', '', 'S', ''),
            (7, '{00000000-0000-0000-0000-000000000007}', '2024-05-01 10:00:00', 'Completed', 'North Ridge Power',
             'Dana Reyes', 'Rain', 'J-1', 'M-7', 'P-7', '1980', 'DF', 'P', '3', '45', '41', '40', '', 'S', ''),
            (12, '{00000000-0000-0000-0000-000000000012}', '2024-05-02 08:30:00', 'Draft', 'North Ridge Power',
             'Dana Reyes', 'Rain', 'J-1', 'M-12', 'P-12', '1965', 'SP', 'CCA', '5', '35', '33', '18', 'REJECT',
             'Bore,Sound', 'Heart rot at' || char(10) || 'groundline' || char(9) || 'shell thin'))");
        fixture.makeCurrent(12);
    }

    // A missing label gives a null string, so a comparison with the expected text fails instead of
    // crashing the test.
    QString countText() const {
        auto* label = page()->findChild<QLabel*>(QStringLiteral("recordCount"));
        return label != nullptr ? label->text() : QString();
    }

    // Null when the page has no card, as with an empty database; a test that is not sure of a card
    // has to check before reading it.
    ui::TextBlock* detail() const { return page()->findChild<ui::TextBlock*>(QStringLiteral("recordDetail")); }

    // The file name is read from a property of the button, so a test can tell the active and
    // inactive pictures apart without comparing pixels. No such tile gives a null string.
    QString iconOf(const QString& caption) const {
        QAbstractButton* tile = test::button(page(), caption);
        return tile != nullptr ? tile->property("iconFile").toString() : QString();
    }

    // Clicks a tile and lets the rebuilt page settle.
    void click(const QString& caption) {
        // ASSERT leaves just this helper, not the calling test, so the test goes on with its own
        // checks after a missing or disabled tile.
        QAbstractButton* tile = test::button(page(), caption);
        ASSERT_NE(tile, nullptr) << caption.toStdString();
        ASSERT_TRUE(tile->isEnabled()) << caption.toStdString();
        tile->click();
        QCoreApplication::processEvents();
    }

    screens::HomeScreen home{context};
};

// What the page shows, widget by widget: each visible control's kind, name,
// texts, picture, state and place in the window, sorted (in-place updates
// create widgets in another order than a build).
std::vector<std::string> pageContents(QWidget* window) {
    std::vector<std::string> lines;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the widget would show if the window did, so collapsed
        // controls drop out whatever the state of the window itself.
        if (!widget->isVisibleTo(window)) continue;
        // Mapped to the window, places can be compared even when the two pages nest their widgets
        // differently.
        const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
        std::string line = std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() +
                           " [" + widget->accessibleName().toStdString() + "] tip [" + widget->toolTip().toStdString() +
                           "] " + (widget->isEnabled() ? "enabled" : "disabled") + " at " + std::to_string(place.x()) +
                           "," + std::to_string(place.y()) + " " + std::to_string(place.width()) + "x" +
                           std::to_string(place.height());
        if (auto* label = qobject_cast<QLabel*>(widget)) line += " text [" + label->text().toStdString() + "]";
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            line += " icon [" + button->property("iconFile").toString().toStdString() + "]";
        }
        // The height needed at the present width shows a stale layout that the text alone would
        // hide, and the runs show a colour left over from the record before.
        if (auto* block = qobject_cast<ui::TextBlock*>(widget)) {
            line += " height " + std::to_string(block->heightForWidth(block->width()));
            for (const ui::TextRun& run : block->runs()) {
                line += " [" + run.text.toStdString() + "] " + run.colour.name().toStdString();
            }
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Records whose cards take one, two and three lines, one in danger with the
// longest texts, one without notes, beside those of seed().
constexpr const char* kVariedRecords = R"(
    INSERT INTO inspections(id, uuid, created_local, status, customer, inspector, weather, job_number,
                            map_number, location, township, township_direction, range_number, range_direction,
                            section, side, pole_number, vintage, species, preservative, class, height, original,
                            effective, disposition, construction_codes, inspection_methods, notes)
    VALUES
    (15, '{00000000-0000-0000-0000-000000000015}', '2024-05-02 09:00:00', 'Completed', 'North Ridge Power',
     'Dana Reyes', 'Rain', 'J-1', 'M-15 north of the river crossing at the old county line', 'Quarry Lane feeder 3',
     14, 'N', 35, 'E', 7, 'A', 'P-15', '1958', 'WC', 'PENTA', 'H1', '65', '52', '31', 'DANGER', 'A1,B4,C2',
     'Bore,Excavate,Sound,Visual', 'Shell rot at groundline on the road side. Woodpecker holes above the arm.'),
    (20, '{00000000-0000-0000-0000-000000000020}', '2024-05-02 09:30:00', 'Completed', 'North Ridge Power',
     'Dana Reyes', 'Rain', 'J-1', 'M-20', '', NULL, 'N', NULL, 'W', NULL, '', 'P-20', '1990', 'DF', 'P', '2',
     '50', '44', '44', '', '', 'Visual', ''),
    (21, '{00000000-0000-0000-0000-000000000021}', '2024-05-02 10:00:00', 'Draft', 'North Ridge Power',
     'Dana Reyes', 'Rain', 'J-1', 'M-21', 'Ridge Top substation tap behind the water tower on Canal Street', 5,
     'S', 2, 'W', 36, 'NE', 'P-21', '1971', 'SP', 'CCA', '4', '40', '38', '36', 'REJECT', 'A1',
     'Bore,Sound', 'Pole leaning about five degrees.'))";

TEST_F(HomeScreenTest, PrevAndNextShowExactlyWhatABuildShows) {
    // This screen steps in place; a second one, on a copy of the same records
    // in a window of its own, is built afresh for every step.
    test::ScreenFixture built;
    // Declared after the fixture whose context it uses, so it is destroyed first.
    screens::HomeScreen builtHome{built.context};
    // The cast gives both elements the same pointer type; without it the type of the braced list
    // could not be deduced.
    for (test::ScreenFixture* fixture : {static_cast<test::ScreenFixture*>(this), &built}) {
        seedInto(*fixture);
        fixture->raw().run(kVariedRecords);
    }
    // Both databases get the same statement, so a difference between the pages comes from the way
    // they were drawn and not from their records.
    const auto change = [&](const std::string& sql) {
        raw().run(sql);
        built.raw().run(sql);
    };
    // asked is the id that the step should request, which need not exist any more. The second
    // screen is built for that same id, so both must also agree on what to show in its place.
    const auto compare = [&](const std::string& step, std::int64_t asked) {
        SCOPED_TRACE(step);
        builtHome.show(asked);
        QCoreApplication::processEvents();
        // The list comes first because its failure names the widget that differs; the picture then
        // catches what the list does not describe, such as painting.
        EXPECT_EQ(pageContents(&window), pageContents(&built.window));
        EXPECT_TRUE(window.grab().toImage() == built.window.grab().toImage());
    };

    // Starts on the oldest record by its id, since without one the current record 12 would open.
    home.show(3);
    // 3 -> 21 with NEXT and back with PREV, in place all the way.
    const std::vector<std::int64_t> ids{3, 7, 12, 15, 20, 21};
    for (std::size_t i = 1; i < ids.size(); ++i) {
        click("Next record");
        compare("NEXT to " + std::to_string(ids[i]), ids[i]);
    }
    EXPECT_TRUE(screenshot("home-stepped-to-21.png"));
    // The test against zero happens before the decrement, which suits an unsigned index: with six
    // ids, i starts at 5, the first pass uses 4 (record 20), the last uses 0 (record 3), and then
    // the loop ends.
    for (std::size_t i = ids.size() - 1; i-- > 0;) {
        click("Previous record");
        compare("PREV to " + std::to_string(ids[i]), ids[i]);
    }
    // The records change under the screen between two taps.
    change("UPDATE inspections SET status='Completed' WHERE id=12");
    click("Next record");
    compare("NEXT after record 12 was completed elsewhere", 7);
    // The card shows 7, whose next record was 12. NEXT still leads to 12, which is gone, and both
    // screens fall back to record 3.
    change("DELETE FROM inspections WHERE id=12");
    click("Next record");
    compare("NEXT to a record deleted elsewhere: the oldest", 12);
    // From record 3 the next one was 7. With no rows left, a step has to end in the same empty
    // page that a build gives.
    change("DELETE FROM inspections");
    click("Next record");
    compare("NEXT once every record is gone", 7);
    change(R"(INSERT INTO inspections(id, uuid, created_local, status, customer, pole_number, notes)
              VALUES (30, '{00000000-0000-0000-0000-000000000030}', '2024-05-03 08:00:00', 'Completed', 'C',
                      'P-30', 'back'))");
    // The empty page has NEXT disabled, so the way back to a card is to ask for the record
    // directly. The new row also leaves many columns unset.
    home.showRecord(30);
    compare("a record again", 30);
}

TEST_F(HomeScreenTest, TheCardActsOnTheRecordItShowsAfterSteps) {
    seed();
    home.show(std::nullopt);  // record 12
    // From 12 to 7 in place. The buttons of the card must now act on 7, although the page was
    // built for 12.
    click("Previous record");
    // Three records exist, but the Draft 12 is not counted: 3 and 7 make two, and deleting 7
    // leaves one.
    EXPECT_EQ(countText(), "Records:  2");
    test::click(page(), "Delete record");
    EXPECT_NE(test::dialogText("Delete record?").indexOf("remove P-7 from"), -1);
    test::answerDialog("Delete record?", "Confirm delete");
    // The work after the confirmation may outlast the click, so the database is read once no
    // dialog is open.
    ASSERT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
    EXPECT_EQ(raw().number("SELECT count(*) FROM inspections WHERE id=7"), 0);
    EXPECT_EQ(lastVisit(), "home");  // to the neighbour, the record after 7
    EXPECT_TRUE(detail()->text().startsWith("P-12 ")) << detail()->text().toStdString();
    EXPECT_EQ(countText(), "Records:  1");

    // With 7 gone, the record before 12 is 3, which Edit then makes current.
    click("Previous record");
    click("Edit record");
    EXPECT_EQ(context.inspection().id, 3);
    EXPECT_EQ(lastVisit(), "pole");
}

TEST_F(HomeScreenTest, SeededRecordsStepThroughTheCard) {
    seed();
    home.show(std::nullopt);
    EXPECT_EQ(context.screenKey(), "home");
    EXPECT_EQ(window.windowTitle(), "Orlantic - HOME");
    EXPECT_FALSE(context.frame()->statusText->isVisible());

    EXPECT_EQ(countText(), "Records:  2");
    ASSERT_NE(detail(), nullptr);
    // The card joins species and preservative to SPCCA, writes class and height as 5\35 (the
    // doubled backslash is C++ escaping) and puts the original and effective values together as
    // 33-18.
    EXPECT_TRUE(detail()->text().startsWith("P-12  | 1965 | SPCCA | 5\\35 |  | 33-18 | Bore, Sound"))
        << detail()->text().toStdString();
    // The line feed and the tab in the stored notes each came out as one space.
    EXPECT_TRUE(detail()->text().endsWith(" Heart rot at groundline shell thin"));
    // The methods of a rejected pole in red, the rest in black.
    ASSERT_GE(detail()->runs().size(), 2u);
    EXPECT_EQ(detail()->runs()[1].text, "Bore, Sound");
    EXPECT_EQ(detail()->runs()[1].colour, ui::colour::errorRed);
    EXPECT_EQ(detail()->runs()[0].colour, QColor(0, 0, 0));
    EXPECT_EQ(iconOf("Continue inspection"), "new.png");
    EXPECT_EQ(iconOf("Next record"), "next inactive.png");
    EXPECT_FALSE(test::button(page(), "Next record")->isEnabled());
    EXPECT_EQ(iconOf("Header information"), "header_001.png");
    EXPECT_TRUE(screenshot("home-seeded.png"));

    click("Previous record");
    EXPECT_TRUE(detail()->text().startsWith("P-7 ")) << detail()->text().toStdString();
    // Record 7 has no disposition, so the red of record 12 must not survive the step.
    EXPECT_EQ(detail()->runs()[1].colour, QColor(0, 0, 0));
    EXPECT_TRUE(test::button(page(), "Next record")->isEnabled());
    EXPECT_EQ(context.inspection().id, 12);  // moving does not change the current record

    click("Previous record");
    EXPECT_TRUE(detail()->text().startsWith("P-3 "));
    EXPECT_FALSE(test::button(page(), "Previous record")->isEnabled());
    EXPECT_EQ(iconOf("Previous record"), "previous inactive.png");

    click("Next record");
    EXPECT_TRUE(detail()->text().startsWith("P-7 "));
    click("Next record");
    EXPECT_TRUE(detail()->text().startsWith("P-12 "));
    EXPECT_FALSE(test::button(page(), "Next record")->isEnabled());
}

TEST_F(HomeScreenTest, HeaderTileAndInspectionTileFollowTheHeaderCheck) {
    seed();
    home.show(std::nullopt);
    EXPECT_EQ(iconOf("Header information"), "header_001.png");
    EXPECT_NE(test::button(page(), "Continue inspection"), nullptr);

    // Changed in memory without saving: the tiles follow the record in the context, not its stored
    // row.
    context.inspection().header.weather = "";
    home.show(std::nullopt);
    EXPECT_EQ(iconOf("Header information"), "header required_001.png");
    EXPECT_EQ(test::button(page(), "Continue inspection"), nullptr);  // collapsed

    click("Header information");
    EXPECT_EQ(lastVisit(), "header");
    // The inspection tile leads there too while the header fails its check.
    home.openInspection();
    // Exactly two visits: the direct calls to show() bypass navigation, so they leave no "home" in
    // the list.
    EXPECT_EQ(visited, (std::vector<std::string>{"header", "header"}));
}

TEST_F(HomeScreenTest, EditAndNewInspectionTiles) {
    seed();
    home.show(std::nullopt);
    click("Previous record");  // the card shows record 7

    // Refused while a long operation runs; the current record stays.
    HeldFlag::Hold busyHold = context.busy().hold();
    click("Edit record");
    ui::ContentDialog* wait = test::waitForDialog("Please wait");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(context.inspection().id, 12);
    // The notice has to be gone before the next click, since an open dialog would still count as
    // one.
    wait->hide();
    ASSERT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
    busyHold.release();

    // An almost empty model is enough: it makes the pointer non-null, so finding null afterwards
    // proves that Edit dropped it.
    context.setDrawing(std::make_shared<DrawingModel>(
        "", [](const std::string&) {}, CalculatorLayer{}));
    click("Edit record");
    EXPECT_EQ(context.inspection().id, 7);
    EXPECT_EQ(context.drawing(), nullptr) << "the drawing belonged to the record before";
    EXPECT_EQ(lastVisit(), "pole");

    // A Completed current record with a sound header: a new Draft from it,
    // whose weather the weather service has the last word on, even with an
    // empty text; it is asked with the new header, the weather cut to its
    // condition.
    std::vector<Header> asked;
    std::string observed = "Sunny 3mph-N 70F";
    // The callback refers to local variables, so it must not run after this test's body has ended.
    context.navigation().newRecordWeather = [&](const Header& header) {
        asked.push_back(header);
        return observed;
    };
    // The seed has three rows and a pass adds one, hence 4 and then 5. The first pass gets a
    // weather text, the second an empty one.
    for (const std::int64_t count : {4, 5}) {
        SCOPED_TRACE(observed);
        // The pass before left its new Draft current. New inspection is offered for a Completed
        // record, so record 7 is loaded again.
        context.inspection() = context.database()->loadInspection(7);
        home.show(std::nullopt);
        ASSERT_NE(test::button(page(), "New inspection"), nullptr);
        click("New inspection");
        EXPECT_GT(context.inspection().id, 12);
        EXPECT_EQ(context.inspection().status, kStatusDraft);
        EXPECT_EQ(context.inspection().header.jobNumber, "J-1");
        EXPECT_EQ(raw().number("SELECT count(*) FROM inspections"), count);
        EXPECT_EQ(lastVisit(), "pole");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().jobNumber, "J-1");
        EXPECT_EQ(asked.back().weather, weatherCondition(context.database()->loadInspection(7).header.weather));
        // The observed text is stored word for word, with wind and temperature, unlike the
        // shortened weather in the question. In the second pass an empty answer replaces the
        // copied weather too.
        EXPECT_EQ(context.database()->loadInspection(context.inspection().id).header.weather, observed);
        // Prepares the second pass, in which the service answers with nothing.
        observed.clear();
    }
}

TEST_F(HomeScreenTest, EmptyDatabase) {
    home.show(std::nullopt);
    EXPECT_EQ(countText(), "Records:  0");
    const QList<QLabel*> labels = page()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* label) { return label->text() == "No inspection records."; }));
    EXPECT_EQ(detail(), nullptr);
    EXPECT_EQ(test::button(page(), "Edit record"), nullptr);  // collapsed
    EXPECT_FALSE(test::button(page(), "Previous record")->isEnabled());
    EXPECT_FALSE(test::button(page(), "Next record")->isEnabled());
    EXPECT_EQ(iconOf("Previous record"), "previous inactive.png");
    // A fresh, unsaved record: no inspection tile; the header form is the way in.
    EXPECT_EQ(test::button(page(), "New inspection"), nullptr);
    EXPECT_EQ(iconOf("Settings"), "settings focus.png") << "no inspector is configured";
    // The settings tile is drawn from the settings at build time, so the page is built again
    // before the picture is read.
    context.settings().Inspector = "Dana Reyes";
    home.show(std::nullopt);
    EXPECT_EQ(iconOf("Settings"), "settings.png");
    EXPECT_TRUE(screenshot("home-empty.png"));

    for (const auto& [tile, place] : {std::pair{"File", "files"}, std::pair{"Settings", "settings"}}) {
        click(tile);
        EXPECT_EQ(lastVisit(), place);
    }
    click("Exit");
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HomeScreenTest, IntegrityIndicator) {
    home.show(std::nullopt);
    // "Unavailable" until the check answers; then the indicator on screen
    // follows without the screen being built again.
    QAbstractButton* waiting = test::button(page(), "Database integrity: Unavailable");
    // Kept to compare below: the same button under a new name proves that the indicator was
    // updated and not replaced.
    ASSERT_NE(waiting, nullptr);
    home.integrityText = "ok";
    home.showIntegrityText();
    QAbstractButton* dot = test::button(page(), "Database integrity: ok");
    EXPECT_EQ(dot, waiting);
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(home.integrityTimer, nullptr);
    // Seven seconds, in milliseconds; opening the flyout starts the timer.
    EXPECT_EQ(home.integrityTimer->interval(), 7000);
    EXPECT_FALSE(home.integrityTimer->isActive());
    dot->click();
    EXPECT_TRUE(home.integrityFlyout->isOpen());
    EXPECT_TRUE(home.integrityTimer->isActive());
    // The tick closes the flyout and stops the timer.
    QMetaObject::invokeMethod(home.integrityTimer.data(), "timeout");
    EXPECT_FALSE(home.integrityFlyout->isOpen());
    EXPECT_FALSE(home.integrityTimer->isActive());

    home.integrityText = "Unavailable";
    home.show(std::nullopt);
    EXPECT_NE(test::button(page(), "Database integrity: Unavailable"), nullptr);

    // Leaving the page closes the flyout and stops its timer.
    dot = test::button(page(), "Database integrity: Unavailable");
    dot->click();
    // Copies are taken because leavePage() clears the screen's own pointers. A QPointer turns null
    // when its object is deleted, so the checks below accept a flyout or timer that is either gone
    // or stopped.
    const QPointer<ui::Flyout> flyout = home.integrityFlyout;
    const QPointer<QTimer> timer = home.integrityTimer;
    ASSERT_TRUE(flyout->isOpen());
    context.leavePage();
    EXPECT_FALSE(flyout != nullptr && flyout->isOpen());
    EXPECT_FALSE(timer != nullptr && timer->isActive());
    EXPECT_EQ(home.integrityFlyout, nullptr);
    EXPECT_EQ(home.integrityTimer, nullptr);
    EXPECT_EQ(context.frame()->fullHeightElement, nullptr);
}

}  // namespace
}  // namespace pole
