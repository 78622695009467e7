#include "Screens/GpsScreen.h"

#include "Devices/GpsCaptureStatus.h"
#include "FeatureUi/GpsCaptureView.h"
#include "FeatureUi/SatelliteViews.h"
#include "Ui/GraphicButton.h"
#include "support/FastGpsClock.h"
#include "support/FixedClock.h"
#include "support/PseudoTerminal.h"
#include "support/ScreenFixture.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole {
namespace {

using namespace std::chrono_literals;

// A stored record that passes every check, and a receiver on COM5 (the
// delivered setting) that is on but silent until the test lets it send. The
// monitor's steady clock runs four times fast: 5 s of silence take 1.25 s.
class GpsScreenTest : public ::testing::Test, public test::ScreenFixture {
protected:
    GpsScreenTest() {
        receiver.terminal().setSlaveBaud(4800);
        devices.link("ttyS4", receiver.terminal().slavePath());
        screen.clock = test::fastGpsClock(4);
        context.navigation().rememberWeatherPlace = [this](double latitude, double longitude, std::string job) {
            remembered.push_back(fmt::format("{:.4f} {:.4f} {}", latitude, longitude, job));
        };
        makePassingCurrentRecord();
    }

    QString text(const char* name) const {
        const auto* label = field<QLabel>(name);
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
    QString statusLine(int index) const { return text("GPS status").split('\n').value(index); }
    QColor badgeColour() const {
        const QWidget* badge = field<QLabel>("GPS accuracy")->parentWidget();
        return badge->palette().color(QPalette::Window);
    }
    std::string storedPosition() const {
        return raw().query("SELECT latitude, longitude FROM inspections WHERE id=" +
                           std::to_string(context.inspection().id));
    }
    ui::GraphicButton* footerButton(const char* name) const { return field<ui::GraphicButton>(name); }
    // The timer that refreshes the screen four times a second.
    QTimer* refreshTimer() const {
        for (QTimer* timer : screen.view()->root()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (timer->interval() == 250) return timer;
        }
        return nullptr;
    }

    test::SerialDeviceFolder devices;
    test::ReceiverScript script;
    test::FakeGpsReceiver receiver{4800, script.burst()};
    screens::GpsScreen screen{context};
    std::vector<std::string> remembered;
};

TEST_F(GpsScreenTest, TheBadgeFollowsTheAccuracyAndAcquireStoresTheFixAtOnce) {
    screen.show();
    EXPECT_EQ(context.screenKey(), "gps");
    EXPECT_EQ(window.windowTitle(), "Orlantic - GPS");
    EXPECT_TRUE(context.busy());
    EXPECT_FALSE(context.frame()->statusText->isVisible());
    ASSERT_NE(screen.view(), nullptr);

    // Listening, before any data.
    ASSERT_TRUE(test::waitUntil([&] { return statusLine(1) == "Listening on COM5 at 4800 baud"; }))
        << text("GPS status").toStdString();
    // The thirteen lines of the monitor's state (their texts are the status's own tests).
    EXPECT_EQ(text("GPS status").toStdString(),
              gpsCaptureStatusText(screen.view()->monitor().status(), "COM5", "", screen.clock.unixSeconds() * 1000,
                                   screen.clock.steadyNanoseconds()));
    EXPECT_EQ(text("GPS status").count('\n'), 12);
    EXPECT_EQ(text("GPS accuracy"), "No valid fix");
    EXPECT_EQ(badgeColour(), QColor(0, 0, 0));
    EXPECT_EQ(text("NMEA log"), "Waiting for NMEA data...");
    EXPECT_EQ(footerButton("Acquire GPS")->iconFile().filename(), "get gps alt.png");

    // Acquire without a fix keeps what the record has.
    test::click(page(), "Acquire GPS");
    ASSERT_TRUE(
        test::waitUntil([&] { return statusLine(1) == "No recent valid fix. Previous coordinates retained."; }));
    EXPECT_EQ(storedPosition(), "NULL|NULL");

    // The receiver's own error estimate colours the badge.
    const struct {
        double latitudeSigma;
        double longitudeSigma;
        const char* text;
        QColor colour;
    } steps[] = {
        {1.2, 1.6, "2.00 m estimated", {15, 105, 51}},
        {3.0, 4.0, "5.00 m estimated", {153, 67, 0}},
        {6.0, 8.0, "10.00 m estimated", {165, 26, 31}},
        {0.9, 1.2, "1.50 m estimated", {15, 105, 51}},
    };
    script.send(true);
    for (const auto& step : steps) {
        script.setErrorEstimate(step.latitudeSigma, step.longitudeSigma);
        ASSERT_TRUE(test::waitUntil([&] { return text("GPS accuracy") == step.text; }))
            << step.text << " shows " << text("GPS accuracy").toStdString();
        EXPECT_EQ(badgeColour(), step.colour) << step.text;
        const QImage badge = field<QLabel>("GPS accuracy")->parentWidget()->grab().toImage();
        EXPECT_EQ(badge.pixelColor(2, 2), step.colour) << step.text;
    }
    const QStringList lines = text("GPS status").split('\n');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "COM5 | Baud: 4800");
    // The failure stays in place of the monitor's line until an acquisition succeeds.
    EXPECT_EQ(lines[1], "No recent valid fix. Previous coordinates retained.");
    EXPECT_EQ(lines[3], "LAT: 43.0731000");
    EXPECT_EQ(lines[4], "LONG: -89.4012000");
    EXPECT_EQ(lines[5], "Fix: 3D");
    EXPECT_EQ(lines[6], "Satellites used: 7 | In view: 9");
    EXPECT_EQ(lines[7], "HDOP: 1.20 | PDOP: 2.10");
    EXPECT_EQ(text("NMEA log").count('\n'), 2);
    EXPECT_EQ(field<ui::SkyPlot>("Satellite sky plot")->accessibleDescription(), "9 satellites in view, 7 used");
    EXPECT_TRUE(field<ui::SignalBars>("Satellite signal bars")
                    ->accessibleDescription()
                    .startsWith("9 satellites in view, 7 used, strongest signal "));

