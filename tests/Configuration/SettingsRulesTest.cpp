#include "Configuration/SettingsPageModel.h"
#include "Configuration/SettingsRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace pole;

TEST(SettingsRules, ActionKeys) {
    const std::pair<const char*, SettingsAction> cases[] = {
        {"refresh", SettingsAction::Refresh},
        {"inspector", SettingsAction::EditSetting},
        {"time-zone", SettingsAction::EditSetting},
        {"serial-port", SettingsAction::EditSetting},
        {"gps-source", SettingsAction::EditSetting},
        {"layout", SettingsAction::ReportLayout},
        {"data", SettingsAction::DataControls},
        {"gps", SettingsAction::GpsTest},
        {"gps-scan", SettingsAction::PortScan},
        {"config", SettingsAction::InstallConfiguration},
        {"authentication", SettingsAction::Authentication},
        {"Config", SettingsAction::Ignored},
        {"config ", SettingsAction::Ignored},
        {"", SettingsAction::Ignored},
    };
    for (const auto& [key, action] : cases) {
        EXPECT_EQ(settingsActionFor(key), action) << key;
    }
}

TEST(SettingsRules, SaveForcesModeReceiverAndWeather) {
    DeviceSettings given;
    given.Mode = "Desktop";
    given.GpsAdvancedMode = false;
    given.GpsEnabled = false;
    given.AdvancedWeatherData = true;
    DeviceSettings saved = settingsForSave(given);
    EXPECT_EQ(saved.Mode, "Handheld");
    EXPECT_TRUE(saved.GpsAdvancedMode);
    EXPECT_FALSE(saved.AdvancedWeatherData);

    given.GpsEnabled = true;
    saved = settingsForSave(given);
    EXPECT_TRUE(saved.AdvancedWeatherData);  // kept while GPS is on
}

TEST(SettingsRules, ChangesBetweenSaves) {
    DeviceSettings before = settingsForSave(DeviceSettings{});
    struct Case {
        const char* what;
        void (*change)(DeviceSettings&);
        SettingsChanges expected;
    };
    const Case cases[] = {
        {"inspector", [](DeviceSettings& s) { s.Inspector = "New Name"; }, {false, false, false}},
        {"gps", [](DeviceSettings& s) { s.GpsEnabled = !s.GpsEnabled; }, {true, true, false}},
        {"weather", [](DeviceSettings& s) { s.AdvancedWeatherData = !s.AdvancedWeatherData; }, {true, false, false}},
        {"plss", [](DeviceSettings& s) { s.CheckGpsCadastral = !s.CheckGpsCadastral; }, {false, true, false}},
        {"port", [](DeviceSettings& s) { s.GpsComPort = "COM9"; }, {false, false, true}},
        {"baud", [](DeviceSettings& s) { s.GpsBaudRate = 9600; }, {false, false, true}},
        {"source", [](DeviceSettings& s) { s.GpsAdvancedMode = false; }, {false, false, true}},
    };
    for (const Case& c : cases) {
        DeviceSettings after = before;
        c.change(after);
        const SettingsChanges changes = compareSettings(before, after);
        EXPECT_EQ(changes.weather, c.expected.weather) << c.what;
        EXPECT_EQ(changes.cadastral, c.expected.cadastral) << c.what;
        EXPECT_EQ(changes.receiver, c.expected.receiver) << c.what;
    }
}

TEST(SettingsRules, KeyboardAndInstalledMode) {
    DeviceSettings s;
    s.VirtualKeyboardEnabled = true;
    EXPECT_TRUE(keyboardWanted(s));
    s.Mode = "Tablet";
    EXPECT_FALSE(keyboardWanted(s));
    s.Mode = "Handheld";
    s.VirtualKeyboardEnabled = false;
    EXPECT_FALSE(keyboardWanted(s));

    DeviceSettings loaded;
    loaded.Mode = "Desktop";
    EXPECT_EQ(settingsAfterInstall(loaded, true, "Tablet").Mode, "Handheld");
    EXPECT_EQ(settingsAfterInstall(loaded, false, "Tablet").Mode, "Tablet");
}

