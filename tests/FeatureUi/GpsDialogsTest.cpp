#include "FeatureUi/GpsScanDialog.h"
#include "FeatureUi/GpsTestDialog.h"
#include "FeatureUi/SatelliteViews.h"
#include "Ui/Accessibility.h"
#include "Ui/GraphicButton.h"
#include "Ui/Heard.h"
#include "Ui/Screenshots.h"
#include "Ui/UiTestApplication.h"
#include "support/ChildProcesses.h"
#include "support/FastGpsClock.h"
#include "support/FixedClock.h"
#include "support/Gate.h"
#include "support/GpsProbeProgram.h"
#include "support/PseudoTerminal.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pole::ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path settingsIcons() {
    return fs::path(std::getenv("ORLANTIC_BIN_DIR")) / "icons" / "handheld" / "settingsscreen" / "optimized";
}

// The visible button with that accessible name in the dialog, or null.
QPushButton* buttonNamed(ContentDialog* dialog, const char* name) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->accessibleName() == QString::fromUtf8(name) && button->isVisibleTo(dialog)) return button;
    }
    return nullptr;
}

QLabel* labelNamed(ContentDialog* dialog, const char* name) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->accessibleName() == QString::fromUtf8(name)) return label;
    }
    return nullptr;
}

QString labelText(ContentDialog* dialog, const char* name) {
    const QLabel* label = labelNamed(dialog, name);
    return label != nullptr ? label->text() : QStringLiteral("<none>");
}

// A shown main window for the dialogs to belong to.
class GpsDialogsTest : public ::testing::Test {
protected:
    GpsDialogsTest() {
        window.resize(390, 844);
        window.show();
    }
    ~GpsDialogsTest() override { QCoreApplication::processEvents(); }

    // The application comes before the window.
    struct ApplicationFirst {
        ApplicationFirst() { test::uiApplication(); }
    } applicationFirst;
    QWidget window;
};

const char* kBeforeData =
    "Baud: Detecting | Bytes: 0\n"
    "UTC: Unavailable\n"
    "Latitude: Unavailable\n"
    "Longitude: Unavailable\n"
    "Status: No current valid fix%1\n"
    "Satellites used: Unavailable | In view: Unavailable\n"
    "Speed: Unavailable km/h | Heading: Unavailable deg\n"
    "Altitude: Unavailable m\n"
    "HDOP: Unavailable | PDOP: Unavailable | VDOP: Unavailable\n"
    "Valid sentences: 0 | Bad checksum: 0";

// The computer's clocks for a test dialog and its monitor. The steady clock
// stands still, so that the monitor never gives up a rate the receiver keeps
// silent on for a while; and once the test arms the hold, the monitor's
// reader stops at the gate in the middle of the next chunk it takes, where it
// stays until the test releases it.
struct ReaderHold {
    GpsClock clock() {
        return GpsClock{[this, time = systemGpsClock().unixSeconds] {
                            if (armed.load() && std::this_thread::get_id() != uiThread) gate.pass();
                            return time();
                        },
                        [] { return std::int64_t{1'000'000'000}; }};
    }

    std::atomic<bool> armed{false};
    test::Gate gate;
    const std::thread::id uiThread = std::this_thread::get_id();
};

TEST_F(GpsDialogsTest, TheTestDialogShowsTheReceiverAndStartsAgainOnlyOnceItsReaderHasEnded) {
    test::SerialDeviceFolder devices;
    test::ReceiverScript script;
    test::FakeGpsReceiver receiver(4800, script.burst());
    // The port is at the receiver's rate already, which it keeps silent for now.
    receiver.terminal().setSlaveBaud(4800);
    devices.link("ttyS4", receiver.terminal().slavePath());  // COM5

    ReaderHold hold;
    auto test = std::make_shared<GpsTestDialog>(&window, "COM5", 4800, fs::path(), hold.clock());
    test->initialize();
    ContentDialog* dialog = test->dialog();
    QCoro::Task<DialogResult> shown = dialog->showAsync();
    EXPECT_EQ(dialog->title(), "GPS TEST - COM5");
    EXPECT_EQ(dialog->closeButton()->text(), "Close");
    QPushButton* start = buttonNamed(dialog, "Start");
    QPushButton* stop = buttonNamed(dialog, "Stop");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(labelText(dialog, "GPS test details"), QString::fromUtf8(kBeforeData).arg(QString()));

    start->click();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] {
        return labelText(dialog, "GPS test status") == "Receiving NMEA on COM5 at 4800 baud" ||
               labelText(dialog, "GPS test status") == "Listening on COM5 at 4800 baud";
    })) << labelText(dialog, "GPS test status").toStdString();
    EXPECT_EQ(labelText(dialog, "GPS test details"), QString::fromUtf8(kBeforeData).arg(" (no recent data)"));
    test::screenshot(*dialog, QStringLiteral("gps-test-before-data"));