    // Acquire: the record's row has the position as soon as the click returns.
    test::click(page(), "Acquire GPS");
    EXPECT_EQ(storedPosition(), "43.0731|-89.4012");
    EXPECT_EQ(raw().query("SELECT GPSAccuracyMethod, GPSPositionSource FROM inspections WHERE id=" +
                          std::to_string(context.inspection().id)),
              "2|1");
    ASSERT_TRUE(context.inspection().gps);
    EXPECT_NEAR(context.inspection().gps->horizontalAccuracy.value_or(0), 1.5, 1e-9);
    EXPECT_EQ(context.inspection().gps->receiverPort, "COM5");
    EXPECT_EQ(remembered, std::vector<std::string>{"43.0731 -89.4012 J-1"});
    EXPECT_EQ(footerButton("Acquire GPS")->iconFile().filename(), "get gps alt 2.png");
    ASSERT_NE(footerButton("Save and go back"), nullptr);
    EXPECT_EQ(footerButton("Save and go back")->iconFile().filename(), "Save Back alt.png");
    EXPECT_TRUE(screenshot("gps-screen.png"));

    // A second fix in the same visit replaces the first.
    script.setErrorEstimate(3.0, 4.0);
    ASSERT_TRUE(test::waitUntil([&] { return text("GPS accuracy") == "5.00 m estimated"; }));
    test::click(page(), "Acquire GPS");
    EXPECT_EQ(raw().query("SELECT GPSHorizontalAccuracy FROM inspections WHERE id=" +
                          std::to_string(context.inspection().id)),
              "5.0");
    EXPECT_NEAR(context.inspection().gps->horizontalAccuracy.value_or(0), 5.0, 1e-9);
    EXPECT_EQ(remembered.size(), 2u);

    // The stream stops: after 5 s (of the monitor's clock) no fix is current.
    script.send(false);
    const auto silent = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::waitUntil([&] { return text("GPS accuracy") == "No valid fix"; }));
    EXPECT_GE(std::chrono::steady_clock::now() - silent, 1s);
    EXPECT_EQ(badgeColour(), QColor(0, 0, 0));
    // The last fix still shows in the text.
    EXPECT_EQ(statusLine(3), "LAT: 43.0731000");
    test::click(page(), "Acquire GPS");
    ASSERT_TRUE(
        test::waitUntil([&] { return statusLine(1) == "No recent valid fix. Previous coordinates retained."; }));
    EXPECT_EQ(storedPosition(), "43.0731|-89.4012");
    EXPECT_EQ(remembered.size(), 2u);

