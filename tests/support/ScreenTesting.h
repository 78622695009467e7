#pragma once

#include "Ui/ContentDialog.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace pole::test {

// The process's one Qt application (offscreen in tests), made on first use by
// make (a plain QApplication when none is given) and ended after the last test.
void ensureApplication(const std::function<std::unique_ptr<QApplication>(int& argc, char** argv)>& make = {});

// A member that comes before a test's widgets, so that the application exists first.
struct ApplicationFirst {
    ApplicationFirst() { ensureApplication(); }
};

// The dialog on screen with that title, or null.
ui::ContentDialog* openDialog(const QString& title);

// Waits for the dialog; when another one comes instead, its title and texts
// go into the test's output.
ui::ContentDialog* waitForDialog(const QString& title);

// The visible button with that accessible name below root, or null. Pending
// events run first: new controls are shown, and left pages deleted, from there.
QAbstractButton* button(QWidget* root, const QString& name);

// Replaces the text of the box with that accessible name below root as a user
// does: select all, then type (or delete).
void type(QWidget* root, const char* name, const char* text);

// Steps the drop-down with that accessible name below root to the item, with the keyboard.
void choose(QWidget* root, const char* name, const char* item);

// Clicks the visible button with that accessible name below root, as a user does,
// and lets what it starts run.
void click(QWidget* root, const char* name);

// Answers the open dialog of that title with the button of that accessible
// name, and waits for it to close; what follows may open the next dialog at once.
void answerDialog(const QString& title, const QString& buttonName);

// The texts of the dialog of that title, joined with " | "; "" when it does not come.
QString dialogText(const QString& title);

// The message of an open message dialog: its labels' texts but the title, joined with "|".
std::string dialogMessage(ui::ContentDialog* dialog);

// Closes whatever dialog is open until none is, and lets the coroutines that
// wait on them finish, so that none outlives what it works on.
void closeDialogs();

// A picture of a widget (a dialog is a window of its own) in
// $ORLANTIC_SCREENSHOT_DIR, for people to look at; nothing when that is unset.
void screenshotOf(QWidget* widget, const std::string& name);

}  // namespace pole::test
