/*
 * Builds form fields, grids, picture buttons and the ribbon through the UI's builder functions and
 * checks the widgets that come back. Most field tests follow one path: build into a panel, find
 * the heading label, change the widget, then compare the values the callback collected and the
 * label's colour and weight. The grid tests fill a panel with numbered children, hand it to a grid
 * builder and read the resulting cells in child order. Widgets need the application object, which
 * the fixture provides before each test body runs.
 */
#include "Ui/Accessibility.h"
#include "Ui/BrandChoice.h"
#include "Ui/Columns.h"
#include "Ui/ContentDialog.h"
#include "Ui/FormFields.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/Style.h"
#include "Ui/TabletRibbon.h"
#include "Ui/Validity.h"
#include "Ui/VisualTree.h"
#include "UiTestApplication.h"
#include "support/GridCells.h"
#include "support/Headings.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

class BuildersTest : public ::testing::Test {
protected:
    // Qt cannot construct a QWidget before a QApplication exists, so this has to run ahead of
    // every test body.
    void SetUp() override { test::uiApplication(); }
};

std::filesystem::path asset(const char* name) { return test::testDataPath("../assets") / name; }

struct Mark {
    QColor colour;
    bool bold = false;
};

// The colour is read from the label's palette and not from drawn pixels, so a style sheet that
// overrides the palette goes unnoticed here. The style sheet test grabs images for that reason.
Mark markOf(const QLabel* label) { return Mark{label->palette().color(QPalette::WindowText), label->font().bold()}; }

// ASSERT_NE leaves this helper only, before the null label would be read; the calling test goes on
// with its next line.
void expectValidMark(const QLabel* label) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(markOf(label).colour, QColor(0, 0, 0));
    EXPECT_EQ(label->font().weight(), QFont::Normal);
}

// The weight is compared exactly, so a label that is merely heavier than normal does not count as
// marked.
void expectInvalidMark(const QLabel* label) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(markOf(label).colour, QColor(190, 0, 0));
    EXPECT_EQ(label->font().weight(), QFont::Bold);
}

TEST_F(BuildersTest, MarkValiditySwitchesColourAndWeight) {
    QLabel label("Pole number");
    markValidity(&label, false);
    expectInvalidMark(&label);
    EXPECT_EQ(label.palette().color(QPalette::WindowText).alpha(), 255);
    markValidity(&label, true);
    expectValidMark(&label);
    markValidity(&label, false);
    expectInvalidMark(&label);
    markValidity(nullptr, true);  // no label, no harm
}

