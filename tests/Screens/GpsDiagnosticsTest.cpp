/*
 * Opens the GPS test and the port scan, by clicking the settings tiles or by calling showGpsTest
 * and showGpsScan, and checks what they do to the busy and dialogOpen flags, the settings and the
 * stored settings file. The fixture gives the screen its port names and a probe program whose
 * outcome for a port is scripted through an environment variable. The dialogs run as coroutines,
 * so the tests poll with waitUntil and take a cleared busy flag as the end of an operation. A test
 * plays another operation or dialog by holding the same flags itself.
 */
#include "Screens/GpsDiagnostics.h"
#include "Screens/SettingsScreen.h"

#include "FeatureUi/GpsScanDialog.h"
#include "support/ChildProcesses.h"
#include "support/GpsProbeProgram.h"
#include "support/PseudoTerminal.h"
#include "support/ScopedEnv.h"
#include "support/ScreenFixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace pole {
namespace {

// The open dialog whose window carries that name (the picture layouts show no title), or null.
ui::ContentDialog* openDialogNamed(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The cast gives null for top-level windows of other kinds, and isOpen() skips a dialog
        // that has closed but whose widget still exists.
        auto* dialog = qobject_cast<ui::ContentDialog*>(widget);
        if (dialog != nullptr && dialog->isOpen() && dialog->windowTitle() == name) return dialog;
    }
    return nullptr;
}

// The settings screen of a Handheld with GPS on; its port scan runs the
// stand-in probe over pseudo-terminals.
class GpsDiagnosticsTest : public ::testing::Test, public test::ScreenFixture {
protected:
    // The port names and the scan options are set before show(). Both links lead to the same
    // terminal, so COM33 and COM34 differ only in what the probe script says about them; no device
    // is linked here for COM5.
    GpsDiagnosticsTest() {
        screen.comPortNames = [] { return std::vector<std::string>{"COM5", "COM33", "COM34"}; };
        screen.portScan = PortScanOptions{test::fakeGpsProbeProgram()};
        devices.link("ttyUSB0", terminal.slavePath());  // COM33
        devices.link("ttyUSB1", terminal.slavePath());  // COM34
        screen.show();
    }

    // Matches a label's whole text, not a part of it. The page is asked for on each call, so a
    // wait on this can notice a page that was built again.
    bool pageShows(const QString& text) const {
        for (QLabel* label : page()->findChildren<QLabel*>()) {
            if (label->text() == text) return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the screen goes before the terminal and the
    // device links it may be using.
    test::SerialDeviceFolder devices;
    test::PseudoTerminal terminal;
    screens::SettingsScreen screen{context, sync};
};

TEST_F(GpsDiagnosticsTest, TheTestOpensOnItsOwnAndChangesNothing) {
    const std::string stored = test::readFile(settingsFile());
    click("GPS diagnostics");
    ui::ContentDialog* dialog = nullptr;
    // The predicate also stores the dialog it finds; the assertion stops the test before a null
    // pointer could be used.
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = openDialogNamed("GPS TEST - COM5")) != nullptr; }));
    EXPECT_TRUE(context.busy());
    EXPECT_TRUE(context.dialogOpen());
    EXPECT_EQ(dialog->title(), "");  // the picture layout of the Handheld mode
    test::screenshotOf(dialog, "gps-test-dialog.png");

    // Nothing else starts meanwhile; the settings screen's tiles wait.
    screen.settingsAction("gps-scan");
    test::button(dialog, "Start GPS diagnostics")->click();
    // Either label will do, so the test does not depend on whether the run is still going when it
    // looks.
    ASSERT_TRUE(test::waitUntil([&] {
        return test::button(dialog, "Stop GPS diagnostics") != nullptr ||
               test::button(dialog, "Start GPS diagnostics") != nullptr;
    }));
    test::button(dialog, "Close GPS diagnostics")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !context.busy(); }));
    EXPECT_FALSE(context.dialogOpen());
    // Checked after the flags are clear: the scan asked for earlier was dropped, not queued until
    // the test dialog closed.
    EXPECT_EQ(openDialogNamed("PORT SCAN UTILITY"), nullptr);
    EXPECT_EQ(test::readFile(settingsFile()), stored);
    EXPECT_EQ(context.screenKey(), "settings");
}

