#include "Documentation/CameraWindow.h"

#include "Documentation/PhotoImport.h"
#include "FakeCamera.h"
#include "Records/Database.h"
#include "Ui/UiTestApplication.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pole::camera {
namespace {

using test::FakeCameras;

const QString kOpening = "Opening camera...";
const QString kLive = "Live camera preview. CAPTURE to take a photo.";
const QString kCaptured = "Photo captured. ACCEPT to save, or RETAKE.";
const QString kDisconnected = "Camera disconnected or stopped.";

// The window's button with that caption (its accessible name), or null.
QPushButton* button(const CameraWindow& window, const QString& name) {
    for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
        if (candidate->accessibleName() == name) return candidate;
    }
    return nullptr;
}

// Clicks the button with that caption, which must be there.
void press(const CameraWindow& window, const QString& name) {
    QPushButton* pressed = button(window, name);
    ASSERT_NE(pressed, nullptr) << name.toStdString();
    pressed->click();
}

// The timer that refreshes the preview.
QTimer* previewTimer(const CameraWindow& window) {
    return window.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
}

// The shape of the picture the preview shows, width over height, measured
// across and down its middle; the bars around a picture are black. 0 for a
// black preview.
double shownAspect(const CameraWindow& window) {
    const QImage shot = window.preview()->grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    int across = 0;
    int down = 0;
    for (int x = 0; x < shot.width(); ++x) across += shot.pixel(x, shot.height() / 2) != black ? 1 : 0;
    for (int y = 0; y < shot.height(); ++y) down += shot.pixel(shot.width() / 2, y) != black ? 1 : 0;
    return down == 0 ? 0.0 : static_cast<double>(across) / down;
}

QImage decode(const ImageData& image) {
    return QImage::fromData(image.bytes.data(), static_cast<int>(image.bytes.size()));
}

class CameraWindowTest : public ::testing::Test {
protected:
    void SetUp() override { pole::test::uiApplication(); }

    // The window, shown, with its first camera opened.
    std::unique_ptr<CameraWindow> openWindow() {
        auto window = std::make_unique<CameraWindow>(cameras, fakes.factory());
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    QString status(const CameraWindow& window) const { return window.statusLine()->text(); }

    std::vector<CameraDevice> cameras{{"Front camera", "cam-front"}, {"Rear camera", "cam-rear"}};
    FakeCameras fakes;
};

TEST_F(CameraWindowTest, CaptureRetakeAndAcceptStoreTheFrameAsJpegInSlotOne) {
    for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{640, 480}, {4000, 3000}}) {
        SCOPED_TRACE(width);
        fakes = FakeCameras{};
        auto window = openWindow();
        ASSERT_EQ(fakes.log->opened, std::vector<std::string>{"cam-front"});

        // Opening: nothing to take yet; a press that still reaches CAPTURE takes nothing.
        window->refresh();
        EXPECT_FALSE(button(*window, "CAPTURE")->isEnabled());
        EXPECT_FALSE(button(*window, "ACCEPT")->isEnabled());
        EXPECT_EQ(status(*window), kOpening);
        emit button(*window, "CAPTURE")->clicked();
        EXPECT_FALSE(button(*window, "ACCEPT")->isEnabled());

        // Live after the first frame.
        ASSERT_TRUE(fakes.camera().deliver(width, height, 1000));
        window->refresh();
        EXPECT_TRUE(button(*window, "CAPTURE")->isEnabled());
        EXPECT_EQ(status(*window), kLive);
        const double wide = static_cast<double>(width) / height;
        EXPECT_NEAR(shownAspect(*window), wide, 0.05);

        // Captured: the frame stays shown while newer ones arrive (half as
        // wide, so that the preview tells them apart).
        press(*window, "CAPTURE");
        ASSERT_NE(button(*window, "RETAKE"), nullptr);
        EXPECT_EQ(button(*window, "RETAKE")->text(), "RETAKE");
        EXPECT_TRUE(button(*window, "ACCEPT")->isEnabled());
        EXPECT_EQ(status(*window), kCaptured);
        ASSERT_TRUE(fakes.camera().deliver(width / 2, height, 1100));
        window->refresh();
        EXPECT_NEAR(shownAspect(*window), wide, 0.05);

        // RETAKE goes back to the live picture; CAPTURE takes the newest frame.
        press(*window, "RETAKE");
        ASSERT_NE(button(*window, "CAPTURE"), nullptr);
        EXPECT_EQ(button(*window, "CAPTURE")->text(), "CAPTURE");
        EXPECT_FALSE(button(*window, "ACCEPT")->isEnabled());
        EXPECT_EQ(status(*window), kLive);
        EXPECT_NEAR(shownAspect(*window), wide / 2, 0.05);
        // A frame that came after the last tick is the one taken (the photo's size below says so too).
        ASSERT_TRUE(fakes.camera().deliver(width, height, 1200));
        press(*window, "CAPTURE");
        EXPECT_NEAR(shownAspect(*window), wide, 0.05);

        press(*window, "ACCEPT");
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->QDialog::result(), QDialog::Accepted);
        EXPECT_EQ(fakes.log->stopped, 1);
        ASSERT_TRUE(window->photo().has_value());
        EXPECT_EQ(window->photo()->mimeType, "image/jpeg");

        pole::test::TempDir data;
        Database database(data / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
        Inspection record = database.createInspection(std::nullopt);
        record.fields["photo1"] = "/elsewhere/old.jpg";
        const Inspection stored = storePhoto(database, record, 1, *window->photo());
        EXPECT_EQ(stored.fields.count("photo1"), 0u);
        const auto photo = database.photo(record.id, 1);
        ASSERT_TRUE(photo.has_value());
        EXPECT_EQ(decode(*photo).size(), QSize(static_cast<int>(width), static_cast<int>(height)));
    }
}

