#include "FeatureUi/DecayCalculator.h"

#include "FeatureUi/DecayCrossSection.h"
#include "Ui/Screenshots.h"
#include "Ui/UiTestApplication.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QAccessible>
#include <QCoroTask>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;
using decay::Kind;

const QColor kBlue(0x00, 0x67, 0xC0);
const QColor kGreen(0x10, 0x7C, 0x41);

// The invented table of tests/Calculators/fixtures, for poles of 40 inches.
decay::DecayReferenceSet fixture() {
    return decay::loadDecayReference(test::testDataPath("Calculators/fixtures/decay-v1.csv"));
}

// How much of the pole's inside the cross-section paints black: none but for
// the decay areas it draws (its outline lies outside this radius).
int decayPixels(QWidget* view) {
    const QImage picture = view->grab().toImage();
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int dx = x - 90;
            const int dy = y - 90;
            if (dx * dx + dy * dy <= 76 * 76 && qGray(picture.pixel(x, y)) < 64) ++dark;
        }
    }
    return dark;
}

// A calculator over a window of its own, its dialog open, with a commit
// callback and a document opener that record what they are given.
class DecayCalculatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::uiApplication();
        window = std::make_unique<QWidget>();
        window->resize(390, 844);
        window->show();
    }

    void TearDown() override {
        calculator.reset();
        window.reset();
    }

    void open(int original = 40) {
        calculator = std::make_unique<DecayCalculator>(
            window.get(), reference, original, fixture(),
            [this](const DecayPlan& plan) {
                plans.push_back(plan);
                return commitAnswer;
            },
            [this](const fs::path& file) {
                opened.push_back(file);
                return openAnswer;
            });
        dialog = calculator->dialog();
        shown = std::make_unique<QCoro::Task<DialogResult>>(dialog->showAsync());
        QCoreApplication::processEvents();
    }

    // The shown button of that accessible name, or null.
    QPushButton* control(const QString& name) const {
        QCoreApplication::processEvents();
        if (dialog == nullptr) return nullptr;
        QPushButton* found = nullptr;
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
            if (candidate->accessibleName() == name && candidate->isVisibleTo(dialog)) {
                EXPECT_EQ(found, nullptr) << "two buttons named " << name.toStdString();
                found = candidate;
            }
        }
        return found;
    }

    void press(const QString& name) {
        QPushButton* target = control(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isEnabled()) << name.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
    }

    bool enabled(const QString& name) const {
        QPushButton* target = control(name);
        EXPECT_NE(target, nullptr) << name.toStdString();
        return target != nullptr && target->isEnabled();
    }

    // The texts of the page's labels, top to bottom.
    QStringList texts() const {
        QCoreApplication::processEvents();
        QStringList lines;
        auto* scroller = dialog->findChild<QScrollArea*>();
        for (QLabel* label : scroller->findChildren<QLabel*>()) {
            if (label->isVisibleTo(dialog)) lines << label->text();
        }
        return lines;
    }

    // The colour a button is filled with, beside its caption.
    QColor fillOf(const QString& name) const {
        QPushButton* target = control(name);
        if (target == nullptr) return {};
        return target->grab().toImage().pixelColor(4, target->height() / 2);
    }

    DecayCrossSection* crossSection() const {
        QCoreApplication::processEvents();
        for (auto* view : dialog->findChildren<DecayCrossSection*>()) {
            if (view->isVisibleTo(dialog)) return view;
        }
        return nullptr;
    }

    void addHeartRot(const QString& value) {
        press("Add Area");
        press("HEART ROT");
        press("SHELL THICK");
        press(value);
        press("ACCEPT");
    }

    fs::path reference = "/nowhere/UEP_Bulletin_1730B-121.pdf";
    bool commitAnswer = true;
    bool openAnswer = true;
    std::vector<DecayPlan> plans;
    std::vector<fs::path> opened;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DecayCalculator> calculator;
    QPointer<ContentDialog> dialog;
    std::unique_ptr<QCoro::Task<DialogResult>> shown;
};