    // Back: the receiver has stopped before the notes screen comes.
    const std::shared_ptr<ui::GpsCaptureView> view = screen.view();
    std::optional<bool> readerActiveOnLeaving;
    context.navigation().documentation = [&] {
        visited.emplace_back("documentation");
        readerActiveOnLeaving = view->monitor().readerActive();
    };
    test::click(page(), "Save and go back");
    ASSERT_TRUE(test::waitUntil([&] { return lastVisit() == "documentation"; }));
    EXPECT_EQ(readerActiveOnLeaving, false);
    EXPECT_FALSE(context.busy());
    EXPECT_EQ(screen.view(), nullptr);
    EXPECT_EQ(view->monitor().status().statusText, "Stopped - serial port released");
}

// A receiver sends three epochs a second apart and then falls silent for a
// minute, its port open, on a computer whose clock is right or 30 s ahead of
// GPS time. The clocks are the test's (a FixedClock moves both): a minute of
// silence is one step, and each step is judged by the screen's next refresh.
TEST_F(GpsScreenTest, TheClockIsNamedOnlyFromRecentData) {
    const auto gpsTime = test::utc(std::chrono::year(2024) / std::chrono::May / 1, 12h);
    const std::int64_t gpsSeconds = std::chrono::floor<std::chrono::seconds>(gpsTime).time_since_epoch().count();
    const std::string receiving = "Receiving NMEA on COM5 at 4800 baud";
    const auto state = [&] { return statusLine(1).toStdString(); };
    test::FixedClock clock(gpsTime);
    screen.clock = test::programGpsClock();
    for (const auto ahead : {0s, 30s}) {
        SCOPED_TRACE(ahead.count());
        clock.set(gpsTime + ahead);
        screen.show();
        ASSERT_NE(screen.view(), nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return statusLine(1) == "Listening on COM5 at 4800 baud"; }));
        const auto refreshed = [timer = refreshTimer()] {
            QSignalSpy tick(timer, &QTimer::timeout);
            return test::waitUntil([&] { return !tick.isEmpty(); });
        };

        // While the data flow, the clock is named exactly when it is off.
        std::uint64_t sent = 0;
        for (int epoch = 0; epoch < 3; ++epoch) {
            clock.set(gpsTime + ahead + std::chrono::seconds(epoch));
            sent += script.sendEpoch(gpsSeconds + epoch);
            ASSERT_TRUE(test::waitUntil([&] { return screen.view()->monitor().status().bytesReceived == sent; }));
            ASSERT_TRUE(refreshed());
            EXPECT_EQ(state(), ahead == 0s ? receiving : "Computer clock differs from GPS time by 30 s");
            EXPECT_EQ(statusLine(2).toStdString(), fmt::format("UTC: 2024-05-01T12:00:0{}Z", epoch));
            EXPECT_EQ(text("GPS accuracy") == "No valid fix", ahead != 0s);
        }
        const auto arrived = gpsTime + ahead + 2s;

        // Silent: the last fix grows older, and is no difference of the clock.
        const struct {
            std::chrono::seconds silent;
            const char* ahead;  // the state line with the clock 30 s ahead; "": the monitor's
        } steps[] = {
            {4s, "Computer clock differs from GPS time by 34 s"}, {5s, ""}, {11s, ""}, {45s, ""}, {60s, ""},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.silent.count());
            clock.set(arrived + step.silent);
            ASSERT_TRUE(refreshed());
            EXPECT_EQ(state(), ahead == 0s || *step.ahead == '\0' ? receiving : std::string(step.ahead));
            EXPECT_EQ(text("GPS accuracy") == "No valid fix", ahead != 0s || step.silent >= 5s);
            EXPECT_EQ(statusLine(2).toStdString(), "UTC: 2024-05-01T12:00:02Z");
        }
        if (ahead != 0s) EXPECT_TRUE(screenshot("gps-screen-silent.png"));
        test::click(page(), "Dismiss GPS");
        ASSERT_TRUE(test::waitUntil([&] { return screen.view() == nullptr; }));
    }
}