    script.send(true);
    ASSERT_TRUE(test::waitUntil([&] {
        const QString text = labelText(dialog, "GPS test details");
        return text.contains("Status: 3D\n") && text.contains("In view: 9");
    })) << labelText(dialog, "GPS test details").toStdString();
    const QStringList lines = labelText(dialog, "GPS test details").split('\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith("Baud: 4800 | Bytes: ")) << lines[0].toStdString();
    EXPECT_EQ(lines[2], "Latitude: 43.0731000");
    EXPECT_EQ(lines[3], "Longitude: -89.4012000");
    EXPECT_EQ(lines[5], "Satellites used: 7 | In view: 9");
    EXPECT_EQ(lines[6], "Speed: 0.93 km/h | Heading: 87.00 deg");
    EXPECT_EQ(lines[7], "Altitude: 262.00 m");
    EXPECT_EQ(lines[8], "HDOP: 1.20 | PDOP: 2.10 | VDOP: 1.70");
    EXPECT_EQ(labelText(dialog, "GPS test status"), "Receiving NMEA on COM5 at 4800 baud");
    EXPECT_TRUE(labelText(dialog, "NMEA log").contains("$GPGSA,A,3,02,05,12,15,18,24,29"));
    auto* plot = dialog->findChild<SkyPlot*>();
    auto* bars = dialog->findChild<SignalBars*>();
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(bars, nullptr);
    // A screen reader hears each line under its name with what it shows now,
    // and the pictures as the counts they draw.
    for (const char* name : {"GPS test status", "GPS test details", "NMEA log"}) {
        EXPECT_EQ(test::heard(labelNamed(dialog, name)), QString::fromUtf8(name) + ": " + labelText(dialog, name));
    }
    EXPECT_EQ(test::heard(plot), "Satellite sky plot: 9 satellites in view, 7 used");
    EXPECT_TRUE(test::heard(bars).startsWith("Satellite signal bars: 9 satellites in view, 7 used, strongest signal "))
        << test::heard(bars).toStdString();
    test::screenshot(*dialog, QStringLiteral("gps-test-with-fix"));

    // Stop: both buttons at once; Start only once the reader has ended.
    stop->click();
    EXPECT_FALSE(stop->isEnabled());
    // (A reader may end within the click, and Start come back with it.)
    bool startedEarly = start->isEnabled() && test->monitor().readerActive();
    ASSERT_TRUE(test::waitUntil([&] {
        if (start->isEnabled() && test->monitor().readerActive()) startedEarly = true;
        return start->isEnabled();
    }));
    EXPECT_FALSE(startedEarly);
    EXPECT_FALSE(test->monitor().readerActive());
    EXPECT_EQ(labelText(dialog, "GPS test status"), "Stopped - serial port released");
    EXPECT_EQ(labelText(dialog, "GPS test details").split('\n')[4], "Status: 3D");

    // Closing while the reader runs, held in the middle of a chunk: the
    // dialog stays until the reader has ended.
    start->click();
    hold.armed = true;
    ASSERT_TRUE(test::waitUntil([&] { return hold.gate.entered(); }));
    ASSERT_TRUE(test->monitor().readerActive());
    bool readerEndedFirst = false;
    QObject::connect(dialog, &QDialog::finished, dialog, [&] { readerEndedFirst = !test->monitor().readerActive(); });
    dialog->hide();
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(dialog->isOpen());
    hold.gate.release();
    ASSERT_TRUE(test::waitUntil([&] { return shown.isReady(); }));
    EXPECT_TRUE(readerEndedFirst);
    QCoro::Task<void> finished = test->finishTest();
    EXPECT_TRUE(finished.isReady());
}

// A receiver sends three epochs a second apart and then falls silent for a
// minute, its port open, on a computer whose clock is right or 30 s ahead of
// GPS time. The clocks are the test's: a minute of silence is one step.
TEST_F(GpsDialogsTest, TheTestDialogNamesTheClockOnlyFromRecentData) {
    const auto gpsTime = test::utc(std::chrono::year(2024) / std::chrono::May / 1, 12h);
    const std::int64_t gpsSeconds = std::chrono::floor<std::chrono::seconds>(gpsTime).time_since_epoch().count();
    const std::string receiving = "Receiving NMEA on COM5 at 4800 baud";
    for (const auto ahead : {0s, 30s}) {
        SCOPED_TRACE(ahead.count());
        test::SerialDeviceFolder devices;
        test::ReceiverScript script;
        test::FakeGpsReceiver receiver(4800, script.burst());
        receiver.terminal().setSlaveBaud(4800);
        devices.link("ttyS4", receiver.terminal().slavePath());
        test::FixedClock clock(gpsTime + ahead);

        auto test = std::make_shared<GpsTestDialog>(&window, "COM5", 4800, fs::path(), test::programGpsClock());
        test->initialize();
        ContentDialog* dialog = test->dialog();
        QCoro::Task<DialogResult> shown = dialog->showAsync();
        buttonNamed(dialog, "Start")->click();
        ASSERT_TRUE(
            test::waitUntil([&] { return test->monitor().status().statusText == "Listening on COM5 at 4800 baud"; }));
        const auto statusLine = [&] { return labelText(dialog, "GPS test status").toStdString(); };
        const auto fixLine = [&] { return labelText(dialog, "GPS test details").split('\n').value(4).toStdString(); };

        // While the data flow, the clock is named exactly when it is off.
        std::uint64_t sent = 0;
        for (int epoch = 0; epoch < 3; ++epoch) {
            clock.set(gpsTime + ahead + std::chrono::seconds(epoch));
            sent += script.sendEpoch(gpsSeconds + epoch);
            ASSERT_TRUE(test::waitUntil([&] { return test->monitor().status().bytesReceived == sent; }));
            test->refreshStatus();
            EXPECT_EQ(statusLine(), ahead == 0s ? receiving : "Computer clock differs from GPS time by 30 s");
            EXPECT_EQ(fixLine(), "Status: 3D");
        }
        const auto arrived = gpsTime + ahead + 2s;

        // Silent: the last fix grows older, and is no difference of the clock.
        const struct {
            std::chrono::seconds silent;
            const char* ahead;  // the status line with the clock 30 s ahead; "": the monitor's
            const char* fix;
        } steps[] = {
            {4s, "Computer clock differs from GPS time by 34 s", "Status: 3D"},
            {5s, "", "Status: 3D (no recent data)"},
            {11s, "", "Status: 3D (no recent data)"},
            {45s, "", "Status: 3D (no recent data)"},
            {60s, "", "Status: 3D (no recent data)"},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.silent.count());
            clock.set(arrived + step.silent);
            test->refreshStatus();
            EXPECT_EQ(statusLine(), ahead == 0s || *step.ahead == '\0' ? receiving : std::string(step.ahead));
            EXPECT_EQ(fixLine(), step.fix);
        }
        if (ahead != 0s) test::screenshot(*dialog, QStringLiteral("gps-test-silent"));
        dialog->hide();
        ASSERT_TRUE(test::waitUntil([&] { return shown.isReady(); }));
    }
}

