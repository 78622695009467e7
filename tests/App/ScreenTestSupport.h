#pragma once

#include "AppTestSupport.h"

#include "App/App.h"
#include "Ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace pole::test {

// Runs the event loop until the condition holds or the time (ten seconds by
// default: the sanitizers slow everything down) has passed; true when it held.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The dialog on screen with that title, or null.
inline ui::ContentDialog* openDialog(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ui::ContentDialog*>(widget);
        if (dialog != nullptr && dialog->isOpen() && dialog->title() == title) return dialog;
    }
    return nullptr;
}

// Waits for the dialog; when another one comes instead, its title and texts
// go into the test's output.
inline ui::ContentDialog* waitForDialog(const QString& title) {
    ui::ContentDialog* found = nullptr;
    waitFor([&] { return (found = openDialog(title)) != nullptr; });
    if (found == nullptr) {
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

// The visible button with that accessible name below root, or null. Pending
// events run first: new controls are shown, and left pages deleted, from there.
inline QAbstractButton* button(QWidget* root, const QString& name) {
    QCoreApplication::processEvents();
    if (root == nullptr) return nullptr;
    for (QAbstractButton* candidate : root->findChildren<QAbstractButton*>()) {
        if (candidate->accessibleName() == name && candidate->isVisibleTo(root)) return candidate;
    }
    return nullptr;
}

// A picture of a widget (a dialog is a window of its own) in
// $ORLANTIC_SCREENSHOT_DIR, for people to look at; nothing when that is unset.
inline void screenshotOf(QWidget* widget, const std::string& name) {
    QCoreApplication::processEvents();
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR"); folder != nullptr && widget != nullptr) {
        widget->grab().save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
    }
}

// Answers the open dialog of that title with the button of that accessible
// name, and waits for it to close; what follows may open the next dialog at once.
inline void answerDialog(const QString& title, const QString& buttonName) {
    ui::ContentDialog* dialog = waitForDialog(title);
    ASSERT_NE(dialog, nullptr) << title.toStdString();
    QAbstractButton* choice = button(dialog, buttonName);
    ASSERT_NE(choice, nullptr) << buttonName.toStdString();
    ASSERT_TRUE(choice->isEnabled()) << buttonName.toStdString();
    const QPointer<ui::ContentDialog> answered(dialog);
    choice->click();
    ASSERT_TRUE(waitFor([&] { return answered == nullptr || !answered->isOpen(); })) << title.toStdString();
    QCoreApplication::processEvents();
}

// The texts of the dialog of that title, joined with " | "; "" when it does not come.
inline QString dialogText(const QString& title) {
    ui::ContentDialog* dialog = waitForDialog(title);
    QStringList texts;
    if (dialog != nullptr) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    }
    return texts.join(" | ");
}

// Closes whatever dialog a failed test left open and lets the coroutines that
// wait on it finish, so that none of them outlives its App.
inline void closeDialogs(App* app) {
    for (int round = 0; round < 5; ++round) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ui::ContentDialog*>(widget); dialog != nullptr && dialog->isOpen()) {
                dialog->hide();
            }
        }
        waitFor([app] { return app == nullptr || !app->dialogOpen; }, 500);
    }
    QCoreApplication::processEvents();
}

}  // namespace pole::test
