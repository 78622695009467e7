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

    QWidget* page() const { return app->context.page(); }

    template <typename T>
    T* field(const char* name) const {
        return ui::findByAccessibleName<T>(page(), QString::fromUtf8(name));
    }

    void type(const char* name, const char* text) { test::type(page(), name, text); }
    void choose(const char* name, const char* item) { test::choose(page(), name, item); }

    // Newly placed controls are shown from the event loop: it runs first.
    bool continueShown() const {
        QCoreApplication::processEvents();
        return app->headerScreen->headerStatus != nullptr && app->headerScreen->headerStatus->isVisibleTo(page());
    }

    std::string status() const { return app->context.frame->statusText->text().toStdString(); }
};

}  // namespace pole::test