TEST_F(GpsDialogsTest, TheIconLayoutTakesTurnsWithStartAndStopAndShowsOnlyAFailure) {
    // No device stands behind COM9.
    test::SerialDeviceFolder devices;
    auto test = std::make_shared<GpsTestDialog>(&window, "COM9", 9600, settingsIcons());
    test->initialize();
    ContentDialog* dialog = test->dialog();
    QCoro::Task<DialogResult> shown = dialog->showAsync();
    EXPECT_NE(findByAccessibleName<GraphicButton>(dialog, "Start GPS diagnostics"), nullptr) << "the icon layout";
    EXPECT_EQ(dialog->title(), "");
    EXPECT_FALSE(dialog->closeButton()->isVisibleTo(dialog));
    ASSERT_NE(buttonNamed(dialog, "Start GPS diagnostics"), nullptr);
    EXPECT_EQ(buttonNamed(dialog, "Stop GPS diagnostics"), nullptr);
    // Nothing to say yet.
    QLabel* status = labelNamed(dialog, "GPS test status");
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->isVisibleTo(dialog));
    test::screenshot(*dialog, QStringLiteral("gps-test-icons"));

    buttonNamed(dialog, "Start GPS diagnostics")->click();
    // The reader fails to open the port and ends by itself: the reason alone.
    ASSERT_TRUE(test::waitUntil([&] { return buttonNamed(dialog, "Start GPS diagnostics") != nullptr; }));
    EXPECT_TRUE(labelText(dialog, "GPS test status")
                    .startsWith("Cannot open COM9. Close other GPS software or check the connection"))
        << labelText(dialog, "GPS test status").toStdString();
    EXPECT_TRUE(status->isVisibleTo(dialog));
    EXPECT_EQ(buttonNamed(dialog, "Stop GPS diagnostics"), nullptr);

    buttonNamed(dialog, "Close GPS diagnostics")->click();
    ASSERT_TRUE(test::waitUntil([&] { return shown.isReady(); }));
}