TEST(HandheldSettingForm, TimeZone) {
    DeviceSettings s;
    s.TimeZone = "US Mountain Standard Time";
    const HandheldSettingForm form = handheldSettingForm("time-zone", s, {});
    EXPECT_EQ(form.title, "Time Zone");
    ASSERT_EQ(form.items.size(), 8u);
    EXPECT_EQ(form.items[0], "Eastern");
    ASSERT_GE(form.selected, 0);
    EXPECT_EQ(form.items[static_cast<std::size_t>(form.selected)], "Mountain (Arizona)");
    EXPECT_TRUE(form.saveEnabled());
    EXPECT_EQ(applyHandheldSetting(form, s, "", 4).TimeZone, "Pacific Standard Time");
    // No valid selection leaves the settings as they were.
    EXPECT_EQ(applyHandheldSetting(form, s, "", -1), s);
    EXPECT_EQ(applyHandheldSetting(form, s, "", 8), s);

    s.TimeZone = "Mountain";  // a label, not an identifier
    const HandheldSettingForm unknown = handheldSettingForm("time-zone", s, {});
    EXPECT_EQ(unknown.selected, -1);
    EXPECT_FALSE(unknown.saveEnabled());
}

TEST(HandheldSettingForm, SerialPort) {
    DeviceSettings s;
    s.GpsComPort = "COM7";
    HandheldSettingForm form = handheldSettingForm("serial-port", s, {"COM3", "COM10"});
    EXPECT_EQ(form.title, "Serial port");
    EXPECT_EQ(form.items, (std::vector<std::string>{"COM3", "COM10", "COM7"}));
    EXPECT_EQ(form.selected, 2);
    EXPECT_EQ(applyHandheldSetting(form, s, "", 2), s);  // saved unchanged
    EXPECT_EQ(applyHandheldSetting(form, s, "", 1).GpsComPort, "COM10");

    form = handheldSettingForm("serial-port", s, {});
    EXPECT_EQ(form.items, std::vector<std::string>{"COM7"});
    EXPECT_EQ(form.selected, 0);

    form = handheldSettingForm("serial-port", s, {"COM3", "COM7"});
    EXPECT_EQ(form.items.size(), 2u);
    EXPECT_EQ(form.selected, 1);
}

TEST(HandheldSettingForm, InspectorAndGpsSource) {
    DeviceSettings s;
    s.Inspector = "Dana";
    HandheldSettingForm form = handheldSettingForm("inspector", s, {"COM1"});
    EXPECT_EQ(form.title, "Inspector");
    EXPECT_TRUE(form.textEntry);
    EXPECT_EQ(form.text, "Dana");
    EXPECT_TRUE(form.saveEnabled());
    // Passed on as typed: neither trimmed nor checked here.
    EXPECT_EQ(applyHandheldSetting(form, s, "  Lee  ", -1).Inspector, "  Lee  ");
    EXPECT_EQ(applyHandheldSetting(form, s, "", -1).Inspector, "");

    s.GpsAdvancedMode = false;
    form = handheldSettingForm("gps-source", s, {});
    EXPECT_EQ(form.title, "GPS Source");
    EXPECT_EQ(form.items, (std::vector<std::string>{"Windows Location", "Serial GPS"}));
    EXPECT_EQ(form.selected, 0);
    EXPECT_TRUE(applyHandheldSetting(form, s, "", 1).GpsAdvancedMode);
    s.GpsAdvancedMode = true;
    EXPECT_EQ(handheldSettingForm("gps-source", s, {}).selected, 1);
    EXPECT_FALSE(applyHandheldSetting(form, s, "", 0).GpsAdvancedMode);
}

