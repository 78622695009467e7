#include "Screens/DocumentationScreen.h"
#include "Screens/ExtensionFieldsScreen.h"
#include "Screens/FilePickers.h"
#include "Screens/FileScreen.h"
#include "Screens/GpsScreen.h"
#include "Screens/HeaderScreen.h"
#include "Screens/HomeScreen.h"
#include "Screens/ImagesScreen.h"
#include "Screens/PoleScreen.h"
#include "Screens/SettingsScreen.h"
#include "Screens/TimesheetScreen.h"

#include "Ui/FilePicker.h"
#include "Ui/Flyout.h"
#include "Ui/Style.h"
#include "Ui/VirtualKeyboard.h"
#include "support/ScreenFixture.h"
#include "support/Strokes.h"
#include "support/TempDir.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;

// The screens as a finger uses them in the 390 by 844 window: nothing it taps
// is smaller than the touch minimum, and every dialog and pop-up opens inside
// the window.
class FieldUseTest : public ::testing::Test, public test::ScreenFixture {
protected:
    FieldUseTest() : ScreenFixture("Dana Reyes") {
        context.navigation().pole = [this] {
            visited.push_back("pole");
            pole.show();
        };
        // The custom fields screen gets every kind of field.
        useCustomFieldLayout(test::readFile(test::testDataPath("Inspection/fixtures/extension-fields.tsv")));
    }

    // What a finger taps on the window and is smaller than the touch minimum:
    // controls reached by the focus (their area as screen readers report it,
    // which for a check box is the part that takes a tap), the rows of
    // drop-down lists and the rows of menus.
    std::vector<std::string> smallTargets() {
        QCoreApplication::processEvents();
        std::vector<std::string> small;
        const auto note = [&small](const QWidget* control, const QString& what, QSize size) {
            small.push_back(
                QStringLiteral("%1 %2 \"%3\" %4x%5")
                    .arg(QString::fromUtf8(control->metaObject()->className()), what, control->accessibleName())
                    .arg(size.width())
                    .arg(size.height())
                    .toStdString());
        };
        for (QWidget* control : window.findChildren<QWidget*>()) {
            if (!control->isVisible() || (control->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
            // The text line inside a spin box or date box is part of that control.
            if (qobject_cast<QAbstractSpinBox*>(control->parentWidget()) != nullptr) continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            const QSize area = face != nullptr ? face->rect().size() : control->size();
            if (area.width() < ui::kTouchMinimum || area.height() < ui::kTouchMinimum) note(control, "", area);
            if (auto* box = qobject_cast<QComboBox*>(control); box != nullptr && box->count() > 0) {
                const int row = box->view()->sizeHintForRow(0);
                if (row < ui::kTouchMinimum) note(control, "row", {box->view()->width(), row});
            }
            if (auto* button = qobject_cast<QPushButton*>(control); button != nullptr && button->menu() != nullptr) {
                QMenu* menu = button->menu();
                menu->ensurePolished();
                for (QAction* action : menu->actions()) {
                    if (action->isSeparator()) continue;
                    const QRect row = menu->actionGeometry(action);
                    if (row.height() < ui::kTouchMinimum) note(control, "menu row " + action->iconText(), row.size());
                }
            }
        }
        return small;
    }

    // The window as it is, with a dialog over it where one is shown, kept in
    // $ORLANTIC_SCREENSHOT_DIR when that is set.
    void picture(const std::string& name, QWidget* over = nullptr) {
        QCoreApplication::processEvents();
        QPixmap shot = window.grab();
        if (over != nullptr) {
            QPainter painter(&shot);
            painter.drawPixmap(over->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()), over->grab());
        }
        const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR");
        if (folder != nullptr && *folder != '\0') {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromStdString(name)));
        }
    }

    // The dialog lies inside the window, its frame too, once it has settled;
    // a dialog of the program's own has nothing smaller than a finger either.
    void expectInside(QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        QCoreApplication::processEvents();
        const QRect frame = dialog->frameGeometry();
        EXPECT_TRUE(window.geometry().contains(frame))
            << dialog->windowTitle().toStdString() << " at " << frame.x() << "," << frame.y() << " " << frame.width()
            << "x" << frame.height();
        if (qobject_cast<ui::ContentDialog*>(dialog) != nullptr) {
            EXPECT_EQ(smallTargets(), std::vector<std::string>{}) << dialog->windowTitle().toStdString();
        }
    }

    // A pop-up drawn in the window lies inside it.
    void expectInside(ui::Flyout* flyout) {
        ASSERT_NE(flyout, nullptr);
        ASSERT_TRUE(flyout->isOpen());
        const QRect placed(flyout->mapToGlobal(QPoint()), flyout->size());
        EXPECT_TRUE(flyout->window()->geometry().contains(placed));
    }

    // Dismisses the dialog of that title and waits until it has gone.
    void close(const QString& title) {
        ui::ContentDialog* dialog = test::openDialog(title);
        if (dialog != nullptr) dialog->hide();
        ASSERT_TRUE(test::waitUntil([this] { return !context.dialogOpen(); }));
    }

    screens::HomeScreen home{context};
    screens::HeaderScreen header{context};
    screens::PoleScreen pole{context};
    screens::DocumentationScreen documentation{context};
    screens::ImagesScreen images{context};
    screens::ExtensionFieldsScreen extensions{context};
    screens::SettingsScreen settings{context, sync};
    screens::FileScreen files{context, sync};
    screens::TimesheetScreen timesheet{context};
    screens::GpsScreen gps{context};
};

