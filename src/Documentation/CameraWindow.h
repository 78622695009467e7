#pragma once

#include "Core/ImageData.h"
#include "Documentation/CameraSource.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace pole::camera {

class CameraPreview;

// The camera capture window: a camera list, a status line, a live preview and
// the buttons CAPTURE (RETAKE after a capture), ACCEPT and CANCEL, each named
// by its caption. ACCEPT
// encodes the captured frame as JPEG and closes the window with it; CANCEL,
// the close box and Escape close it with nothing. Opens the first camera once
// the event loop runs.
class CameraWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPreviewIntervalMilliseconds = 33;

    CameraWindow(std::vector<CameraDevice> cameras, CameraSourceFactory factory, QWidget* owner = nullptr);
    ~CameraWindow() override;

    // The accepted photograph; empty unless ACCEPT succeeded.
    const std::optional<ImageData>& photo() const { return result_; }

    QComboBox* cameraList() const { return cameraList_; }
    QLabel* statusLine() const { return statusLine_; }
    QWidget* preview() const;

    // One step of the preview timer: takes up a failure of the camera, enables
    // CAPTURE when there is a frame to take, sets the status line and repaints
    // the preview when the frame to show changed.
    void refresh();

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startCamera(int index);
    void captureOrRetake();
    void acceptPhoto();
    void setCameraStatus(const QString& text);
    void layoutCameraWindow();
    void releaseSource();
    template <typename Step>
    void handle(Step step);

    std::vector<CameraDevice> cameras_;
    CameraSourceFactory factory_;
    std::unique_ptr<CameraSource> source_;
    std::shared_ptr<const Frame> captured_;
    std::optional<ImageData> result_;
    QString errorText_;      // the camera's failure shown, until the next camera is opened
    QString actionFailure_;  // a failed button press, shown until the next CAPTURE, RETAKE or camera
    QString statusText_;     // the last status text set
    QComboBox* cameraList_ = nullptr;
    QLabel* statusLine_ = nullptr;
    CameraPreview* preview_ = nullptr;
    QPushButton* capture_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Shows the capture window modal to the owner and completes when it closes:
// the accepted JPEG photograph, or nothing when the user closed or cancelled.
// Throws "No camera is available." at once for an empty list. Without a factory the
// cameras are opened through Qt Multimedia. Resumes on the UI thread.
QCoro::Task<std::optional<ImageData>> captureCameraPhoto(QWidget* owner, std::vector<CameraDevice> cameras,
                                                         CameraSourceFactory factory = {});

}  // namespace pole::camera
