#pragma once

#include "ScreenTestSupport.h"

#include "Ui/Accessibility.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace pole::test {

// An App launched on a data folder whose settings name an inspector, on the
// header, pole and completion paths of one record.
class InspectionAppFixture : public ::testing::Test, public AppFixture {
protected:
    void TearDown() override { closeDialogs(); }

    std::filesystem::path databaseFile() const { return data.path() / "inspections.sqlite3"; }

    App& launchWithInspector(const std::string& inspector = "Dana Reyes") {
        std::string settings = readFile(testDataPath("../assets/settings.xml"));
        const std::string empty = "<Inspector></Inspector>";
        settings.replace(settings.find(empty), empty.size(), "<Inspector>" + inspector + "</Inspector>");
        writeFile(data.path() / "settings.xml", settings);
        return launch();
    }

    QWidget* page() const { return app->pagePanel; }

    template <typename T>
    T* field(const char* name) const {
        return ui::findByAccessibleName<T>(page(), QString::fromUtf8(name));
    }

    // Replaces a box's text as a user does: select all, then type (or delete).
    void type(const char* name, const char* text) {
        QLineEdit* box = field<QLineEdit>(name);
        ASSERT_NE(box, nullptr) << name;
        box->setFocus();
        box->selectAll();
        if (*text == '\0') {
            QTest::keyClick(box, Qt::Key_Delete);
        } else {
            QTest::keyClicks(box, QString::fromUtf8(text));
        }
    }

    // Steps a drop-down to the item with the keyboard.
    void choose(const char* name, const char* item) {
        QComboBox* combo = field<QComboBox>(name);
        ASSERT_NE(combo, nullptr) << name;
        const int index = combo->findText(QString::fromUtf8(item));
        ASSERT_GE(index, 0) << item;
        combo->setFocus();
        if (combo->currentIndex() < 0) QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    }

    // Newly placed controls are shown from the event loop: it runs first.
    bool continueShown() const {
        QCoreApplication::processEvents();
        return app->headerStatus != nullptr && app->headerStatus->isVisibleTo(page());
    }

    std::string status() const { return app->statusText->text().toStdString(); }
};

}  // namespace pole::test