TEST_F(FieldUseTest, NothingAFingerTapsOnAnyScreenIsSmallerThanTheTouchMinimum) {
    importBrands();
    seedRecords();
    context.settings().GroundingEnabled = true;
    context.settings().ClearancesEnabled = true;
    context.settings().EdmEnabled = true;
    const std::vector<std::pair<std::string, std::function<void()>>> screens{
        {"home", [this] { home.show(std::nullopt); }},
        {"header", [this] { header.show(); }},
        {"pole", [this] { pole.show(); }},
        {"documentation", [this] { documentation.show(); }},
        {"images", [this] { images.show(); }},
        {"extensions", [this] { extensions.show(); }},
        {"settings", [this] { settings.show(); }},
        {"file", [this] { files.show(); }},
        {"timesheet", [this] { timesheet.show(); }},
        {"gps", [this] { gps.show(); }},
    };
    for (const auto& [name, show] : screens) {
        SCOPED_TRACE(name);
        show();
        EXPECT_EQ(context.screenKey(), name);
        EXPECT_EQ(smallTargets(), std::vector<std::string>{});
        picture("field-" + name + ".png");
    }
}

TEST_F(FieldUseTest, ThePoleScreensDialogsAndPopUpsOpenInsideTheWindow) {
    importBrands();
    seedRecords();  // record 12 is current, 7 the one before it
    pole.show();

    // The copy question is wider than the window would make it by itself.
    QCoro::Task<void> copying = pole.copyPreviousRecord();
    ui::ContentDialog* question = test::waitForDialog("Overwrite pole identification and characteristics?");
    expectInside(question);
    picture("field-copy-question.png", question);
    test::answerDialog("Overwrite pole identification and characteristics?", "Cancel");
    QCoro::waitFor(copying);

    // The keypad and its warning.
    QAbstractButton* original = test::button(page(), "Circumference ");
    ASSERT_NE(original, nullptr);
    original->click();
    ui::ContentDialog* keypad = test::waitForDialog("Circumference");
    expectInside(keypad);
    for (const char* key : {"Clear", "9", "9", "9"}) QTest::mouseClick(test::button(keypad, key), Qt::LeftButton);
    auto* warning = ui::findByAccessibleName<ui::Flyout>(keypad, "Value out of range");
    expectInside(warning);
    picture("field-keypad-warning.png", keypad);
    QTest::mouseClick(test::button(keypad, "Dismiss"), Qt::LeftButton);
    QTest::mouseClick(test::button(keypad, "Back"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return !context.dialogOpen(); }));

    // The brand code list, and the pole screen's own controls.
    EXPECT_EQ(smallTargets(), std::vector<std::string>{});
    test::click(page(), "Species additional information");
    expectInside(test::waitForDialog("Species"));
    close("Species");

    // A record with every error there is.
    context.inspection() = context.database()->createInspection(std::nullopt);
    pole.show();
    QCoro::Task<void> continuing = pole.continueToNotes();
    ui::ContentDialog* errors = test::waitForDialog("Required fields and validation");
    expectInside(errors);
    picture("field-required-fields.png", errors);
    close("Required fields and validation");
    QCoro::waitFor(continuing);
}