TEST_F(DecayCalculatorTest, AThinHeartRotIsCommittedAsARejectOf26) {
    open();
    EXPECT_EQ(dialog->title(), "Circumference Calculator");
    EXPECT_EQ(texts(), (QStringList{"Original circumference: 40 in", "Eff Circ 40", "N"}));
    EXPECT_TRUE(enabled("Add Area"));
    EXPECT_FALSE(enabled("Commit"));
    EXPECT_TRUE(enabled("Advanced"));
    EXPECT_TRUE(enabled("Dismiss"));
    EXPECT_EQ(fillOf("Add Area"), kBlue);
    ASSERT_NE(crossSection(), nullptr);
    EXPECT_EQ(decayPixels(crossSection()), 0);

    press("Add Area");
    for (const char* kind : {"SHELL ROT", "EXT DP", "ENCL DP", "HEART ROT", "BACK"}) EXPECT_TRUE(enabled(kind)) << kind;
    press("HEART ROT");
    EXPECT_EQ(control("Full"), nullptr);
    EXPECT_EQ(control("N"), nullptr) << "a heart rot has no side";
    EXPECT_EQ(control("SHELL THICK")->text(), "SHELL THICK");
    press("SHELL THICK");
    EXPECT_EQ(texts(), QStringList{"SHELL THICK"});
    // One value a row, the thin shells named by what they mean.
    std::vector<int> rows;
    for (const char* value : {"1 or less (DANGER)", "1.5 (REJECT)", "2", "3"}) {
        ASSERT_NE(control(value), nullptr) << value;
        EXPECT_EQ(fillOf(value), kBlue) << value;
        rows.push_back(control(value)->mapTo(dialog, QPoint()).y());
    }
    EXPECT_TRUE(rows[0] < rows[1] && rows[1] < rows[2] && rows[2] < rows[3]);
    press("1.5 (REJECT)");
    EXPECT_EQ(control("SHELL THICK")->text(), "SHELL THICK 1.5");
    ASSERT_NE(crossSection(), nullptr);
    EXPECT_GT(decayPixels(crossSection()), 0);
    EXPECT_EQ(crossSection()->accessibleDescription(),
              "The pole's cross-section, north up, with 1 decay area drawn in black: Heart rot: 1.5 shell.");
    EXPECT_EQ(fillOf("ACCEPT"), kGreen);
    test::screenshot(*dialog, "calculator-editor", dialog->width());
    press("ACCEPT");

    EXPECT_EQ(texts(), (QStringList{"Original circumference: 40 in", "Eff Circ 26", "N"}));
    EXPECT_GT(decayPixels(crossSection()), 0);
    EXPECT_EQ(crossSection()->accessibleDescription(),
              "The pole's cross-section, north up, with 1 decay area drawn in black: Heart rot: 1.5 shell.");
    EXPECT_TRUE(enabled("Commit"));
    EXPECT_EQ(fillOf("Commit"), kGreen);
    test::screenshot(*dialog, "calculator-summary", dialog->width());
    press("Commit");

    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].input, (decay::Input{40, false, {{Kind::HeartRot, 15, 0, 4, 'N'}}}));
    EXPECT_EQ(plans[0].evaluation.disposition, "REJECT");
    EXPECT_EQ(plans[0].evaluation.cappedEffective, 26);
    EXPECT_TRUE(plans[0].writeDiagram);
    EXPECT_TRUE(calculator->committed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isReady(); }));
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(texts(), (QStringList{"Original circumference: 40 in", "Eff Circ 26", "N"}))
        << "the summary, its area kept";
}

