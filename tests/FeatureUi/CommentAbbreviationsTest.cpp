/*
 * Checks the dialog that lists comment abbreviations and the rule by which a tapped code joins the
 * notes. The dialog hands each code to a callback together with its feedback label and stays open
 * until it is dismissed, so several codes can be added in one visit. One test plays the part of
 * that callback itself, and another runs the ready-made function on both kinds of notes box. In
 * either case a code that would take the notes past 255 characters leaves them as they were and
 * puts a sentence in the label, which the next success clears.
 */
#include "FeatureUi/CommentAbbreviations.h"
#include "Inspection/Notes.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/MultiLineBox.h"
#include "Ui/UiTestApplication.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

class CommentAbbreviationsTest : public ::testing::Test {
protected:
    // Widgets cannot be created before the application object exists.
    void SetUp() override { test::uiApplication(); }
};

// The expected heights fit the window's height less 200, held between 120 and 450: 500 gives 300,
// 650 just reaches 450, 320 just reaches 120, and a window of height 0 still gets 120.
TEST_F(CommentAbbreviationsTest, ListHeightFollowsTheWindowWithinItsBounds) {
    const struct {
        double window;
        double list;
    } cases[] = {{500, 300}, {300, 120}, {844, 450}, {650, 450}, {320, 120}, {0, 120}};
    for (const auto& c : cases) EXPECT_EQ(abbreviationListHeight(c.window), c.list) << c.window;
}

TEST_F(CommentAbbreviationsTest, TappingCodesAppendsThemAndOnlyDismissCloses) {
    // The notes rule as the documentation screen applies it to its notes box.
    std::u16string notes = std::u16string(250, u'a');
    // Filled before the length is checked, so it records refused taps as well.
    std::vector<std::string> chosen;
    auto choose = [&](const std::string& code, QLabel* feedback) {
        chosen.push_back(code);
        try {
            std::u16string joined = notes;
            if (!joined.empty()) joined += u' ';
            joined += QString::fromStdString(code).toStdU16String();
            // If normalizeNotes throws, this assignment does not take place and the notes keep
            // their former text; the handler below only has to show the message.
            notes = normalizeNotes(joined);
            feedback->clear();
        } catch (const std::runtime_error& e) {
            feedback->setText(QString::fromUtf8(e.what()));
        }
    };
    const InspectionCodeList codes{
        {"WPH", "Woodpecker holes"}, {"CHK", "Checking, open seasoning checks"}, {"NOTAG", "Pole tag missing"}};
    std::unique_ptr<ContentDialog> dialog(makeCommentAbbreviationsDialog(nullptr, codes, 500, choose));
    dialog->resize(360, 480);
    EXPECT_EQ(dialog->title(), "ABREVIATIONS");
    EXPECT_EQ(dialog->closeButton()->text(), "Dismiss");
    // The close button is the dialog's only one; the others belong to its list.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        EXPECT_TRUE(button == dialog->closeButton() || dialog->content()->isAncestorOf(button))
            << button->accessibleName().toStdString();
    }
    auto* scroller = qobject_cast<QScrollArea*>(dialog->content());
    ASSERT_NE(scroller, nullptr);
    // The window height of 500 passed above gives a list of at most 300.
    EXPECT_EQ(scroller->maximumHeight(), 300);
    EXPECT_EQ(scroller->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    bool stillOpen = true;
    QString feedbackAfterRefusal;
    QString feedbackAfterSuccess;
    // Queued before the dialog is shown and run by the event loop inside waitFor. Clicks placed
    // after waitFor would come too late, because it returns only once the dialog has closed. With
    // the dialog as context, the callback is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog.get(), [&] {
        auto* feedback = dialog->findChild<QLabel*>("feedback");
        auto* wph = findByAccessibleName<QPushButton>(dialog.get(), "WPH Woodpecker holes");
        auto* chk = findByAccessibleName<QPushButton>(dialog.get(), "CHK Checking, open seasoning checks");
        ASSERT_NE(wph, nullptr);
        ASSERT_NE(chk, nullptr);
        EXPECT_GE(wph->height(), 44);
        QTest::mouseClick(wph, Qt::LeftButton);  // 250 + 1 + 3 = 254 units
        QTest::mouseClick(chk, Qt::LeftButton);  // would be 258: refused
        feedbackAfterRefusal = feedback->text();
        // Cut from 254 to 10 units, the notes have room again: 10 + 1 + 3 = 14, so the same code
        // is now accepted and the earlier sentence disappears.
        notes.resize(10);
        QTest::mouseClick(chk, Qt::LeftButton);
        feedbackAfterSuccess = feedback->text();
        // Taken before the click on Dismiss, which closes the dialog and lets waitFor return.
        stillOpen = dialog->isVisible();
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    });
    EXPECT_EQ(QCoro::waitFor(dialog->showAsync()), DialogResult::None);
    // CHK appears twice: the refused tap reached the callback too.
    EXPECT_EQ(chosen, (std::vector<std::string>{"WPH", "CHK", "CHK"}));
    EXPECT_EQ(feedbackAfterRefusal, "Notes cannot exceed 255 characters");
    EXPECT_EQ(feedbackAfterSuccess, "");
    EXPECT_EQ(notes, u"aaaaaaaaaa CHK");
    EXPECT_TRUE(stillOpen);
}