TEST_F(CameraWindowTest, DisconnectionShowsItsSentenceAndFreezesThePreview) {
    for (const bool captureFirst : {true, false}) {
        SCOPED_TRACE(captureFirst ? "with a captured frame" : "live");
        fakes = FakeCameras{};
        auto window = openWindow();
        ASSERT_TRUE(fakes.camera().deliver(640, 480, 1000));
        window->refresh();
        if (captureFirst) press(*window, "CAPTURE");
        const QImage shown = window->preview()->grab().toImage();

        fakes.camera().disconnect();
        EXPECT_FALSE(fakes.camera().deliver(640, 480, 2000));
        window->refresh();
        EXPECT_EQ(status(*window), kDisconnected);
        EXPECT_EQ(window->preview()->grab().toImage(), shown);
        EXPECT_NEAR(shownAspect(*window), 640.0 / 480, 0.05);
        EXPECT_EQ(button(*window, captureFirst ? "RETAKE" : "CAPTURE")->isEnabled(), captureFirst);

        // A frame captured before the camera went away can still be accepted.
        press(*window, "ACCEPT");
        EXPECT_EQ(window->photo().has_value(), captureFirst);
    }
}

TEST_F(CameraWindowTest, ACameraThatFailsToOpenLeavesTheOthersToChoose) {
    fakes.log->failingIds = {"cam-front"};
    fakes.log->failure = cameraFailureMessage("Open camera");
    auto window = openWindow();
    EXPECT_EQ(status(*window), QString::fromStdString(cameraFailureMessage("Open camera")));
    EXPECT_EQ(fakes.log->stopped, 1) << "the camera that failed is let go";
    window->refresh();
    EXPECT_FALSE(button(*window, "CAPTURE")->isEnabled());
    EXPECT_EQ(status(*window), QString::fromStdString(cameraFailureMessage("Open camera")));

    window->cameraList()->setCurrentIndex(1);
    EXPECT_EQ(fakes.log->opened, (std::vector<std::string>{"cam-front", "cam-rear"}));
    EXPECT_EQ(status(*window), kOpening);
    ASSERT_TRUE(fakes.camera().deliver(640, 480, 1000));
    window->refresh();
    EXPECT_EQ(status(*window), kLive);
    EXPECT_TRUE(button(*window, "CAPTURE")->isEnabled());
}