TEST_F(GpsDiagnosticsTest, TheTestWaitsForOtherWorkAndNeedsGps) {
    HeldFlag::Hold busyHold = context.busy().hold();
    // The call comes back while its message is still open; the task is ready only once the message
    // has been answered.
    QCoro::Task<void> refused = screens::showGpsTest(context);
    EXPECT_EQ(test::dialogMessage(test::waitForDialog("GPS test")), "Wait for the current operation to finish.");
    test::answerDialog("GPS test", "Dismiss");
    ASSERT_TRUE(test::waitUntil([&] { return refused.isReady(); }));
    // Still busy through the test's own hold: a refused call must not clear a flag that belongs to
    // other work.
    EXPECT_TRUE(context.busy());

    // Behind another dialog: nothing shows, not even the message.
    busyHold.release();
    HeldFlag::Hold dialogHold = context.dialogOpen().hold();
    QCoro::Task<void> hidden = screens::showGpsTest(context);
    // Ready straight after the call, with no event loop run in between, so the coroutine ended
    // without waiting for anything.
    EXPECT_TRUE(hidden.isReady());
    EXPECT_EQ(test::openDialog("GPS test"), nullptr);
    EXPECT_EQ(openDialogNamed("GPS TEST - COM5"), nullptr);

    dialogHold.release();
    context.settings().GpsEnabled = false;
    QCoro::Task<void> off = screens::showGpsTest(context);
    EXPECT_TRUE(off.isReady());
    EXPECT_EQ(openDialogNamed("GPS TEST - COM5"), nullptr);
    EXPECT_FALSE(context.busy());
}

TEST_F(GpsDiagnosticsTest, ThePortScanStoresTheChosenPortAndRate) {
    // COM33's probe exits with 1 and gets no row; COM34's exits with 0 and gives 9600, which
    // becomes the row "COM34 - NMEA, 9600 baud". Set before the scan starts, because a child
    // process receives its environment at launch.
    const test::ScopedEnv script("ORLANTIC_FAKE_PROBE", "COM33=exit 1 ;COM34=exit 0 9600\n");
    click("Port scan utility");
    ui::ContentDialog* dialog = test::waitForDialog("PORT SCAN UTILITY");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(context.busy());
    test::button(dialog, "Start port scan")->click();
    auto* list = dialog->findChild<QListWidget*>();
    ASSERT_TRUE(test::waitUntil([&] { return list->count() == 1; }));
    EXPECT_EQ(list->item(0)->text(), "COM34 - NMEA, 9600 baud");
    // The row can appear before the button is ready, and a click on a disabled button does
    // nothing. The test selects no row itself.
    ASSERT_TRUE(test::waitUntil([&] { return test::button(dialog, "Use selected GPS port")->isEnabled(); }));
    test::button(dialog, "Use selected GPS port")->click();

    ASSERT_TRUE(test::waitUntil([&] { return !context.busy(); }));
    EXPECT_EQ(context.settings().GpsComPort, "COM34");
    EXPECT_EQ(context.settings().GpsBaudRate, 9600);
    // The file is read as well as the settings in memory, since either could change without the
    // other.
    const std::string stored = test::readFile(settingsFile());
    EXPECT_NE(stored.find("<GpsComPort>COM34</GpsComPort>"), std::string::npos);
    EXPECT_NE(stored.find("<GpsBaudRate>9600</GpsBaudRate>"), std::string::npos);
    EXPECT_EQ(status(), "Settings saved to settings.xml. New records will use this inspector and time zone.");
    // The settings screen is built again and shows the port.
    EXPECT_EQ(context.screenKey(), "settings");
    EXPECT_TRUE(test::waitUntil([&] { return pageShows("COM34"); }));
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());
}

TEST_F(GpsDiagnosticsTest, ADismissedScanStoresNothing) {
    // COM34's probe never ends by itself, so only the dismissal can finish this scan, even though
    // COM33 would answer with 4800.
    const test::ScopedEnv script("ORLANTIC_FAKE_PROBE", "COM33=exit 0 4800\n;COM34=hang");
    const std::string stored = test::readFile(settingsFile());
    click("Port scan utility");
    ui::ContentDialog* dialog = test::waitForDialog("PORT SCAN UTILITY");
    ASSERT_NE(dialog, nullptr);
    test::button(dialog, "Start port scan")->click();
    ASSERT_TRUE(test::waitUntil([&] { return test::childProcessesOf(::getpid()).size() == 1; }));
    // Dismissed while a probe hangs: the scan ends, its probe with it, and nothing is stored.
    test::button(dialog, "Dismiss port scan")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !context.busy(); }));
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());
    EXPECT_EQ(test::readFile(settingsFile()), stored);
    EXPECT_EQ(context.settings().GpsComPort, "COM5");

    // Busy or with GPS off, the tile does nothing at all.
    HeldFlag::Hold busyHold = context.busy().hold();
    click("Port scan utility");
    EXPECT_EQ(test::openDialog("PORT SCAN UTILITY"), nullptr);
    busyHold.release();
    context.settings().GpsEnabled = false;
    // Called directly to get hold of the task: being ready at once shows that it returned without
    // opening or awaiting a dialog.
    QCoro::Task<void> off = screens::showGpsScan(context, screen.portScan, {});
    EXPECT_TRUE(off.isReady());
    EXPECT_EQ(test::openDialog("PORT SCAN UTILITY"), nullptr);
}

}  // namespace
}  // namespace pole