TEST_F(DecayCalculatorTest, TheDialogTakesItsSizeFromTheWindow) {
    struct Case {
        QSize window;
        int width;
        int maximumWidth;
        int maximumHeight;
        int scrollHeight;
    };
    const std::vector<Case> cases{
        {{390, 844}, 358, 366, 832, 624},
        {{220, 250}, 200, 200, 238, 80},
        {{1200, 900}, 1168, 1176, 888, 680},
    };
    for (const Case& c : cases) {
        window->resize(c.window);
        open();
        // Never narrower than its title's longest word.
        EXPECT_EQ(dialog->width(), std::max(c.width, dialog->minimumSizeHint().width())) << c.window.width();
        EXPECT_EQ(dialog->maximumWidth(), c.maximumWidth) << c.window.width();
        EXPECT_EQ(dialog->maximumHeight(), c.maximumHeight) << c.window.height();
        EXPECT_EQ(dialog->findChild<QScrollArea*>()->maximumHeight(), c.scrollHeight) << c.window.height();
        calculator.reset();
    }
}

// Right after it is shown, without another tap, the first page fits: every
// control lies inside the dialog and the dialog inside the window.
TEST_F(DecayCalculatorTest, TheFirstPageFitsAsSoonAsTheDialogIsShown) {
    open();
    ASSERT_TRUE(test::waitUntil([this] { return dialog->isVisible(); }));
    for (int settle = 0; settle < 5; ++settle) QCoreApplication::processEvents();
    const QRect inWindow = dialog->frameGeometry();
    EXPECT_TRUE(window->geometry().contains(inWindow))
        << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x" << inWindow.height();
    for (const char* name : {"Add Area", "Commit", "Advanced", "Dismiss"}) {
        QPushButton* button = control(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        const QRect placed(button->mapTo(dialog, QPoint()), button->size());
        EXPECT_TRUE(dialog->rect().contains(placed))
            << name << " at " << placed.y() << "+" << placed.height() << " in a dialog " << dialog->height() << " high";
    }
}

TEST_F(DecayCalculatorTest, ARefusedCommitKeepsTheDialogWithItsMessageUntilThePageChanges) {
    commitAnswer = false;
    open();
    addHeartRot("2");
    EXPECT_EQ(texts()[1], "Eff Circ 35");
    press("Commit");
    EXPECT_EQ(plans.size(), 1u);
    EXPECT_FALSE(calculator->committed());
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(texts().value(0), "Unable to save. Existing record retained; see application status.");
    QLabel* message = dialog->findChild<QScrollArea*>()->findChildren<QLabel*>().value(0);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);

    press("Add Area");
    EXPECT_FALSE(texts().contains("Unable to save. Existing record retained; see application status."));
    press("BACK");
    // Saving works on the second try.
    commitAnswer = true;
    press("Commit");
    EXPECT_EQ(plans.size(), 2u);
    EXPECT_TRUE(calculator->committed());
}

TEST_F(DecayCalculatorTest, DismissForgetsTheAreasWithoutCommitting) {
    open();
    addHeartRot("3");
    press("Dismiss");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isReady(); }));
    EXPECT_TRUE(plans.empty());
    EXPECT_FALSE(calculator->committed());
    EXPECT_EQ(QCoro::waitFor(std::move(*shown)), DialogResult::None);
}

TEST_F(DecayCalculatorTest, AdvancedOpensTheReferenceDocumentOrSaysWhyNot) {
    open();
    press("Advanced");
    EXPECT_EQ(opened, std::vector<fs::path>{reference});
    EXPECT_EQ(texts().value(0), "Original circumference: 40 in");

    openAnswer = false;
    press("Advanced");
    EXPECT_EQ(texts().value(0), "PDF could not be opened. Check the local file and default PDF viewer.");

    press("Dismiss");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isReady(); }));

    // Without an opener of its own the desktop is asked; a missing file never gets that far.
    test::TempDir folder;
    DecayCalculator plain(window.get(), folder / "UEP_Bulletin_1730B-121.pdf", 40, fixture(), {});
    dialog = plain.dialog();
    shown = std::make_unique<QCoro::Task<DialogResult>>(dialog->showAsync());
    press("Advanced");
    EXPECT_EQ(texts().value(0), "PDF could not be opened. Check the local file and default PDF viewer.");
    press("Dismiss");
}