TEST_F(GpsScreenTest, ClosingTheWindowStopsTheReceiverFirst) {
    // The main window's close rule, as the application installs it.
    struct CloseRule : QObject {
        screens::GpsScreen* screen = nullptr;
        std::shared_ptr<ui::GpsCaptureView> view;
        std::vector<bool> readerActiveAtClose;
        int refused = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close) {
                readerActiveAtClose.push_back(view->monitor().readerActive());
                if (!screen->allowWindowClose()) {
                    ++refused;
                    event->ignore();
                    return true;
                }
            }
            return false;
        }
    } rule;
    script.send(true);
    screen.show();
    rule.screen = &screen;
    rule.view = screen.view();
    ASSERT_TRUE(test::waitUntil([&] { return rule.view->monitor().status().fix.has_value(); }));
    window.installEventFilter(&rule);

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(rule.refused, 1);
    // A second request while the receiver is still stopping is held too.
    if (screen.view() != nullptr) {
        EXPECT_FALSE(window.close());
    }
    ASSERT_TRUE(test::waitUntil([&] { return !window.isVisible(); }));
    window.removeEventFilter(&rule);

    EXPECT_EQ(rule.readerActiveAtClose.back(), false);
    EXPECT_TRUE(screen.allowWindowClose());  // the window it closed is not held again
    EXPECT_FALSE(context.busy());
    EXPECT_EQ(screen.view(), nullptr);
    // The window closed from the GPS screen, not by way of the notes screen.
    EXPECT_EQ(lastVisit(), "");
}

TEST_F(GpsScreenTest, OpensOnlyForAStoredRecordOnAHandheldWithGpsAndNothingElseRunning) {
    const struct {
        const char* what;
        std::function<HeldFlag::Hold(GpsScreenTest&)> arrange;
    } cases[] = {
        {"Tablet mode",
         [](GpsScreenTest& t) {
             t.context.settings().Mode = "Tablet";
             return HeldFlag::Hold();
         }},
        {"Desktop mode",
         [](GpsScreenTest& t) {
             t.context.settings().Mode = "Desktop";
             return HeldFlag::Hold();
         }},
        {"GPS off",
         [](GpsScreenTest& t) {
             t.context.settings().GpsEnabled = false;
             return HeldFlag::Hold();
         }},
        {"record never stored",
         [](GpsScreenTest& t) {
             t.context.inspection().id = 0;
             return HeldFlag::Hold();
         }},
        {"another operation", [](GpsScreenTest& t) { return t.context.busy().hold(); }},
        {"a dialog", [](GpsScreenTest& t) { return t.context.dialogOpen().hold(); }},
    };
    for (const auto& c : cases) {
        const DeviceSettings settings = context.settings();
        const Inspection record = context.inspection();
        context.setScreen("documentation", "NOTES");
        HeldFlag::Hold held = c.arrange(*this);
        screen.show();
        EXPECT_EQ(context.screenKey(), "documentation") << c.what;
        EXPECT_EQ(screen.view(), nullptr) << c.what;
        context.settings() = settings;
        context.inspection() = record;
    }
    EXPECT_EQ(test::openDialog(QStringLiteral("GPS unavailable")), nullptr);
}

TEST_F(GpsScreenTest, AReadingForAnotherRecordOrAfterGpsWentOffIsRefused) {
    script.send(true);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return text("GPS accuracy") != "No valid fix"; }));
    const std::int64_t first = context.inspection().id;

    // The record in hand changed behind the screen's back.
    makePassingCurrentRecord();
    test::click(page(), "Acquire GPS");
    ASSERT_TRUE(test::waitUntil(
        [&] { return statusLine(1) == "The active record or GPS settings changed. Coordinates were not saved."; }));
    EXPECT_EQ(raw().query("SELECT count(*) FROM inspections WHERE latitude IS NOT NULL"), "0");
    EXPECT_FALSE(context.inspection().gps);
    EXPECT_EQ(footerButton("Dismiss GPS")->iconFile().filename(), "dismiss.png");

    // The database refuses while its GPS switch is off.
    makeCurrent(first);
    context.database()->gpsEnabled = false;
    test::click(page(), "Acquire GPS");
    ASSERT_TRUE(test::waitUntil([&] { return statusLine(1) == "GPS is disabled; coordinates were not changed."; }));
    EXPECT_EQ(raw().query("SELECT count(*) FROM inspections WHERE latitude IS NOT NULL"), "0");
    EXPECT_TRUE(remembered.empty());
    // Acquire is ready again after each refusal.
    EXPECT_TRUE(footerButton("Acquire GPS")->isEnabled());
}

}  // namespace
}  // namespace pole
