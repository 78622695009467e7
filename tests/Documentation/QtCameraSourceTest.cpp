#include "Documentation/QtCameraSource.h"

#include "Ui/UiTestApplication.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

namespace pole::camera {
namespace {

// Without the hardware only the refusal can be seen: a camera that is not
// listed (unplugged since the list was made) does not open.
TEST(QtCameraSource, ACameraNoLongerListedDoesNotOpen) {
    pole::test::uiApplication();
    for (const CameraDevice& camera : listCameras()) EXPECT_FALSE(camera.id.empty()) << camera.name;
    QtCameraSource source;
    EXPECT_THAT(
        [&] {
            source.open({"Gone", "/dev/no-such-camera"});
        },
        test::ThrowsWithText(cameraFailureMessage("Open camera")));
    source.stop();
    EXPECT_TRUE(source.state()->stopping);
    EXPECT_EQ(readStream(*source.state()).frame, nullptr);
}

}  // namespace
}  // namespace pole::camera