TEST_F(FieldUseTest, TheSettingsEditorsKeyboardKeepsTheKeysOfTheWindow) {
    context.settings().VirtualKeyboardEnabled = true;
    context.frame()->keyboard->setEnabled(true);
    // The window's own keyboard, for a box of the page.
    header.show();
    auto* job = field<QLineEdit>("Job Number");
    ASSERT_NE(job, nullptr);
    QTest::mouseClick(job, Qt::LeftButton);
    ASSERT_TRUE(context.frame()->keyboard->isShown());
    QCoreApplication::processEvents();
    auto* windowKey = ui::findByAccessibleName<QPushButton>(context.frame()->keyboard->root(), "Q");
    ASSERT_NE(windowKey, nullptr);
    const QSize windowKeySize = windowKey->size();
    EXPECT_GE(windowKeySize.width(), 30);

    settings.show();
    test::click(page(), "Inspector");
    ui::ContentDialog* editor = test::waitForDialog("Inspector");
    ASSERT_NE(editor, nullptr);
    auto* name = editor->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton);
    QWidget* keyboard = ui::findByAccessibleName(editor, "On-screen keyboard");
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(test::waitUntil(
        [&] { return keyboard->isVisible() && editor->frameGeometry().bottom() == window.geometry().bottom(); }));
    expectInside(editor);
    EXPECT_EQ(editor->frameGeometry().width(), window.width()) << "across the window";
    auto* dialogKey = ui::findByAccessibleName<QPushButton>(keyboard, "Q");
    ASSERT_NE(dialogKey, nullptr);
    // As large as in the window (the dialog's frame may take a pixel or two).
    EXPECT_NEAR(dialogKey->width(), windowKeySize.width(), 1);
    EXPECT_EQ(dialogKey->height(), windowKeySize.height());
    QTest::mouseClick(ui::findByAccessibleName<QPushButton>(keyboard, "SPACE"), Qt::LeftButton);
    EXPECT_EQ(name->text(), "Dana Reyes ") << "the keys type into the editor's box";
    picture("field-settings-editor-keyboard.png", editor);
    close("Inspector");

    test::click(page(), "Data Controls");
    ui::ContentDialog* controls = test::waitForDialog("Data Controls");
    expectInside(controls);
    picture("field-data-controls.png", controls);
    close("Data Controls");
}