// The program runs with an application style sheet, which must not undo the mark.
TEST_F(BuildersTest, MarkValidityShowsUnderTheApplicationStyleSheet) {
    // The style sheet belongs to the application object, which outlives this test, so the old one
    // is kept and put back once both images are taken. The expectations come after that and cannot
    // leave it changed.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(applicationStyleSheet());
    QLabel label("Pole number");
    markValidity(&label, false);
    label.show();
    const QImage invalid = label.grab().toImage();
    markValidity(&label, true);
    const QImage valid = label.grab().toImage();
    qApp->setStyleSheet(before);

    // Counts the pixels for which the predicate holds, visiting each one once.
    auto count = [](const QImage& image, auto predicate) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += predicate(image.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return n;
    };
    // The thresholds leave room for smoothed glyph edges yet keep the two colours apart. The
    // mark's (190, 0, 0) passes as reddish and black passes as dark, while an edge pixel halfway
    // between the mark and white, about (222, 127, 127), counts as neither.
    auto reddish = [](const QColor& c) { return c.red() > 120 && c.green() < 60 && c.blue() < 60; };
    auto dark = [](const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    EXPECT_GT(count(invalid, reddish), 10);
    // No red may be left over from the first image, because the same label is drawn again after
    // being marked valid.
    EXPECT_EQ(count(valid, reddish), 0);
    EXPECT_GT(count(valid, dark), 10);
    EXPECT_GT(count(invalid, reddish), count(valid, dark)) << "bold covers more pixels";
}

TEST_F(BuildersTest, ChoiceSelectsTheCurrentValueAndReportsSelections) {
    struct Case {
        const char* name;
        std::string current;
        std::vector<std::string> items;
        bool marking;
        int selected;
        bool validAtFirst;
    };
    // The first mark follows the stored value and not the selection: "XX" is not in the list, so
    // nothing is selected, yet the label is valid because a value is stored. Only the empty value
    // starts out invalid. With {"WC", "SP", "WC"} the match at index 2 wins over the one at 0.
    const Case cases[] = {
        {"value among the items", "WC", {"SP", "WC", "DF"}, true, 1, true},
        {"value not among the items", "XX", {"SP", "WC"}, true, -1, true},
        {"empty value", "", {"SP", "WC"}, true, -1, false},
        {"duplicates: the last equal item", "WC", {"WC", "SP", "WC"}, true, 2, true},
        {"comparison is case-sensitive", "wc", {"WC"}, true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget panel;
        std::vector<std::string> calls;
        QComboBox* box = choice(
            &panel, "Species", c.current, c.items, [&calls](const std::string& v) { calls.push_back(v); }, c.marking);
        EXPECT_EQ(box->currentIndex(), c.selected);
        EXPECT_TRUE(calls.empty()) << "no call while building";
        EXPECT_EQ(box->accessibleName(), "Species");
        EXPECT_EQ(box->toolTip(), "Species");
        EXPECT_GE(box->minimumHeight(), 48);
        QLabel* label = test::headingOf(box);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Species");
        c.validAtFirst ? expectValidMark(label) : expectInvalidMark(label);

        // Qt reports no change when the index is already the current one, so a row that starts at
        // index 0 would expect no call here.
        box->setCurrentIndex(0);
        if (c.selected != 0) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], c.items[0]);
        }
        expectValidMark(label);
        calls.clear();
        // Index -1 means no selection. The label turns invalid but the callback stays silent, so
        // the stored value is not overwritten with an empty one.
        box->setCurrentIndex(-1);
        EXPECT_TRUE(calls.empty()) << "clearing the selection is not a value";
        expectInvalidMark(label);
    }
}

TEST_F(BuildersTest, ChoiceWithoutMarkingLeavesTheLabelAlone) {
    QWidget panel;
    // With marking on, the empty value would turn the label red at once. The null callback also
    // has to survive both index changes below.
    QComboBox* box = choice(&panel, "Side", "", {"N", "S"}, nullptr, false);
    QLabel* label = test::headingOf(box);
    const QColor before = label->palette().color(QPalette::WindowText);
    box->setCurrentIndex(1);
    box->setCurrentIndex(-1);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), before);
    EXPECT_FALSE(label->font().bold());
}

TEST_F(BuildersTest, CheckReportsEveryClick) {
    QWidget panel;
    std::vector<bool> seen;
    QCheckBox* box = check(&panel, "Estimated?", true, [&seen](bool on) { seen.push_back(on); });
    panel.show();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->accessibleName(), "Estimated?");
    EXPECT_GE(box->minimumHeight(), 48);
    // The point lies near the left edge, on the tick box, at half the height the box has after the
    // panel is shown.
    const QPoint indicator(8, box->height() / 2);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
    // The box starts ticked, so the first click reports false and the second true. Building it
    // reported nothing, or the list would be longer.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // The caption is part of the check box itself, so the panel gets no separate heading block.
    EXPECT_EQ(panelChildren(&panel).size(), 1);
}