TEST_F(DecayCalculatorTest, TheEditorShowsTheChoicesOfItsKind) {
    open();
    press("Add Area");
    press("SHELL ROT");
    EXPECT_EQ(texts(), (QStringList{"Coverage", "N"}));
    EXPECT_EQ(fillOf("Full"), kBlue);
    EXPECT_NE(fillOf("Half"), kBlue);
    EXPECT_EQ(control("S"), nullptr) << "no side for a full ring";
    EXPECT_EQ(control("WIDTH"), nullptr);
    ASSERT_NE(control("DEPTH"), nullptr);
    EXPECT_EQ(decayPixels(crossSection()), 0) << "nothing to draw without a depth";
    EXPECT_EQ(crossSection()->accessibleDescription(),
              "The pole's cross-section, north up, with no decay areas drawn.");

    press("Half");
    EXPECT_EQ(texts(), (QStringList{"Coverage", "Side (North is up)", "N"}));
    EXPECT_EQ(fillOf("Half"), kBlue);
    EXPECT_EQ(fillOf("N"), kBlue);
    press("E");
    EXPECT_EQ(fillOf("E"), kBlue);
    EXPECT_NE(fillOf("N"), kBlue);

    press("DEPTH");
    EXPECT_EQ(texts(), QStringList{"Enter inches"});
    for (const char* key : {"2", ".", "5", "5"}) press(key);
    EXPECT_EQ(texts(), QStringList{"2.5"});
    test::screenshot(*dialog, "calculator-keypad", dialog->width());
    press("ACCEPT");
    EXPECT_EQ(control("DEPTH")->text(), "DEPTH 2.5");
    EXPECT_GT(decayPixels(crossSection()), 0);
    EXPECT_TRUE(crossSection()->accessibleDescription().contains("with 1 decay area drawn"))
        << crossSection()->accessibleDescription().toStdString();
    test::screenshot(*dialog, "calculator-editor-shell-rot", dialog->width());
    press("ACCEPT");
    EXPECT_EQ(texts().value(1), "Eff Circ 35");

    press("Add Area");
    EXPECT_TRUE(enabled("SHELL ROT"));
    press("ENCL DP");
    EXPECT_TRUE(enabled("N"));
    ASSERT_NE(control("SHELL THICK"), nullptr);
    press("DIAMETER");
    press("3");
    EXPECT_EQ(control("DIAMETER")->text(), "DIAMETER 3");
    EXPECT_EQ(control("SHELL THICK")->text(), "SHELL THICK");
    press("SHELL THICK");
    EXPECT_EQ(texts(), QStringList{"SHELL THICK"});
    press("2");
    press("ACCEPT");
    press("Add Area");
    EXPECT_FALSE(enabled("ENCL DP")) << "accepted once";
    EXPECT_TRUE(enabled("SHELL ROT"));
    EXPECT_TRUE(enabled("EXT DP"));
}

TEST_F(DecayCalculatorTest, ARefusedAreaStaysOnTheEditorWithItsReason) {
    open();
    press("Add Area");
    press("SHELL ROT");
    press("ACCEPT");
    EXPECT_EQ(texts().value(0), "Enter positive dimensions, in tenths of an inch.");
    EXPECT_NE(control("DEPTH"), nullptr);
    press("DEPTH");
    for (const char* key : {"6", ".", "4"}) press(key);
    press("ACCEPT");
    EXPECT_EQ(texts(), (QStringList{"Shell loss reaches the pole center; use manual review.", "6.4"}));
    press("Clear");
    EXPECT_EQ(texts(), QStringList{"Enter inches"});
}

