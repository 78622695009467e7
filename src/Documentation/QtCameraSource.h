#pragma once

#include "Documentation/CameraSource.h"

#include <memory>
#include <vector>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoSink;

namespace pole::camera {

// Every video-capture device the platform lists, in its order, unfiltered.
// A failure of the listing gives what was listed before it.
std::vector<CameraDevice> listCameras();

// A camera opened through Qt Multimedia. Lives on the UI thread; its frames
// may arrive on the multimedia framework's own threads and only touch the
// stream state.
class QtCameraSource final : public CameraSource {
public:
    QtCameraSource();
    ~QtCameraSource() override;

    // Opens the camera in its largest format of at most 100,000,000 pixels
    // (formats of equal size in the camera's own order) and starts it. Throws
    // the camera failure message with "Open camera" for a camera that is not
    // (or no longer) listed or cannot be opened, "The camera has no supported
    // RGB photo/preview format." when no format qualifies, and "Start camera
    // preview" when it cannot start. Failures after the start (the camera
    // unplugged, taken by another program) become the stream's error text.
    void open(const CameraDevice& camera) override;
    void stop() noexcept override;

private:
    std::unique_ptr<QMediaDevices> devices_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
};

// Makes QtCameraSource objects.
CameraSourceFactory qtCameraSourceFactory();

}  // namespace pole::camera