TEST_F(BuildersTest, TextMarksByTheValidatorAndPassesEveryEdit) {
    QWidget panel;
    std::vector<std::string> edits;
    // The test for emptiness is needed because find_first_not_of returns npos for an empty text as
    // well, which would let it pass as all digits.
    auto digitsOnly = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    // The starting text "A1" breaks the validator, so the label is invalid before any edit. The 10
    // is the maximum length, and the true asks for the number keyboard hint.
    QLineEdit* box = text(
        &panel, "Pole number", "A1", 10, [&edits](const std::string& t) { edits.push_back(t); }, true, digitsOnly);
    panel.show();
    QLabel* label = test::headingOf(box);
    expectInvalidMark(label);
    EXPECT_EQ(box->text(), "A1");
    EXPECT_TRUE(box->inputMethodHints() & Qt::ImhPreferNumbers);
    EXPECT_EQ(box->accessibleName(), "Pole number");

    // Clearing counts as an edit with an empty text. It is the first entry in the list compared
    // below, which shows that building the box with "A1" reported nothing.
    box->clear();
    expectInvalidMark(label);
    QTest::keyClicks(box, "12x");
    expectInvalidMark(label);
    EXPECT_EQ(edits, (std::vector<std::string>{"", "1", "12", "12x"})) << "invalid edits pass too";
    // Removing the x leaves "12", so the mark is worked out again from the whole text after each
    // edit and does not stick.
    QTest::keyClick(box, Qt::Key_Backspace);
    expectValidMark(label);

    box->setText("");
    QTest::keyClicks(box, "12345678901");
    EXPECT_EQ(box->text(), "1234567890") << "the eleventh character is refused";
}

TEST_F(BuildersTest, TextWithoutValidatorKeepsTheDefaultLabel) {
    QWidget panel;
    std::vector<std::string> edits;
    // A maximum length of 0 means no limit, and without a validator the empty text is not marked.
    QLineEdit* box = text(
        &panel, "Notes", "", 0, [&edits](const std::string& t) { edits.push_back(t); }, false, nullptr);
    QLabel* label = test::headingOf(box);
    const QColor before = label->palette().color(QPalette::WindowText);
    // Qt's setText emits textChanged but not textEdited, so the single entry expected below means
    // that changes made by the program are reported too, once for the whole text.
    box->setText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(box->text().size(), 300) << "no maximum length";
    EXPECT_EQ(label->palette().color(QPalette::WindowText), before);
    EXPECT_FALSE(label->font().bold());
    EXPECT_EQ(edits.size(), 1u);
}

// Holds one built field together with everything its callbacks reported. The callbacks keep a
// reference to the run, so it has to outlive any use of the panel.
struct BrandRun {
    QWidget panel;
    std::vector<std::string> changes;
    std::vector<std::pair<QString, std::vector<Brand>>> helps;
};

const std::vector<Brand> kSpecies = {
    {"SP", "Southern Pine"}, {"DF", "Douglas Fir"}, {"WC", "Western Red Cedar"}, {"LP", "Lodgepole Pine"}};

// The drop-down is looked up under the panel afterwards, which is unambiguous because each run
// builds a single field.
QComboBox* buildBrand(BrandRun& run, const std::string& current, const std::vector<std::string>& quick) {
    brandChoice(
        &run.panel, "Species", current, kSpecies, asset("help-tooltip.svg"),
        [&run](const std::string& code) { run.changes.push_back(code); },
        [&run](const QString& label, const std::vector<Brand>& brands) { run.helps.emplace_back(label, brands); },
        quick);
    return run.panel.findChild<QComboBox*>();
}

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

