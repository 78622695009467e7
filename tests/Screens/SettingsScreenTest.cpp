#include "Screens/SettingsScreen.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/ArchiveFixture.h"
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/DeviceSettings.h"
#include "Ui/VirtualKeyboard.h"
#include "support/ScreenFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <regex>

namespace pole {
namespace {

namespace fs = std::filesystem;

class SettingsScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    SettingsScreenTest() {
        screen.comPortNames = [] { return std::vector<std::string>{"COM3", "COM10"}; };
    }

    void openSettings() { screen.show(); }

    void click(const QString& caption) {
        QAbstractButton* tile = test::button(page(), caption);
        ASSERT_NE(tile, nullptr) << caption.toStdString();
        tile->click();
        QCoreApplication::processEvents();
    }

    static QStringList labelsOf(QWidget* root) {
        QStringList texts;
        for (QLabel* label : root->findChildren<QLabel*>()) texts << label->text();
        return texts;
    }

    // Files VESK-{GUID}.cfg left in the data folder.
    int privateCopies() const {
        static const std::regex pattern(R"(VESK-\{.*\}\.cfg)");
        int count = 0;
        for (const auto& entry : fs::directory_iterator(data.path())) {
            if (std::regex_match(entry.path().filename().string(), pattern)) ++count;
        }
        return count;
    }

    screens::SettingsScreen screen{context, sync};
};

TEST_F(SettingsScreenTest, TilesSendTheirActions) {
    openSettings();
    EXPECT_TRUE(screenshot("settings.png"));
    EXPECT_EQ(context.screenKey(), "settings");
    EXPECT_EQ(window.windowTitle(), "Orlantic - SETTINGS");
    // The sign-in has a test of its own.
    click("Authentication");
    EXPECT_NE(test::waitForDialog("AUTHENTICATION"), nullptr);
    test::closeDialogs();
    click("Report Layout");
    EXPECT_NE(test::waitForDialog("Report Layout"), nullptr);
    test::closeDialogs();
    EXPECT_TRUE(labelsOf(page()).contains("REPORT LAYOUT"));
    // Keys that the page never sends.
    context.setStatus("");
    screen.settingsAction("unknown");
    EXPECT_EQ(QString::fromStdString(status()), "");

    click("Back to Home");
    EXPECT_EQ(lastVisit(), "home");
}

TEST_F(SettingsScreenTest, EditorsSaveThroughTheOneSave) {
    openSettings();

    click("Inspector");
    ui::ContentDialog* editor = test::waitForDialog("Inspector");
    ASSERT_NE(editor, nullptr);
    auto* name = editor->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->maxLength(), 100);
    test::screenshotOf(editor, "settings-inspector.png");
    name->setText("  Lee Park ");
    test::button(editor, "Save and go back")->click();
    ASSERT_TRUE(test::waitUntil([&] { return context.settings().Inspector == "  Lee Park "; }));
    EXPECT_EQ(QString::fromStdString(status()),
              "Settings saved to settings.xml. New records will use this inspector and time zone.");
    const std::string stored = test::readFile(settingsFile());
    EXPECT_NE(stored.find("<Inspector>  Lee Park </Inspector>"), std::string::npos) << stored;
    EXPECT_NE(stored.find("<Mode>Handheld</Mode>"), std::string::npos);
    EXPECT_NE(stored.find("<GpsAdvancedMode>true</GpsAdvancedMode>"), std::string::npos);
    ASSERT_TRUE(test::waitUntil([&] { return labelsOf(page()).contains("  Lee Park "); }));

    click("Time Zone");
    editor = test::waitForDialog("Time Zone");
    ASSERT_NE(editor, nullptr);
    auto* zones = editor->findChild<QComboBox*>();
    ASSERT_EQ(zones->count(), 8);
    zones->setCurrentIndex(4);  // Pacific
    test::button(editor, "Save and go back")->click();
    ASSERT_TRUE(test::waitUntil([&] { return context.settings().TimeZone == "Pacific Standard Time"; }));
    ASSERT_TRUE(test::waitUntil([&] { return labelsOf(page()).contains("Pacific"); }));