// With the keyboard up for the pole number, a drag that starts on a drop-down,
// a button or a check box scrolls the page and leaves the focus in the box and
// the keyboard up: the page keeps its range and stays where the finger left it.
TEST_F(FieldUseTest, ADragWithTheKeyboardUpLeavesItUp) {
    context.settings().VirtualKeyboardEnabled = true;
    ui::VirtualKeyboard& keyboard = *context.frame()->keyboard;
    keyboard.setEnabled(true);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pole.show();
    QScrollBar* bar = context.frame()->pageScroller->verticalScrollBar();
    const auto centre = [this](QWidget* control) { return control->mapTo(&window, control->rect().center()); };
    struct Start {
        std::string name;
        const char* control;
        std::function<std::string(QWidget*)> state;  // what a tap would change
    };
    const std::vector<Start> starts{
        {"a drop-down", "Species",
         [](QWidget* control) {
             auto* box = static_cast<QComboBox*>(control);
             return box->currentText().toStdString() + (box->view()->isVisible() ? " (list open)" : "");
         }},
        {"a button", "Circumference ",
         [this](QWidget*) { return std::string(context.dialogOpen() ? "open" : "shut"); }},
        {"a check box", "Estimated?",
         [](QWidget* control) {
             return std::string(static_cast<QAbstractButton*>(control)->isChecked() ? "on" : "off");
         }},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        bar->setValue(0);
        auto* box = field<QLineEdit>("Pole #");
        ASSERT_NE(box, nullptr);
        QCoreApplication::processEvents();  // laid out where the finger finds it
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre(box));
        picture("field-drag-keyboard-up.png");
        ASSERT_TRUE(box->hasFocus());
        ASSERT_TRUE(keyboard.isShown());
        const int range = bar->maximum();
        const int from = bar->value();
        auto* control = field<QWidget>(start.control);
        ASSERT_NE(control, nullptr);
        const std::string before = start.state(control);

        // The finger stands still before it lifts, so the page does not glide on.
        test::strokeUp(window.windowHandle(), centre(control), 15, 10, 10, 300);
        picture("field-drag-keyboard-after-" + start.name.substr(2) + ".png");
        EXPECT_TRUE(box->hasFocus());
        EXPECT_TRUE(keyboard.isShown());
        EXPECT_EQ(keyboard.target(), box);
        EXPECT_EQ(bar->maximum(), range);
        EXPECT_EQ(bar->value(), from + 150 - test::kDragStart);
        EXPECT_EQ(start.state(control), before);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(FieldUseTest, TheHomeFlyoutMessagesAndPickersOpenInsideTheWindow) {
    home.show(std::nullopt);
    home.integrityText = "integrity check found 3 problems in the records file; restore a backup";
    home.showIntegrityText();
    const std::string indicator = "Database integrity: " + home.integrityText;
    test::click(page(), indicator.c_str());
    expectInside(home.integrityFlyout.data());
    picture("field-integrity.png");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(home.integrityFlyout->isOpen());

    QCoro::Task<void> told = context.showMessage(
        "Circumference check unavailable",
        "Circumference check unavailable for species SP, class 3, height 40 ft. No matching published reference is "
        "installed; no range was inferred. You may continue. Reference loading: Cannot open circumference reference "
        "CSV.");
    expectInside(test::waitForDialog("Circumference check unavailable"));
    close("Circumference check unavailable");
    QCoro::waitFor(told);

    // The pickers take the window's width.
    for (const auto& [title, pick] : std::vector<std::pair<QString, std::function<void()>>>{
             {"Select image", [this] { screens::selectPhoto(&window); }},
             {"Save PDF report", [this] { screens::showPdfSaveDialog(&window, "report.pdf", "Save PDF report"); }}}) {
        SCOPED_TRACE(title.toStdString());
        bool seen = false;
        QTimer::singleShot(0, &window, [&, title] {
            QFileDialog* picker = nullptr;
            test::waitUntil([&picker] {
                picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return picker != nullptr && picker->isVisible();
            });
            if (picker == nullptr) return;
            seen = picker->windowTitle() == title;
            expectInside(static_cast<QWidget*>(picker));
            EXPECT_EQ(picker->frameGeometry().width(), window.width());
            picture("field-picker-" + title.toStdString() + ".png", picker);
            picker->reject();
        });
        pick();
        EXPECT_TRUE(seen);
    }
}

// The file picker as a finger meets it: nothing smaller than the touch minimum,
// pictures on its buttons, the window's keyboard for the name, the question
// before a file is replaced asked by the program's own dialog, and the next
// picker starting where the last one ended.
TEST_F(FieldUseTest, TheFilePickerIsMadeForAFingerAndRemembersItsFolder) {
    home.show(std::nullopt);
    context.settings().VirtualKeyboardEnabled = true;
    context.frame()->keyboard->setEnabled(true);
    test::TempDir folder;
    const fs::path taken = folder.path() / "taken.veskbackup";
    test::writeFile(taken, "old");

    std::vector<std::string> replies;
    QTimer::singleShot(0, &window, [&] {
        QFileDialog* picker = nullptr;
        ASSERT_TRUE(test::waitUntil([&picker] {
            picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return picker != nullptr && picker->isVisible();
        }));
        // A failed check leaves the picker, not the test, waiting.
        const std::unique_ptr<QFileDialog, void (*)(QFileDialog*)> closer(picker, [](QFileDialog* open) {
            if (open->isVisible()) open->reject();
        });
        EXPECT_EQ(picker->directory().absolutePath(), ui::filePickerStartFolder());
        expectInside(static_cast<QWidget*>(picker));
        EXPECT_EQ(smallTargets(), std::vector<std::string>{});
        int tools = 0;
        for (auto* tool : picker->findChildren<QToolButton*>()) {
            if (!tool->isVisible()) continue;
            ++tools;
            const QImage icon = tool->icon().pixmap(32).toImage();
            EXPECT_FALSE(icon.isNull()) << tool->accessibleName().toStdString();
            bool drawn = false;
            for (int y = 0; y < icon.height() && !drawn; ++y) {
                for (int x = 0; x < icon.width() && !drawn; ++x) drawn = qAlpha(icon.pixel(x, y)) > 0;
            }
            EXPECT_TRUE(drawn) << tool->accessibleName().toStdString();
        }
        EXPECT_GE(tools, 3);
        picker->setDirectory(QString::fromStdString(folder.path().string()));
        QCoreApplication::processEvents();
        auto* list = picker->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_TRUE(test::waitUntil([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
        EXPECT_GE(list->sizeHintForRow(0), ui::kTouchMinimum);

        // The name is typed on the keyboard under the picker.
        auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::mouseClick(name, Qt::LeftButton);
        QWidget* keys = nullptr;
        for (auto* frameWidget : picker->findChildren<QFrame*>(QStringLiteral("virtualKeyboard"))) {
            if (frameWidget->isVisible()) keys = frameWidget;
        }
        ASSERT_NE(keys, nullptr);
        expectInside(static_cast<QWidget*>(picker));
        picture("field-picker-keyboard.png", picker);
        name->setText("taken");

        // Replacing is asked first: No keeps the picker open, Yes chooses the file.
        for (const char* reply : {"No", "Yes"}) {
            QTimer::singleShot(0, &window, [&, reply] {
                ui::ContentDialog* question = test::waitForDialog("Save database backup");
                ASSERT_NE(question, nullptr);
                expectInside(question);
                picture(std::string("field-picker-replace-") + reply + ".png", question);
                replies.push_back(reply);
                test::button(question, reply)->click();
            });
            QMetaObject::invokeMethod(picker, "accept");
            QCoreApplication::processEvents();
        }
    });
    const std::optional<fs::path> chosen = screens::showTransferDialog(&window, screens::FileOperation::Backup);
    EXPECT_EQ(replies, (std::vector<std::string>{"No", "Yes"}));
    EXPECT_EQ(chosen, taken);
    EXPECT_EQ(ui::filePickerStartFolder().toStdString(), folder.path().string());
}

}  // namespace
}  // namespace pole