TEST_F(BuildersTest, BrandChoiceOffersQuickCodesOrTheCatalogue) {
    {
        SCOPED_TRACE("quick codes and a stored catalogue code");
        BrandRun run;
        // LP is in the catalogue but not among the quick codes. It is therefore not added to the
        // list: it shows as placeholder text with nothing selected, and the label is valid because
        // a value is stored. WL is offered although the catalogue does not hold it.
        QComboBox* box = buildBrand(run, "LP", {"SP", "DF", "WC", "WL"});
        EXPECT_EQ(itemsOf(box), (QStringList{"SP", "DF", "WC", "WL"}));
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_EQ(box->placeholderText(), "LP");
        expectValidMark(test::headingOf(box));
        box->setCurrentIndex(1);
        EXPECT_EQ(run.changes, (std::vector<std::string>{"DF"}));
        EXPECT_EQ(panelChildren(&run.panel).size(), 1) << "one block, not two";
    }
    {
        SCOPED_TRACE("quick codes holding the stored code");
        BrandRun run;
        QComboBox* box = buildBrand(run, "WC", {"SP", "DF", "WC", "WL"});
        EXPECT_EQ(box->currentIndex(), 2);
        EXPECT_TRUE(box->placeholderText().isEmpty());
    }
    {
        SCOPED_TRACE("no quick codes, stored code outside the catalogue");
        BrandRun run;
        // Without quick codes the catalogue fills positions 0 to 3, and the unknown stored code is
        // appended at 4 and selected, so opening the form does not lose it.
        QComboBox* box = buildBrand(run, "ZZ", {});
        EXPECT_EQ(itemsOf(box), (QStringList{"SP", "DF", "WC", "LP", "ZZ"}));
        EXPECT_EQ(box->currentIndex(), 4);
    }
    {
        SCOPED_TRACE("nothing stored");
        BrandRun run;
        // An empty stored code adds no item of its own, so the list stays at the four catalogue
        // entries.
        QComboBox* box = buildBrand(run, "", {});
        EXPECT_EQ(itemsOf(box), (QStringList{"SP", "DF", "WC", "LP"}));
        QLabel* label = test::headingOf(box);
        expectInvalidMark(label);
        box->setCurrentIndex(0);
        expectValidMark(label);
    }
}

TEST_F(BuildersTest, BrandChoiceHelpButtonPassesTheLabelAndCatalogue) {
    BrandRun run;
    QComboBox* box = buildBrand(run, "SP", {"SP", "DF"});
    run.panel.show();
    auto* help = findByAccessibleName<QToolButton>(&run.panel, "Species additional information");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), "Additional information");
    EXPECT_FALSE(help->icon().isNull()) << "help-tooltip.svg drawn";
    QLabel* label = test::headingOf(box);
    EXPECT_EQ(help->iconSize(), QSize(label->height(), label->height())) << "a square as tall as the label";
    EXPECT_EQ(help->size(), QSize(kTouchMinimum, kTouchMinimum)) << "a touch target around it";
    // Label row above the drop-down.
    EXPECT_LT(label->mapTo(&run.panel, QPoint()).y(), box->mapTo(&run.panel, QPoint()).y());
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_EQ(run.helps.size(), 1u);
    EXPECT_EQ(run.helps[0].first, "Species");
    // The help receives the whole catalogue, although the drop-down offers only the two quick
    // codes.
    EXPECT_EQ(run.helps[0].second, kSpecies);
}