// A failed ACCEPT used to be overwritten by the next preview tick; it now stays
// until the user's next CAPTURE, RETAKE or camera choice, or a new camera failure.
TEST_F(CameraWindowTest, AFailedAcceptStaysShownUntilTheUserActs) {
    struct Case {
        const char* name;
        std::function<void(CameraWindow&, FakeCameras&)> act;
        QString expected;
    };
    const Case cases[] = {
        {"RETAKE", [](CameraWindow& w, FakeCameras&) { press(w, "RETAKE"); }, kLive},
        {"another camera", [](CameraWindow& w, FakeCameras&) { w.cameraList()->setCurrentIndex(1); }, kOpening},
        {"the camera fails", [](CameraWindow&, FakeCameras& f) { f.camera().disconnect(); }, kDisconnected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes = FakeCameras{};
        auto window = openWindow();
        fakes.camera().publish(Frame{10, 10, std::vector<std::uint8_t>(3)});  // cannot be encoded
        window->refresh();
        press(*window, "CAPTURE");
        press(*window, "ACCEPT");
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->photo().has_value());
        EXPECT_EQ(status(*window), "Invalid camera frame.");

        for (std::uint64_t now = 1000; now < 1200; now += 40) {
            fakes.camera().deliver(64, 48, now);
            window->refresh();
        }
        EXPECT_EQ(status(*window), "Invalid camera frame.");
        ASSERT_NE(button(*window, "RETAKE"), nullptr);
        EXPECT_EQ(button(*window, "RETAKE")->text(), "RETAKE");

        c.act(*window, fakes);
        window->refresh();
        EXPECT_EQ(status(*window), c.expected);
    }
}

TEST_F(CameraWindowTest, CancelCloseAndEscapeGiveNoPhotograph) {
    struct Case {
        const char* name;
        std::function<void(CameraWindow&)> act;
    };
    const Case cases[] = {
        {"CANCEL", [](CameraWindow& w) { press(w, "CANCEL"); }},
        {"close box", [](CameraWindow& w) { w.close(); }},
        {"Escape in the camera list",
         [](CameraWindow& w) {
             w.cameraList()->setFocus();
             QTest::keyClick(w.cameraList(), Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes = FakeCameras{};
        auto window = openWindow();
        ASSERT_TRUE(fakes.camera().deliver(640, 480, 1000));
        window->refresh();
        press(*window, "CAPTURE");
        c.act(*window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->QDialog::result(), QDialog::Rejected);
        EXPECT_FALSE(window->photo().has_value());
        EXPECT_EQ(fakes.log->stopped, 1);
        ASSERT_NE(previewTimer(*window), nullptr);
        EXPECT_FALSE(previewTimer(*window)->isActive());
    }
}

TEST_F(CameraWindowTest, CaptureCameraPhotoRunsTheWindowToItsEnd) {
    EXPECT_THAT([&] { auto task = captureCameraPhoto(nullptr, {}, fakes.factory()); },
                pole::test::ThrowsWithText("No camera is available."));
    EXPECT_TRUE(fakes.log->opened.empty());

    // The user waits for the picture, captures and accepts.
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* window = qobject_cast<CameraWindow*>(QApplication::activeModalWidget());
        if (window == nullptr || *fakes.newest == nullptr) return;
        fakes.camera().deliver(320, 240, 1000);
        window->refresh();
        if (!button(*window, "CAPTURE")->isEnabled()) return;
        press(*window, "CAPTURE");
        press(*window, "ACCEPT");
        driver.stop();
    });
    driver.start();
    const auto photo = QCoro::waitFor(captureCameraPhoto(nullptr, cameras, fakes.factory()));
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(decode(*photo).size(), QSize(320, 240));
    EXPECT_EQ(fakes.log->stopped, 1);
}

TEST_F(CameraWindowTest, PreviewShowsTheWholeFrameBetweenBlackBars) {
    auto window = openWindow();
    EXPECT_EQ(window->windowTitle(), "ZUNO VESK - CAMERA");
    ASSERT_NE(previewTimer(*window), nullptr);
    EXPECT_EQ(previewTimer(*window)->interval(), 33);
    EXPECT_TRUE(previewTimer(*window)->isActive());
    window->resize(800, 760);
    ASSERT_TRUE(fakes.camera().deliver(640, 480, 1000));
    window->refresh();

    const QImage shot = window->grab().toImage();
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR")) {
        shot.save(QString::fromLocal8Bit(folder) + "/camera-window.png");
    }
    // The 768 by 568 preview at (16, 112) shows 640 by 480 scaled to about
    // 757 by 568, with a black bar of about 5 pixels on either side.
    const QRect preview = window->preview()->geometry();
    ASSERT_EQ(preview, QRect(16, 112, 768, 568));
    const int middle = preview.center().y();
    EXPECT_EQ(shot.pixel(preview.left() + 1, middle), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(preview.right() - 1, middle), qRgb(0, 0, 0));
    const QRgb left = shot.pixel(preview.left() + preview.width() / 4, middle);
    const QRgb right = shot.pixel(preview.left() + preview.width() * 3 / 4, middle);
    EXPECT_EQ(QColor(left), QColor(200, 0, 0));
    EXPECT_EQ(QColor(right), QColor(0, 0, 200));
}

}  // namespace
}  // namespace pole::camera