// The scan's ports, in the order of the list.
QStringList rows(const GpsScanDialog& scan) {
    QStringList texts;
    auto* list = scan.dialog()->findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

TEST_F(GpsDialogsTest, TheScanListsTheReceiversAtTheirRatesAndSkipsAHangingPortAfterItsTimeLimit) {
    const test::ScanBench ports;
    // The program gives a probe 15 s; the test a time limit of its own, on a
    // clock that runs it out only once the hanging probe is the last one, so
    // that no probe that finds a receiver is over its time on a busy machine.
    EXPECT_EQ(PortScanOptions{}.probeTimeLimit, 15s);
    PortScanOptions options{test::fakeGpsProbeProgram(), 6s};
    options.clock = test::hangingProbeClock();
    auto scan = std::make_shared<GpsScanDialog>(&window, fs::path(), options);
    scan->initialize(4800);  // the plain layout scans at once
    ContentDialog* dialog = scan->dialog();
    QCoro::Task<DialogResult> shown = dialog->showAsync();
    EXPECT_EQ(dialog->title(), "SCAN GPS PORTS");
    QPushButton* use = buttonNamed(dialog, "USE SELECTED");
    ASSERT_NE(use, nullptr);
    EXPECT_FALSE(use->isEnabled());
    EXPECT_TRUE(buttonNamed(dialog, "STOP SCAN")->isEnabled());

    std::size_t mostProbes = 0;
    bool progressShown = false;
    ASSERT_TRUE(test::waitUntil([&] {
        mostProbes = std::max(mostProbes, test::childProcessesOf(::getpid()).size());
        progressShown = progressShown || labelText(dialog, "Port scan status").startsWith("Scanning COM");
        // The scan has returned once STOP SCAN is off without having been pressed.
        const QPushButton* stop = buttonNamed(dialog, "STOP SCAN");
        return stop != nullptr && !stop->isEnabled();
    }));
    EXPECT_LE(mostProbes, 4u);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());

    EXPECT_EQ(rows(*scan),
              (QStringList{"COM33 - NMEA, 9600 baud", "COM35 - NMEA, 115200 baud", "COM65 - NMEA, 4800 baud"}));
    EXPECT_EQ(dialog->findChild<QListWidget*>()->currentRow(), 0);
    EXPECT_EQ(scan->selectedPort(), (std::pair<std::string, unsigned>{"COM33", 9600}));
    EXPECT_TRUE(use->isEnabled());
    EXPECT_FALSE(buttonNamed(dialog, "STOP SCAN")->isEnabled());
    EXPECT_EQ(labelText(dialog, "Port scan status"),
              "Likely GPS ports found. Select a port, then use TEST to check reception. NMEA alone does not confirm a "
              "position fix.");
    EXPECT_EQ(test::heard(labelNamed(dialog, "Port scan status")),
              "Port scan status: " + labelText(dialog, "Port scan status"));
    test::screenshot(*dialog, QStringLiteral("gps-scan-found"));

    dialog->findChild<QListWidget*>()->setCurrentRow(1);
    EXPECT_EQ(scan->selectedPort(), (std::pair<std::string, unsigned>{"COM35", 115200}));
    use->click();
    ASSERT_TRUE(test::waitUntil([&] { return shown.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(std::move(shown)), DialogResult::Primary);
}

TEST_F(GpsDialogsTest, StopAndCloseEndTheScanAndItsProbes) {
    test::SerialDeviceFolder devices;
    test::PseudoTerminal terminal;
    std::string script = "COM33=exit 0 9600\n;";
    for (int i = 0; i < 6; ++i) {
        devices.link("ttyUSB" + std::to_string(i), terminal.slavePath());  // COM33 to COM38
        if (i > 0) script += "COM" + std::to_string(33 + i) + "=hang;";
    }
    const test::ScopedEnv env("ORLANTIC_FAKE_PROBE", script.c_str());
    const test::TempDir dir;
    const test::ScopedEnv log("ORLANTIC_FAKE_PROBE_LOG", (dir / "probes.log").c_str());
    const PortScanOptions probes{test::fakeGpsProbeProgram(), 60s};

    // The picture layout: Start, twice; Stop goes at once; the found port stays usable.
    auto scan = std::make_shared<GpsScanDialog>(&window, settingsIcons(), probes);
    scan->initialize(4800);
    ContentDialog* dialog = scan->dialog();
    QCoro::Task<DialogResult> shown = dialog->showAsync();
    EXPECT_EQ(dialog->title(), "PORT SCAN UTILITY");
    EXPECT_EQ(labelText(dialog, "Port scan status"), "Press Start to scan available COM ports.");
    EXPECT_EQ(buttonNamed(dialog, "Stop port scan"), nullptr);
    EXPECT_FALSE(buttonNamed(dialog, "Use selected GPS port")->isEnabled());
    QPushButton* start = buttonNamed(dialog, "Start port scan");
    start->click();
    start->click();
    EXPECT_EQ(buttonNamed(dialog, "Start port scan"), nullptr);
    ASSERT_NE(buttonNamed(dialog, "Stop port scan"), nullptr);
    // COM33's probe has ended, and four hanging ones fill the slots; the
    // status line follows the scan.
    ASSERT_TRUE(test::waitUntil([&] { return labelText(dialog, "Port scan status") == "Scanning COM37 (5/6)"; }))
        << labelText(dialog, "Port scan status").toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return test::childProcessesOf(::getpid()).size() == 4; }));
    test::screenshot(*dialog, QStringLiteral("gps-scan-running"));
    buttonNamed(dialog, "Stop port scan")->click();
    EXPECT_EQ(buttonNamed(dialog, "Stop port scan"), nullptr);
    EXPECT_EQ(buttonNamed(dialog, "Start port scan"), nullptr) << "not before the scan has returned";
    ASSERT_TRUE(test::waitUntil([&] { return buttonNamed(dialog, "Start port scan") != nullptr; }));
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());
    EXPECT_EQ(labelText(dialog, "Port scan status"), "Scan stopped.");
    EXPECT_EQ(rows(*scan), QStringList{"COM33 - NMEA, 9600 baud"});
    EXPECT_TRUE(buttonNamed(dialog, "Use selected GPS port")->isEnabled());
    // One scan: no port was probed twice.
    std::istringstream probed(test::readFile(dir / "probes.log"));
    std::set<std::string> ports;
    for (std::string port, running; probed >> port >> running;) EXPECT_TRUE(ports.insert(port).second) << port;
    buttonNamed(dialog, "Use selected GPS port")->click();
    ASSERT_TRUE(test::waitUntil([&] { return shown.isReady(); }));
    EXPECT_TRUE(scan->accepted());
    EXPECT_EQ(scan->selectedPort(), (std::pair<std::string, unsigned>{"COM33", 9600}));

    // The plain layout, closed while it scans: it stays until the scan has returned.
    auto second = std::make_shared<GpsScanDialog>(&window, fs::path(), probes);
    second->initialize(4800);
    QCoro::Task<DialogResult> shownAgain = second->dialog()->showAsync();
    ASSERT_TRUE(test::waitUntil([&] { return test::childProcessesOf(::getpid()).size() == 4; }));
    bool scanEndedFirst = false;
    QObject::connect(second->dialog(), &QDialog::finished, second->dialog(), [&] {
        scanEndedFirst = labelText(second->dialog(), "Port scan status") == "Scan stopped." &&
                         test::childProcessesOf(::getpid()).empty();
    });
    second->dialog()->closeButton()->click();
    EXPECT_TRUE(second->dialog()->isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return shownAgain.isReady(); }));
    EXPECT_TRUE(scanEndedFirst);
    EXPECT_EQ(QCoro::waitFor(std::move(shownAgain)), DialogResult::None);
    QCoro::Task<void> finished = second->finishScan();
    EXPECT_TRUE(finished.isReady());
    // Closing, Start does nothing.
    second->beginScan();
    EXPECT_EQ(labelText(second->dialog(), "Port scan status"), "Scan stopped.");
    EXPECT_FALSE(buttonNamed(second->dialog(), "STOP SCAN")->isEnabled());
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());
}