TEST_F(BuildersTest, BrandHelpGridRowsBoldOnlyInTheHeading) {
    for (const bool heading : {true, false}) {
        // The row has no parent to delete it, hence the delete at the end of the loop body.
        QWidget* row = brandHelpGrid("DF", "Douglas Fir", heading);
        auto* code = findByAccessibleName<QLabel>(row, "DF");
        auto* name = findByAccessibleName<QLabel>(row, "Douglas Fir");
        ASSERT_NE(code, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(code->font().bold(), heading);
        EXPECT_EQ(name->font().bold(), heading);
        // The row is never shown, so this width has to hold before showing it could trigger a
        // layout pass.
        EXPECT_EQ(code->width(), 54);
        EXPECT_TRUE(name->wordWrap());
        delete row;
    }
}

// A panel of n labelled children "0", "1", ...
QWidget* panelOf(int n) {
    // The panel has no parent and belongs to the caller. The number in each child's accessible
    // name lets a test tell the children apart after a grid has taken them over.
    auto* panel = new QWidget();
    for (int i = 0; i < n; ++i) {
        auto* child = new QLabel(QString::number(i));
        child->setAccessibleName(QString::number(i));
        appendToPanel(panel, child);
    }
    return panel;
}

using Cells = std::vector<std::pair<int, int>>;

// Where the grid's layout holds each child, in the order they were added.
Cells cellsOf(const Grid* grid) {
    Cells cells;
    for (QWidget* child : grid->cells()) {
        const auto cell = test::gridCellOf(grid, child);
        // A child the layout does not hold is recorded as (-1, -1), so the comparison fails with a
        // readable value and the later children keep their positions in the list.
        cells.push_back(cell.value_or(std::pair{-1, -1}));
    }
    return cells;
}

// The rows the grid's children take.
int rowsUsed(const Grid* grid) {
    // Rows count from 0, so the highest row plus one is the number in use; an empty grid gives 0.
    int rows = 0;
    for (const auto& [row, column] : cellsOf(grid)) rows = std::max(rows, row + 1);
    return rows;
}

TEST_F(BuildersTest, StackMovesChildrenIntoColumns) {
    std::unique_ptr<QWidget> panel(panelOf(3));
    std::unique_ptr<Grid> grid(stack(panel.get(), {1.0, 1.6}, 8));
    // The children are moved and not shared: after the call the panel is empty and the grid holds
    // them.
    EXPECT_TRUE(panelChildren(panel.get()).isEmpty());
    EXPECT_EQ(grid->columnDefinitionCount(), 2);
    // The width is shared by the weights.
    auto* layout = qobject_cast<QGridLayout*>(grid->layout());
    ASSERT_NE(layout, nullptr);
    // Cross-multiplying checks the ratio 1.0 to 1.6 without fixing the whole numbers used for it:
    // stretches of 10 and 16 give 160 on both sides, and 100 and 160 would pass as well.
    EXPECT_EQ(layout->columnStretch(1) * 10, layout->columnStretch(0) * 16);
    EXPECT_EQ(grid->columnSpacing(), 8);
    EXPECT_EQ(cellsOf(grid.get()), (Cells{{0, 0}, {0, 1}, {0, 2}})) << "the third child beyond the last definition";
    EXPECT_EQ(grid->cells()[2]->accessibleName(), "2");
}

// Child i belongs in row i / 2 and column i % 2, so the fifth child, index 4, lands at (2, 0) and
// three rows are in use.
TEST_F(BuildersTest, ArrangeColumnsFillsRowsInChildOrder) {
    std::unique_ptr<QWidget> panel(panelOf(5));
    std::unique_ptr<Grid> grid(stack(panel.get(), {1.0}, 0));
    arrangeColumns(grid.get(), 2);
    EXPECT_EQ(grid->columnDefinitionCount(), 2);
    EXPECT_EQ(rowsUsed(grid.get()), 3);
    EXPECT_EQ(cellsOf(grid.get()), (Cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}));
    // The same count again changes nothing, not even a child moved meanwhile.
    grid->place(grid->cells()[4], 2, 1);
    // A fresh arrangement would put child 4 back at (2, 0), so finding it still at (2, 1) shows
    // that the call did no work.
    arrangeColumns(grid.get(), 2);
    EXPECT_EQ(test::gridCellOf(grid.get(), grid->cells()[4]), (std::pair{2, 1}));
}

