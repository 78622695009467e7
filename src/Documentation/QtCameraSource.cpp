/*
 * Connects a Qt camera to the shared stream state. open picks the device and format, hooks up the
 * signals and starts the capture; from then on each frame goes through deliverFrame to offerFrame,
 * and failures are recorded in the same state. The callbacks hold that state weakly and never
 * touch the source object, so they can run on other threads and after the source has gone. stop
 * raises the stopping flag first and then takes the objects apart.
 */
#include "Documentation/QtCameraSource.h"

#include "Diagnostics/DiagnosticLog.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace pole::camera {

namespace {

// Taken from the steady clock, so that changing the system time cannot make the differences
// between frames jump or turn negative. The value has no meaning as a time of day.
std::uint64_t nowMilliseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::uint64_t pixelCount(const QSize& size) {
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height());
}

// The formats to try, largest first; equal sizes keep the camera's order.
QList<QCameraFormat> candidateFormats(const QCameraDevice& device) {
    QList<QCameraFormat> candidates;
    for (const QCameraFormat& format : device.videoFormats()) {
        const QSize size = format.resolution();
        // The tests for positive sides must come before pixelCount, whose casts would turn a
        // negative side into a huge number.
        if (format.pixelFormat() == QVideoFrameFormat::Format_Invalid || size.width() <= 0 || size.height() <= 0 ||
            pixelCount(size) > kLargestFramePixels) {
            continue;
        }
        candidates.push_back(format);
    }
    // A 1920 by 1080 format (2,073,600 pixels) goes before a 1280 by 720 one (921,600).
    std::stable_sort(candidates.begin(), candidates.end(), [](const QCameraFormat& a, const QCameraFormat& b) {
        return pixelCount(a.resolution()) > pixelCount(b.resolution());
    });
    return candidates;
}

// Unmaps the frame when the scope ends, also when copying throws. It holds a reference, so it must
// be declared after the frame and only once mapping has succeeded.
struct FrameMapping {
    QVideoFrame& frame;
    ~FrameMapping() { frame.unmap(); }
};

// The picture as blue, green, red and a spare byte per pixel, top row first.
Frame copyVideoFrame(const QVideoFrame& input, std::uint32_t width, std::uint32_t height) {
    // Mapping needs a non-const frame; this copy shares the picture data with the input instead of
    // duplicating it.
    QVideoFrame frame(input);
    const QImage::Format layout = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    // On a little-endian machine these 32-bit layouts already lie in memory as blue, green, red
    // and a fourth byte, so the rows can be copied without a conversion.
    const bool direct = QSysInfo::ByteOrder == QSysInfo::LittleEndian &&
                        (layout == QImage::Format_RGB32 || layout == QImage::Format_ARGB32 ||
                         layout == QImage::Format_ARGB32_Premultiplied);
    if (direct) {
        if (!frame.map(QVideoFrame::ReadOnly)) throw cameraFailure("Camera pixel buffer");
        FrameMapping mapping{frame};
        std::int64_t stride = frame.bytesPerLine(0);
        // A negative stride marks rows stored bottom to top, which the copy has to reverse.
        if (frame.surfaceFormat().scanLineDirection() == QVideoFrameFormat::BottomToTop) stride = -stride;
        // The result is built before the mapping ends, so the bytes are still readable during the
        // copy. A negative byte count is raised to 0 because the cast would make it enormous.
        return copyFrameBuffer(frame.bits(0), static_cast<std::size_t>(std::max(frame.mappedBytes(0), 0)), stride,
                               width, height);
    }
    QImage image = frame.toImage();
    if (image.isNull()) throw cameraFailure("Camera pixels");
    if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    // copyFrameRows is not told how large the buffer is, so an image smaller than the given size
    // would be read past its end.
    if (image.width() != static_cast<int>(width) || image.height() != static_cast<int>(height)) {
        throw std::runtime_error("Camera returned an incomplete frame.");
    }
    return copyFrameRows(image.constBits(), image.bytesPerLine(), width, height);
}

void deliverFrame(const std::weak_ptr<StreamState>& weak, const QVideoFrame& frame) {
    const auto state = weak.lock();
    // The lock fails once the stream state is gone, and frames still under way while stopping are
    // dropped here.
    if (!state || state->stopping || !frame.isValid()) return;
    const QSize size = frame.size();
    const auto width = static_cast<std::uint32_t>(std::max(size.width(), 0));
    const auto height = static_cast<std::uint32_t>(std::max(size.height(), 0));
    // The copy is passed as a callable, not made beforehand, which leaves it to offerFrame whether
    // a frame is worth the cost.
    offerFrame(*state, nowMilliseconds(), width, height, [&] { return copyVideoFrame(frame, width, height); });
}