    // A port the system does not list stays offered; dismissing keeps everything.
    const std::string before = test::readFile(settingsFile());
    click("Select serial port");
    editor = test::waitForDialog("Serial port");
    ASSERT_NE(editor, nullptr);
    auto* ports = editor->findChild<QComboBox*>();
    ASSERT_EQ(ports->count(), 3);
    EXPECT_EQ(ports->currentText().toStdString(), context.settings().GpsComPort);
    ports->setCurrentIndex(1);
    test::button(editor, "Dismiss without saving")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
    EXPECT_EQ(test::readFile(settingsFile()), before);
    EXPECT_NE(context.settings().GpsComPort, "COM10");

    // The GPS source key, which no tile sends.
    screen.settingsAction("gps-source");
    editor = test::waitForDialog("GPS Source");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QComboBox*>()->currentText(), "Serial GPS");
    test::button(editor, "Dismiss without saving")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
}

TEST_F(SettingsScreenTest, GpsTileShowsAndHidesTheGpsRow) {
    openSettings();
    ASSERT_TRUE(context.settings().GpsEnabled);
    EXPECT_NE(test::button(page(), "Select serial port"), nullptr);

    click("GPS on");
    ASSERT_TRUE(test::waitUntil([&] { return test::button(page(), "GPS off") != nullptr; }));
    EXPECT_FALSE(context.settings().GpsEnabled);
    EXPECT_FALSE(context.database()->gpsEnabled);
    EXPECT_EQ(test::button(page(), "Select serial port"), nullptr);
    EXPECT_EQ(test::button(page(), "GPS diagnostics"), nullptr);
    EXPECT_NE(test::readFile(settingsFile()).find("<GpsEnabled>false</GpsEnabled>"), std::string::npos);

    click("GPS off");
    ASSERT_TRUE(test::waitUntil([&] { return test::button(page(), "GPS on") != nullptr; }));
    EXPECT_TRUE(context.settings().GpsEnabled);
    EXPECT_NE(test::button(page(), "Select serial port"), nullptr);
}

TEST_F(SettingsScreenTest, DataControlsFlipTheirKeysAndIcons) {
    openSettings();
    ASSERT_FALSE(context.settings().GroundingEnabled);
    click("Data Controls");
    ui::ContentDialog* dialog = test::waitForDialog("Data Controls");
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(test::button(dialog, "VERIFY PLSS off"), nullptr);  // GPS is on
    test::screenshotOf(dialog, "data-controls.png");

    QAbstractButton* grounding = test::button(dialog, "GROUNDING off");
    ASSERT_NE(grounding, nullptr);
    EXPECT_EQ(grounding->property("iconFile").toString(), "simple-grounding off.png");
    grounding->click();
    EXPECT_TRUE(context.settings().GroundingEnabled);
    EXPECT_EQ(grounding->accessibleName(), "GROUNDING on");
    EXPECT_EQ(grounding->property("iconFile").toString(), "simple-grounding.png");
    EXPECT_NE(test::readFile(settingsFile()).find("<GroundingEnabled>true</GroundingEnabled>"), std::string::npos);
    grounding->click();
    EXPECT_FALSE(context.settings().GroundingEnabled);
    EXPECT_EQ(grounding->accessibleName(), "GROUNDING off");

    QAbstractButton* keyboardToggle = test::button(dialog, "VIRTUAL KEYBOARD off");
    ASSERT_NE(keyboardToggle, nullptr);
    keyboardToggle->click();
    EXPECT_TRUE(context.settings().VirtualKeyboardEnabled);
    EXPECT_TRUE(context.frame()->keyboard->enabled());

    QAbstractButton* methods = test::button(dialog, "Accept multiple inspection methods");
    ASSERT_NE(methods, nullptr);
    methods->click();
    EXPECT_TRUE(context.settings().AcceptMultipleInspectionMethods);

    // A save that fails leaves the icon as it was: an unwritable settings.xml.
    fs::remove(settingsFile());
    fs::create_directory(settingsFile());
    QAbstractButton* edm = test::button(dialog, "KALMIRO EDM off");
    ASSERT_NE(edm, nullptr);
    edm->click();
    EXPECT_FALSE(context.settings().EdmEnabled);
    EXPECT_EQ(edm->accessibleName(), "KALMIRO EDM off");
    EXPECT_TRUE(QString::fromStdString(status()).startsWith("Settings were not saved: "));

    test::button(dialog, "Dismiss Data Controls")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !context.dialogOpen(); }));
}

class ConfigurationInstallFlowTest : public SettingsScreenTest {
protected:
    fs::path validArchive() {
        test::copyValidSet(archives / "set");
        return test::makeArchive(archives / "VESK.cfg", archives / "set");
    }
    test::TempDir archives;
};