TEST_F(BuildersTest, ResponsiveGridShowsTwoColumnsFrom900) {
    // The limit is inclusive and the width may be fractional: 899.9 still gives one column.
    EXPECT_EQ(responsiveColumnCount(899.9), 1);
    EXPECT_EQ(responsiveColumnCount(900), 2);
    EXPECT_EQ(responsiveColumnCount(1400), 2);

    std::unique_ptr<QWidget> panel(panelOf(5));
    std::unique_ptr<Grid> grid(responsive(panel.get()));
    EXPECT_TRUE(panelChildren(panel.get()).isEmpty());
    EXPECT_EQ(grid->rowSpacing(), 12);
    EXPECT_EQ(grid->columnSpacing(), 16);
    const Cells oneColumn = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    EXPECT_EQ(cellsOf(grid.get()), oneColumn);

    // Qt holds back the resize event of a hidden widget until it is shown, so the grid must be
    // visible before the width changes, and the events must be processed before the cells are
    // read.
    grid->show();
    grid->resize(899, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnDefinitionCount(), 1);
    EXPECT_EQ(cellsOf(grid.get()), oneColumn);

    grid->resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnDefinitionCount(), 2);
    EXPECT_EQ(rowsUsed(grid.get()), 3);
    EXPECT_EQ(cellsOf(grid.get()), (Cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}));
    // Two columns really stand side by side.
    EXPECT_EQ(grid->cells()[0]->y(), grid->cells()[1]->y());
    EXPECT_LT(grid->cells()[0]->x(), grid->cells()[1]->x());

    // Narrowing has to undo the two-column arrangement completely, including the child order.
    grid->resize(600, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnDefinitionCount(), 1);
    EXPECT_EQ(cellsOf(grid.get()), oneColumn);
}

TEST_F(BuildersTest, GraphicButtonShowsOnlyItsPicture) {
    GraphicButton* button = graphicButton(asset("trash_icon.svg"), "Delete record", 80);
    std::unique_ptr<QWidget> owner(button);
    EXPECT_TRUE(!button->icon().isNull());
    EXPECT_EQ(button->accessibleName(), "Delete record");
    EXPECT_EQ(button->toolTip(), "Delete record");
    EXPECT_TRUE(button->text().isEmpty()) << "the caption is not drawn";
    // The minimum is the touch target and not the picture height, so a layout may squeeze the
    // button below its preferred 80.
    EXPECT_EQ(button->minimumSizeHint(), QSize(kTouchMinimum, kTouchMinimum));
    EXPECT_EQ(button->sizeHint().height(), 80);
    std::unique_ptr<GraphicButton> small(graphicButton(asset("trash_icon.svg"), "Trash", 30));
    EXPECT_EQ(small->sizeHint(), QSize(kTouchMinimum, kTouchMinimum)) << "a touch target even for a small picture";

    button->show();
    struct Case {
        int width;
        int picture;
    };
    // The picture is as tall as the smaller of the button's width and 80, but not below 24: a
    // width of 200 gives 80, 30 gives 30, and 20 gives 24.
    for (const Case c : {Case{200, 80}, Case{80, 80}, Case{30, 30}, Case{20, 24}}) {
        button->resize(c.width, 80);
        EXPECT_EQ(button->iconSize().height(), c.picture) << "width " << c.width;
    }

    int clicks = 0;
    std::unique_ptr<GraphicButton> missing(graphicButton(asset("no such picture.png"), "Get GPS", 80));
    onClick(missing.get(), [&clicks] { ++clicks; });
    missing->resize(100, 80);
    missing->show();
    QTest::mouseClick(missing.get(), Qt::LeftButton);
    // The double negation expects a null icon, because the file does not exist.
    EXPECT_FALSE(!missing->icon().isNull());
    EXPECT_EQ(clicks, 1) << "a button without its picture still works";
    EXPECT_EQ(missing->accessibleName(), "Get GPS");

    std::unique_ptr<GraphicButton> raster(
        graphicButton(asset("icons/handheld/settingsscreen/optimized/dismiss.png"), "Dismiss", 80));
    EXPECT_TRUE(!raster->icon().isNull());
}