TEST(DecayCrossSection, DrawsTheAreasBlackOnTheWhitePole) {
    test::uiApplication();
    EXPECT_EQ(DecayCrossSection::canvasPoint({0, -1}), QPointF(90, 10));
    EXPECT_EQ(DecayCrossSection::canvasPoint({0, 0}), QPointF(90, 90));
    EXPECT_EQ(DecayCrossSection::canvasPoint({1, 0}), QPointF(170, 90));

    DecayCrossSection empty(decay::Input{40, false, {}});
    EXPECT_EQ(empty.size(), QSize(180, 180));
    const QImage bare = empty.grab().toImage();
    EXPECT_EQ(bare.pixelColor(90, 90), QColor(Qt::white));
    EXPECT_EQ(decayPixels(&empty), 0);
    EXPECT_LT(qGray(bare.pixel(90, 10)), 64) << "the pole's outline";

    // A heart rot and a shell rot on the north side: separate outlines.
    DecayCrossSection areas(
        decay::Input{40, false, {{Kind::HeartRot, 20, 0, 4, 'N'}, {Kind::ShellRot, 20, 0, 2, 'N'}}});
    EXPECT_TRUE(areas.accessibleDescription().contains("with 2 decay areas drawn"))
        << areas.accessibleDescription().toStdString();
    const QImage drawn = areas.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(90, 90), QColor(Qt::black)) << "the heart rot";
    EXPECT_EQ(drawn.pixelColor(90, 14), QColor(Qt::black)) << "the shell rot under the north surface";
    EXPECT_EQ(drawn.pixelColor(90, 166), QColor(Qt::white)) << "the sound south side";
}

// A screen reader hears the picture as an image described by the areas it
// draws; an area that does not fit the pole is not drawn and not named.
TEST(DecayCrossSection, IsHeardAsAnImageOfTheAreasItDraws) {
    test::uiApplication();
    struct Case {
        decay::Input input;
        std::vector<decay::Area> drawn;
        const char* heard;
    };
    const Case cases[] = {
        {{40, false, {}}, {}, "The pole's cross-section, north up, with no decay areas drawn."},
        {{40, false, {{Kind::HeartRot, 20, 0, 4, 'N'}}},
         {{Kind::HeartRot, 20, 0, 4, 'N'}},
         "The pole's cross-section, north up, with 1 decay area drawn in black: Heart rot: 2 shell."},
        {{40, false, {{Kind::HeartRot, 20, 0, 4, 'N'}, {Kind::ShellRot, 25, 0, 2, 'E'}}},
         {{Kind::HeartRot, 20, 0, 4, 'N'}, {Kind::ShellRot, 25, 0, 2, 'E'}},
         "The pole's cross-section, north up, with 2 decay areas drawn in black: Heart rot: 2 shell; Shell rot: "
         "2.5 deep, Half E."},
        // Shell loss past the centre of a 40 inch pole.
        {{40, false, {{Kind::ShellRot, 70, 0, 4, 'N'}, {Kind::ExteriorPocket, 30, 20, 4, 'W'}}},
         {{Kind::ExteriorPocket, 30, 20, 4, 'W'}},
         "The pole's cross-section, north up, with 1 decay area drawn in black: Exterior pocket: 3 wide x 2 deep W."},
        {{0, false, {{Kind::HeartRot, 20, 0, 4, 'N'}}},
         {},
         "The pole's cross-section, north up, with no decay areas drawn."},
    };
    for (const Case& c : cases) {
        DecayCrossSection view(c.input);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Graphic);
        EXPECT_EQ(face->text(QAccessible::Name), "Pole cross-section");
        EXPECT_EQ(face->text(QAccessible::Description).toStdString(), c.heard);
        // The picture is that of the areas named, the others left out.
        DecayCrossSection named(decay::Input{c.input.original, c.input.tableOneE, c.drawn});
        EXPECT_EQ(view.grab().toImage(), named.grab().toImage()) << c.heard;
        EXPECT_EQ(decayPixels(&view) > 0, !c.drawn.empty()) << c.heard;
    }
}

}  // namespace
}  // namespace pole::ui
