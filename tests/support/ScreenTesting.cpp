/*
 * Drives Qt widgets and dialogs from tests by accessible name, key stroke and click.
 * ensureApplication() comes first, since widgets need the QApplication it makes and hands to
 * gtest. Dialogs are found by title among the top-level widgets: waitForDialog() repeats
 * openDialog(), and answer() and dialogText() build on it. A failed ASSERT ends only the helper it
 * stands in, so the calling test runs on unless it checks for fatal failures itself.
 */
#include "support/ScreenTesting.h"

#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace pole::test {

namespace {

// Owns the application for the test program and ends it after the last test,
// while Qt's own globals still stand: Qt then lets go of the font library's
// caches, and the leak check at exit has nothing to look up.
class ApplicationEnvironment : public ::testing::Environment {
public:
    explicit ApplicationEnvironment(const std::function<std::unique_ptr<QApplication>(int& argc, char** argv)>& make) {
        // QApplication keeps referring to argc and argv for its whole life, so they are static.
        static int argc = 1;
        static char name[] = "orlantic-tests";
        static char* argv[] = {name, nullptr};
        // Made here rather than in SetUp(), so the application exists as soon as
        // ensureApplication() returns, even in the middle of a test.
        application_ = make ? make(argc, argv) : std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        // Dialogs are hidden while there is still an application to process their events.
        closeDialogs();
        application_.reset();
    }

private:
    std::unique_ptr<QApplication> application_;
};

}  // namespace

void ensureApplication(const std::function<std::unique_ptr<QApplication>(int& argc, char** argv)>& make) {
    // The first call decides: once an application exists, a later make is ignored. gtest takes
    // ownership of the environment and deletes it.
    if (QApplication::instance() != nullptr) return;
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(make));
}

// Titles must match exactly, and a dialog that exists but is closed is passed over.
ui::ContentDialog* openDialog(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ui::ContentDialog*>(widget);
        if (dialog != nullptr && dialog->isOpen() && dialog->title() == title) return dialog;
    }
    return nullptr;
}

ui::ContentDialog* waitForDialog(const QString& title) {
    ui::ContentDialog* found = nullptr;
    // The result of the wait is not needed: found stays null when time runs out.
    waitUntil([&] { return (found = openDialog(title)) != nullptr; });
    if (found == nullptr) {
        // Names the dialogs that are open in the failure output. With none open nothing is
        // reported, so callers must check for null themselves.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* other = qobject_cast<ui::ContentDialog*>(widget);
            if (other == nullptr || !other->isOpen()) continue;
            QStringList texts;
            for (QLabel* label : other->findChildren<QLabel*>()) texts << label->text();
            ADD_FAILURE() << "open instead: " << other->title().toStdString() << ": "
                          << texts.join(" | ").toStdString();
        }
    }
    return found;
}

QAbstractButton* button(QWidget* root, const QString& name) {
    QCoreApplication::processEvents();
    if (root == nullptr) return nullptr;
    for (QAbstractButton* candidate : root->findChildren<QAbstractButton*>()) {
        // isVisibleTo(root) accepts a button whose root is not shown yet, but skips one hidden
        // within it, such as on a hidden page.
        if (candidate->accessibleName() == name && candidate->isVisibleTo(root)) return candidate;
    }
    return nullptr;
}

void type(QWidget* root, const char* name, const char* text) {
    auto* box = ui::findByAccessibleName<QLineEdit>(root, QString::fromUtf8(name));
    ASSERT_NE(box, nullptr) << name;
    box->setFocus();
    // With everything selected, the first key typed replaces the old text.
    box->selectAll();
    // Typing an empty text would send no key and leave the old text, so Delete removes the
    // selection.
    if (*text == '\0') {
        QTest::keyClick(box, Qt::Key_Delete);
    } else {
        QTest::keyClicks(box, QString::fromUtf8(text));
    }
}

// Moves by arrow keys rather than setCurrentIndex(), so the box's own key handling takes part.
void choose(QWidget* root, const char* name, const char* item) {
    auto* combo = ui::findByAccessibleName<QComboBox>(root, QString::fromUtf8(name));
    ASSERT_NE(combo, nullptr) << name;
    const int index = combo->findText(QString::fromUtf8(item));
    ASSERT_GE(index, 0) << item;
    combo->setFocus();
    // An index of -1 means nothing is chosen; Home goes to the first entry. From there, entry 2
    // takes two presses of Down.
    if (combo->currentIndex() < 0) QTest::keyClick(combo, Qt::Key_Home);
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

void click(QWidget* root, const char* name) {
    QAbstractButton* found = button(root, QString::fromUtf8(name));
    ASSERT_NE(found, nullptr) << name;
    QTest::mouseClick(found, Qt::LeftButton);
    QCoreApplication::processEvents();
}

namespace {

void answer(const QString& title, const QString& buttonName) {
    ui::ContentDialog* dialog = waitForDialog(title);
    ASSERT_NE(dialog, nullptr) << title.toStdString();
    QAbstractButton* choice = button(dialog, buttonName);
    ASSERT_NE(choice, nullptr) << buttonName.toStdString();
    // click() does nothing on a disabled button, so this fails at once instead of waiting for a
    // dialog that stays open.
    ASSERT_TRUE(choice->isEnabled()) << buttonName.toStdString();
    // The click may delete the dialog; the QPointer then turns null, which counts as closed, while
    // the plain pointer would dangle.
    const QPointer<ui::ContentDialog> answered(dialog);
    choice->click();
    ASSERT_TRUE(waitUntil([&] { return answered == nullptr || !answered->isOpen(); })) << title.toStdString();
    QCoreApplication::processEvents();
}

}  // namespace

void answerDialog(const QString& title, const QString& buttonName) { answer(title, buttonName); }

// Gives an empty text when the dialog does not appear in time.
QString dialogText(const QString& title) {
    ui::ContentDialog* dialog = waitForDialog(title);
    QStringList texts;
    if (dialog != nullptr) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    }
    return texts.join(" | ");
}

// Leaves out labels that repeat the title and empty ones: title "Delete" with labels "Delete", ""
// and "Sure?" gives "Sure?". The dialog must not be null.
std::string dialogMessage(ui::ContentDialog* dialog) {
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() != dialog->title() && !label->text().isEmpty()) texts << label->text();
    }
    return texts.join("|").toStdString();
}

// Hides dialogs without pressing a button. Five rounds at most, so a flow that keeps opening
// dialogs cannot hold the test forever; one may then still be open on return.
void closeDialogs() {
    const auto anyOpen = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ui::ContentDialog*>(widget); dialog != nullptr && dialog->isOpen()) {
                return true;
            }
        }
        return false;
    };
    // A flow may open the next dialog as soon as one closes.
    for (int round = 0; round < 5 && anyOpen(); ++round) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ui::ContentDialog*>(widget); dialog != nullptr && dialog->isOpen()) {
                dialog->hide();
            }
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// Without the folder variable, or for a null widget, this only processes pending events.
void screenshotOf(QWidget* widget, const std::string& name) {
    QCoreApplication::processEvents();
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR"); folder != nullptr && widget != nullptr) {
        widget->grab().save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
    }
}

}  // namespace pole::test
