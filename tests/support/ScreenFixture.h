#pragma once

#include "Screens/ScreenContext.h"
#include "Screens/SyncState.h"
#include "Ui/Accessibility.h"
#include "support/RawConnection.h"
#include "support/ScreenTesting.h"
#include "support/TempDir.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pole::test {

// One screen's surroundings without the application: a data folder of its own
// (with the log, and prepared as the launch prepares it), the delivered default
// settings in it, a records database, a
// 390 x 844 window holding the frame, and a context on them whose navigation
// only notes where it was asked to go. A test puts in the entry points its
// screen must really reach.
class ScreenFixture {
public:
    explicit ScreenFixture(const std::string& inspector = "");
    ~ScreenFixture();
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;

    std::filesystem::path databaseFile() const { return data.path() / "inspections.sqlite3"; }
    std::filesystem::path settingsFile() const { return data.path() / "settings.xml"; }
    // Loads the delivered species and treatment catalogues, as the launch does.
    void importBrands();
    // The current record becomes that stored one.
    void makeCurrent(std::int64_t id);
    // Stores records 3 and 7 (Completed) and 12 (a Draft, the current record).
    void seedRecords();
    // The current record becomes a new stored one that passes every check
    // (test::passingRecord), with an effective circumference and decays that
    // agree with its original one.
    void makePassingCurrentRecord();
    // Makes a configuration set of the test's own the active one, with that
    // custom field layout (the text of an extension-fields.tsv).
    void useCustomFieldLayout(const std::string& layout);
    // A connection of the test's own to the database file.
    RawConnection raw() const { return RawConnection(databaseFile()); }

    // The control with that accessible name on the page, and what a user does with it.
    template <typename T>
    T* field(const char* name) const {
        return ui::findByAccessibleName<T>(page(), QString::fromUtf8(name));
    }
    void type(const char* name, const char* text) { test::type(page(), name, text); }
    void choose(const char* name, const char* item) { test::choose(page(), name, item); }
    void click(const char* name) { test::click(page(), name); }

    QWidget* page() const { return context.page(); }
    std::string status() const;
    // The last place navigation was asked for ("home", "home 7", "pole", ...), "" for none.
    std::string lastVisit() const { return visited.empty() ? std::string() : visited.back(); }

    // Saves a picture of the window into the data folder, and into
    // $ORLANTIC_SCREENSHOT_DIR when that is set, for people to look at.
    bool screenshot(const std::string& name);

    ApplicationFirst application;
    TempDir data;
    QWidget window;
    // The sync state the settings and file screens of a test share; the ribbon follows it.
    screens::SyncSession sync;
    // Where the context finds settings.xml; a test may send it elsewhere.
    std::function<std::filesystem::path()> settingsLocation;
    screens::ScreenContext context{[this] { return settingsLocation(); }};
    std::vector<std::string> visited;
};

// The entries of the data folder's log file, without their headers.
std::vector<std::string> logEntries(const std::filesystem::path& dataFolder);

// How many entries begin with the prefix.
int countEntries(const std::vector<std::string>& entries, const std::string& prefix);

}  // namespace pole::test