TEST_F(BuildersTest, IconCaptionPanelEmphasisesOnlyWhenAsked) {
    for (const bool emphasis : {true, false}) {
        std::unique_ptr<QWidget> panel(iconCaptionPanel(new QLabel("icon"), "Inspector", emphasis));
        auto* caption = findByAccessibleName<QLabel>(panel.get(), "Inspector");
        ASSERT_NE(caption, nullptr);
        // Emphasis uses the same red and bold as an invalid label, so the two mark helpers serve
        // here as well.
        emphasis ? expectInvalidMark(caption) : expectValidMark(caption);
        EXPECT_TRUE(caption->wordWrap());
        EXPECT_TRUE(caption->alignment() & Qt::AlignHCenter);
    }
    // The one label found is the icon passed in; an empty caption must not leave a blank label
    // under it.
    std::unique_ptr<QWidget> bare(iconCaptionPanel(new QLabel("icon"), "", false));
    EXPECT_EQ(bare->findChildren<QLabel*>().size(), 1) << "no caption block";
}

TEST_F(BuildersTest, HasTextInputFindsTextBoxesAnywhereBelow) {
    struct Case {
        const char* name;
        // Each row makes its widget only when its turn comes, and the loop's unique_ptr then
        // deletes it along with its children.
        std::function<QWidget*()> make;
        bool expected;
    };
    const Case cases[] = {
        {"a line edit", [] { return new QLineEdit(); }, true},
        {"a multi-line box", [] { return new QPlainTextEdit(); }, true},
        {"a label", [] { return new QLabel("text"); }, false},
        {"a text box inside a frame inside a panel",
         [] {
             auto* outer = new QWidget();
             auto* frame = new QFrame(outer);
             // The box is a grandchild of the widget under test, so a search of direct children
             // alone would miss it.
             new QLineEdit(frame);
             return outer;
         },
         true},
        {"a text box inside a scroll area",
         [] {
             auto* area = new QScrollArea();
             area->setWidget(new QLineEdit());
             return static_cast<QWidget*>(area);
         },
         true},
        {"an editable drop-down holds a text box",
         [] {
             auto* box = new QComboBox();
             // Qt gives an editable drop-down a QLineEdit as a child, which is what the search
             // finds; a plain one has none.
             box->setEditable(true);
             return static_cast<QWidget*>(box);
         },
         true},
        {"a plain drop-down", [] { return new QComboBox(); }, false},
        {"buttons only",
         [] {
             auto* panel = new QWidget();
             new QPushButton("OK", panel);
             return panel;
         },
         false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> widget(c.make());
        EXPECT_EQ(hasTextInput(widget.get()), c.expected) << c.name;
    }
    EXPECT_FALSE(hasTextInput(nullptr));
}

TEST_F(BuildersTest, TheRibbonHasTheCompactLookOfMenuItems) {
    std::unique_ptr<QMenuBar> ribbon(tabletRibbon([](const std::string&) {}));
    ribbon->resize(600, 28);
    ribbon->show();
    // The menu titles are measured below, so the ribbon has to be on screen and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ribbon.get()));
    EXPECT_EQ(ribbon->minimumHeight(), 28);
    EXPECT_EQ(ribbon->maximumHeight(), 28);
    EXPECT_EQ(ribbon->font().pixelSize(), 12);
    // Each title has 10 pixels of padding on either side.
    for (QAction* menu : ribbon->actions()) {
        // The title's own text width plus 10 pixels on the left and 10 on the right is the least
        // its area may take; it may be wider.
        const int text = QFontMetrics(ribbon->font()).horizontalAdvance(menu->text());
        EXPECT_GE(ribbon->actionGeometry(menu).width(), text + 20) << menu->text().toStdString();
    }
}

TEST_F(BuildersTest, SetAutomationNameCaptionsAKey) {
    QPushButton key;
    // Qt reads a single ampersand in a button's text as a shortcut marker, so the text is doubled
    // while the accessible name stays as given.
    setAutomationName(&key, "&");
    EXPECT_EQ(key.accessibleName(), "&");
    EXPECT_EQ(key.text(), "&&") << "shown as an ampersand, not a mnemonic";
}

}  // namespace
}  // namespace pole::ui