TEST_F(GpsDialogsTest, WithoutAReceiverTheScanSaysSoAndOffersNothing) {
    test::SerialDeviceFolder devices;
    test::PseudoTerminal terminal;
    devices.link("ttyUSB0", terminal.slavePath());
    devices.link("ttyUSB1", terminal.slavePath());
    const test::ScopedEnv env("ORLANTIC_FAKE_PROBE", "COM33=exit 1 ;COM34=killed");
    auto scan = std::make_shared<GpsScanDialog>(&window, settingsIcons(), PortScanOptions{test::fakeGpsProbeProgram()});
    scan->initialize(4800);
    QCoro::Task<DialogResult> shown = scan->dialog()->showAsync();
    buttonNamed(scan->dialog(), "Start port scan")->click();
    ASSERT_TRUE(test::waitUntil([&] { return buttonNamed(scan->dialog(), "Start port scan") != nullptr; }));
    EXPECT_EQ(labelText(scan->dialog(), "Port scan status"),
              "No NMEA detected. Connect and turn on the receiver, then scan again. Busy or slow ports may have been "
              "skipped.");
    EXPECT_TRUE(rows(*scan).isEmpty());
    EXPECT_FALSE(buttonNamed(scan->dialog(), "Use selected GPS port")->isEnabled());
    // Start can be pressed again.
    EXPECT_NE(buttonNamed(scan->dialog(), "Start port scan"), nullptr);

    // A helper that cannot start is the scan's failure, shown in the dialog.
    auto broken = std::make_shared<GpsScanDialog>(&window, fs::path(), PortScanOptions{fs::path("/nonexistent/probe")});
    broken->initialize(4800);
    QCoro::Task<DialogResult> brokenShown = broken->dialog()->showAsync();
    ASSERT_TRUE(test::waitUntil([&] {
        const QPushButton* stop = buttonNamed(broken->dialog(), "STOP SCAN");
        return stop != nullptr && !stop->isEnabled();
    }));
    EXPECT_EQ(labelText(broken->dialog(), "Port scan status"),
              "Cannot start isolated GPS scan helper (system error 2).");
    EXPECT_FALSE(buttonNamed(broken->dialog(), "USE SELECTED")->isEnabled());
    broken->dialog()->hide();
    scan->dialog()->hide();
    ASSERT_TRUE(test::waitUntil([&] { return shown.isReady() && brokenShown.isReady(); }));
}

}  // namespace
}  // namespace pole::ui