TEST(SettingsPageModel, Tiles) {
    DeviceSettings s;
    s.Inspector = "Dana Reyes";
    s.TimeZone = "Pacific Standard Time";
    s.GpsEnabled = true;
    s.GpsComPort = "COM5";
    SettingsPageModel page = settingsPageModel(s, false);
    ASSERT_EQ(page.firstRow.size(), 3u);
    EXPECT_EQ(page.firstRow[0].action, "authentication");
    EXPECT_EQ(page.firstRow[1].label, "Dana Reyes");
    EXPECT_FALSE(page.firstRow[1].flagged);
    EXPECT_EQ(page.firstRow[2].label, "Pacific");
    EXPECT_EQ(page.gpsTile.icon, "gps.png");
    EXPECT_EQ(page.gpsTile.caption, "GPS on");
    ASSERT_EQ(page.gpsRow.size(), 3u);
    EXPECT_EQ(page.gpsRow[0].label, "COM5");
    EXPECT_EQ(page.gpsRow[1].action, "gps");
    EXPECT_EQ(page.gpsRow[2].action, "gps-scan");
    ASSERT_EQ(page.reportRow.size(), 1u);
    EXPECT_EQ(page.reportRow[0].action, "layout");
    EXPECT_EQ(page.reportRow[0].label, "REPORT LAYOUT");
    ASSERT_EQ(page.lastRow.size(), 3u);
    EXPECT_EQ(page.lastRow[0].action, "data");
    EXPECT_EQ(page.lastRow[1].action, "config");
    EXPECT_EQ(page.lastRow[2].caption, "Back to Home");

    // Sync off, inspector of blanks, unknown zone, GPS off.
    s.Inspector = "   ";
    s.TimeZone = "Mountain";
    s.GpsEnabled = false;
    page = settingsPageModel(s, true);
    ASSERT_EQ(page.firstRow.size(), 2u);
    EXPECT_EQ(page.firstRow[0].label, "INSPECTOR REQUIRED");
    EXPECT_TRUE(page.firstRow[0].flagged);
    EXPECT_EQ(page.firstRow[1].label, "");
    EXPECT_EQ(page.gpsTile.icon, "gps off.png");
    EXPECT_EQ(page.gpsTile.caption, "GPS off");
    EXPECT_EQ(page.gpsTile.label, "GPS");
    EXPECT_TRUE(page.gpsRow.empty());

    s.GpsEnabled = true;
    s.GpsComPort = "";
    EXPECT_EQ(settingsPageModel(s, true).gpsRow[0].label, "");
}

TEST(DataControls, RowsAndToggles) {
    DeviceSettings s;
    s.GpsEnabled = false;
    auto rows = dataControlRows(s);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 3u);
    ASSERT_EQ(rows[1].size(), 1u);
    EXPECT_STREQ(rows[1][0].caption, "VIRTUAL KEYBOARD");
    ASSERT_EQ(rows[2].size(), 1u);
    EXPECT_STREQ(rows[2][0].caption, "KALMIRO EDM");

    s.GpsEnabled = true;
    rows = dataControlRows(s);
    ASSERT_EQ(rows[1].size(), 3u);
    EXPECT_STREQ(rows[1][1].caption, "VERIFY PLSS");
    EXPECT_STREQ(rows[1][2].caption, "ADV WEATHER");

    // Every flag turns over alone, and twice gives it back.
    for (const auto& row : rows) {
        for (const DataToggle& toggle : row) {
            const DeviceSettings once = toggledSettings(s, toggle.flag);
            EXPECT_NE(once.*toggle.flag, s.*toggle.flag) << toggle.caption;
            DeviceSettings expected = s;
            expected.*toggle.flag = once.*toggle.flag;
            EXPECT_EQ(once, expected) << toggle.caption;
            EXPECT_EQ(toggledSettings(once, toggle.flag), s) << toggle.caption;
        }
    }
    EXPECT_EQ(toggleCaption("GROUNDING", true), "GROUNDING on");
    EXPECT_EQ(toggleCaption("GROUNDING", false), "GROUNDING off");
}