TEST_F(ConfigurationInstallFlowTest, InstallsFromTheSettingsScreen) {
    const fs::path archive = validArchive();
    openSettings();
    screen.pickConfiguration = [archive](QWidget*) { return std::optional<fs::path>(archive); };
    const std::string customerBefore = context.settings().Customer;
    ASSERT_NE(customerBefore, "North Ridge Power");

    click("Install configuration file");
    ui::ContentDialog* confirm = test::waitForDialog("Install configuration");
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(context.busy());
    EXPECT_EQ(privateCopies(), 1);
    // No sync.ini in this archive: the two texts and the box only.
    EXPECT_FALSE(labelsOf(confirm).contains("This configuration also replaces the sync server and API key."));
    auto* apply = confirm->findChild<QCheckBox*>();
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isChecked());
    test::screenshotOf(confirm, "install-confirm.png");
    apply->setChecked(true);
    test::button(confirm, "Install")->click();

    ui::ContentDialog* done = test::waitForDialog("Configuration installed");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(labelsOf(done).contains("Configuration is ready. Existing inspection records were retained."));
    const fs::path active = activeConfigurationDirectory();
    ASSERT_FALSE(active.empty());
    EXPECT_TRUE(fs::exists(active / "settings.xml"));
    EXPECT_EQ(context.settingsFile(), active / "settings.xml");
    EXPECT_EQ(context.settings().Inspector, "Set Inspector");
    EXPECT_EQ(context.settings().TimeZone, "Pacific Standard Time");
    EXPECT_EQ(context.settings().Customer, "North Ridge Power");
    EXPECT_EQ(context.settings().Mode, "Handheld");
    EXPECT_EQ(privateCopies(), 0);

    done->closeButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return lastVisit() == "home"; }));
    EXPECT_FALSE(context.busy());
}

TEST_F(ConfigurationInstallFlowTest, DamagedArchiveChangesNothing) {
    const fs::path archive = validArchive();
    test::ZipBytes zip{test::readFile(archive)};
    const std::size_t header = zip.localHeader("Customers.xml");
    const std::size_t content = header + 30 + zip.get(header + 26, 2) + zip.get(header + 28, 2);
    zip.bytes[content + 5] ^= 0x20;
    test::writeFile(archive, zip.bytes);
    std::string expected;
    try {
        readConfigurationArchive(archive);
    } catch (const std::exception& error) {
        expected = error.what();
    }
    ASSERT_FALSE(expected.empty());

    openSettings();
    const DeviceSettings before = context.settings();
    const std::string stored = test::readFile(settingsFile());
    screen.pickConfiguration = [archive](QWidget*) { return std::optional<fs::path>(archive); };
    click("Install configuration file");

    ui::ContentDialog* failed = test::waitForDialog("Configuration not installed");
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(labelsOf(failed).contains(QString::fromStdString(expected))) << expected;
    EXPECT_FALSE(context.busy());
    EXPECT_TRUE(activeConfigurationDirectory().empty());
    EXPECT_FALSE(fs::exists(data.path() / "configuration" / "active.txt"));
    EXPECT_EQ(context.settings(), before);
    EXPECT_EQ(test::readFile(settingsFile()), stored);
    EXPECT_EQ(privateCopies(), 0);
    failed->closeButton()->click();
}

TEST_F(ConfigurationInstallFlowTest, CancellingLeavesNothing) {
    const fs::path archive = validArchive();
    openSettings();

    screen.pickConfiguration = [](QWidget*) { return std::optional<fs::path>(); };
    click("Install configuration file");
    QCoreApplication::processEvents();
    EXPECT_EQ(privateCopies(), 0);

    screen.pickConfiguration = [archive](QWidget*) { return std::optional<fs::path>(archive); };
    click("Install configuration file");
    ui::ContentDialog* confirm = test::waitForDialog("Install configuration");
    ASSERT_NE(confirm, nullptr);
    confirm->closeButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return privateCopies() == 0; }));
    EXPECT_TRUE(activeConfigurationDirectory().empty());
    EXPECT_EQ(context.screenKey(), "settings");

    // Busy: the action does nothing at all.
    HeldFlag::Hold busyHold = context.busy().hold();
    click("Install configuration file");
    QCoreApplication::processEvents();
    EXPECT_EQ(test::openDialog("Install configuration"), nullptr);
    EXPECT_EQ(privateCopies(), 0);
    busyHold.release();
}

}  // namespace
}  // namespace pole