void recordPlatformFailure(const std::weak_ptr<StreamState>& weak, const char* label, const QString& detail) {
    const auto state = weak.lock();
    if (!state || state->stopping) return;
    // The platform's own detail goes only to the log; the stream gets the general message for the
    // label.
    logDiagnostic(std::string(label) + ": " + detail.toStdString());
    recordStreamFailure(*state, cameraFailureMessage(label));
}

}  // namespace

std::vector<CameraDevice> listCameras() {
    std::vector<CameraDevice> cameras;
    try {
        for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
            cameras.push_back({device.description().toStdString(), device.id().toStdString()});
        }
    } catch (const std::exception& error) {
        logDiagnostic(std::string("Camera list: ") + error.what());
    }
    return cameras;
}

QtCameraSource::QtCameraSource() = default;

QtCameraSource::~QtCameraSource() { stop(); }

void QtCameraSource::open(const CameraDevice& camera) {
    const QByteArray id = QByteArray::fromStdString(camera.id);
    QCameraDevice device;
    for (const QCameraDevice& candidate : QMediaDevices::videoInputs()) {
        // The device is looked up again by id, since the list the user chose from may be out of
        // date. Without a match the device stays null.
        if (candidate.id() == id) {
            device = candidate;
            break;
        }
    }
    if (device.isNull()) throw cameraFailure("Open camera");

    const QList<QCameraFormat> formats = candidateFormats(device);
    if (formats.isEmpty()) throw std::runtime_error("The camera has no supported RGB photo/preview format.");

    camera_ = std::make_unique<QCamera>(device);
    if (camera_->error() != QCamera::NoError) {
        logDiagnostic("Open camera: " + camera_->errorString().toStdString());
        throw cameraFailure("Open camera");
    }
    bool formatSet = false;
    for (const QCameraFormat& format : formats) {
        camera_->setCameraFormat(format);
        // Setting a format reports no result, so it is read back; if the camera did not take it,
        // the next smaller or equal one is tried.
        if (camera_->cameraFormat() == format) {
            formatSet = true;
            break;
        }
    }
    if (!formatSet) throw std::runtime_error("The camera has no supported RGB photo/preview format.");

    // Held weakly so that the callbacks do not keep the stream alive. They are connected before
    // the start, so early frames and errors are not missed.
    const std::weak_ptr<StreamState> weak = state();
    sink_ = std::make_unique<QVideoSink>();
    QObject::connect(
        sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
        [weak](const QVideoFrame& frame) { deliverFrame(weak, frame); }, Qt::DirectConnection);
    QObject::connect(camera_.get(), &QCamera::errorOccurred, camera_.get(),
                     [weak](QCamera::Error error, const QString& text) {
                         if (error != QCamera::NoError) recordPlatformFailure(weak, "Camera frame", text);
                     });
    QObject::connect(camera_.get(), &QCamera::activeChanged, camera_.get(), [weak](bool active) {
        const auto state = weak.lock();
        if (!active && state && !state->stopping) recordStreamFailure(*state, "Camera disconnected or stopped.");
    });
    devices_ = std::make_unique<QMediaDevices>();
    // Watches the device list as well, so that unplugging is noticed even if the camera object
    // itself reports nothing. Changes to other devices are ignored by comparing ids.
    QObject::connect(devices_.get(), &QMediaDevices::videoInputsChanged, devices_.get(), [weak, id] {
        const auto inputs = QMediaDevices::videoInputs();
        const bool present =
            std::any_of(inputs.begin(), inputs.end(), [&](const QCameraDevice& input) { return input.id() == id; });
        const auto state = weak.lock();
        if (!present && state) recordStreamFailure(*state, "Camera disconnected or stopped.");
    });

    session_ = std::make_unique<QMediaCaptureSession>();
    session_->setCamera(camera_.get());
    session_->setVideoSink(sink_.get());
    camera_->start();
    if (camera_->error() != QCamera::NoError) {
        logDiagnostic("Start camera preview: " + camera_->errorString().toStdString());
        throw cameraFailure("Start camera preview");
    }
}

void QtCameraSource::stop() noexcept {
    // Must come first: frames being delivered on other threads then drop out, and the camera going
    // inactive below is not taken for a disconnection. Each pointer is tested, so this also works
    // after an open that threw halfway, and when called again by the destructor.
    state()->stopping = true;
    if (camera_) {
        QObject::disconnect(camera_.get(), nullptr, nullptr, nullptr);
        camera_->stop();
    }
    if (devices_) QObject::disconnect(devices_.get(), nullptr, nullptr, nullptr);
    if (session_) {
        session_->setVideoSink(nullptr);
        session_->setCamera(nullptr);
    }
    // The session goes before the camera and sink it was connected to.
    session_.reset();
    camera_.reset();
    sink_.reset();
    devices_.reset();
}

CameraSourceFactory qtCameraSourceFactory() {
    return [] { return std::make_unique<QtCameraSource>(); };
}

}  // namespace pole::camera