// With no codes the callback is never needed, so an empty one is passed. The list has no buttons,
// but the feedback label and Dismiss remain.
TEST_F(CommentAbbreviationsTest, NoCodesLeaveTheFeedbackLineAndDismiss) {
    std::unique_ptr<ContentDialog> dialog(makeCommentAbbreviationsDialog(nullptr, {}, 844, {}));
    EXPECT_TRUE(dialog->findChildren<QPushButton*>().contains(dialog->closeButton()));
    EXPECT_TRUE(dialog->content()->findChildren<QPushButton*>().isEmpty());
    EXPECT_NE(dialog->findChild<QLabel*>("feedback"), nullptr);
    EXPECT_EQ(qobject_cast<QScrollArea*>(dialog->content())->maximumHeight(), 450);
}

TEST_F(CommentAbbreviationsTest, CommentCodesJoinTheNotesWhileTheyStayValid) {
    // The same steps run on both kinds of box, since chooseCommentCode is given a plain QWidget
    // and has to find out which one it has.
    for (const bool multiLine : {true, false}) {
        SCOPED_TRACE(multiLine ? "multi-line notes" : "single-line notes");
        std::unique_ptr<QWidget> notes;
        if (multiLine) {
            notes = std::make_unique<MultiLineBox>();
        } else {
            notes = std::make_unique<QLineEdit>();
        }
        auto textOf = [&notes] {
            if (auto* line = qobject_cast<QLineEdit*>(notes.get())) {
                return line->text();
            }
            // The static cast holds because the widget made above is either a QLineEdit or a
            // MultiLineBox, and the first has been ruled out.
            return static_cast<MultiLineBox*>(notes.get())->text();
        };
        QLabel status;
        chooseCommentCode(notes.get(), &status, "WP");
        EXPECT_EQ(textOf(), "WP") << "no leading blank";
        chooseCommentCode(notes.get(), &status, "WP");
        EXPECT_EQ(textOf(), "WP WP");

        const QString full = QString(250, QLatin1Char('x'));
        if (auto* line = qobject_cast<QLineEdit*>(notes.get())) {
            line->setText(full);
        } else {
            static_cast<MultiLineBox*>(notes.get())->setText(full);
        }
        // 250 + 1 + 5 = 256, one character over the limit, so the text must stay exactly as it
        // was.
        chooseCommentCode(notes.get(), &status, "SHELL");
        EXPECT_EQ(textOf(), full) << "256 characters refused";
        EXPECT_EQ(status.text(), "Notes cannot exceed 255 characters");
        // The shorter code fits, 250 + 1 + 2 = 253, which shows that a refusal does not block
        // later codes.
        chooseCommentCode(notes.get(), &status, "WP");
        EXPECT_EQ(textOf(), full + " WP");
        EXPECT_TRUE(status.text().isEmpty()) << "a success clears the status line";
    }
}

}  // namespace
}  // namespace pole::ui
