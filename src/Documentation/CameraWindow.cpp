#include "Documentation/CameraWindow.h"

#include "Documentation/CameraLayout.h"
#include "Documentation/JpegEncoding.h"
#include "Documentation/QtCameraSource.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <exception>
#include <limits>
#include <stdexcept>

namespace pole::camera {

namespace {

const char* const kTitle = "ZUNO VESK - CAMERA";
const char* const kOpening = "Opening camera...";
const char* const kLive = "Live camera preview. CAPTURE to take a photo.";
const char* const kCaptured = "Photo captured. ACCEPT to save, or RETAKE.";

QFont cameraFont() {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    return font;
}

// A button's caption is also its name to screen readers.
void setCaption(QPushButton* button, const QString& text) {
    button->setText(text);
    button->setAccessibleName(text);
}

bool isDrawable(const Frame& frame) {
    return frame.width > 0 && frame.height > 0 &&
           frame.width <= static_cast<std::uint32_t>(std::numeric_limits<int>::max() / 4) &&
           frame.height <= static_cast<std::uint32_t>(std::numeric_limits<int>::max()) &&
           frame.pixels.size() == static_cast<std::size_t>(frame.width) * frame.height * 4;
}

}  // namespace

// The preview: black, with the frame scaled into it whole. It is drawn into a
// back buffer that is kept while neither its size nor the frame changes.
class CameraPreview : public QWidget {
public:
    explicit CameraPreview(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void showFrame(std::shared_ptr<const Frame> frame) {
        frame_ = std::move(frame);
        update();
    }
    const std::shared_ptr<const Frame>& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (size().isEmpty()) return;
        if (buffer_.size() != size()) {
            buffer_ = QImage(size(), QImage::Format_RGB32);
            painted_.reset();
            drawn_ = false;
        }
        if (!drawn_ || painted_ != frame_) {
            buffer_.fill(Qt::black);
            if (frame_ && isDrawable(*frame_)) {
                const int width = static_cast<int>(frame_->width);
                const int height = static_cast<int>(frame_->height);
                const QImage image(frame_->pixels.data(), width, height, width * 4, QImage::Format_RGB32);
                QPainter painter(&buffer_);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(letterboxRect(buffer_.size(), image.size()), image);
            }
            painted_ = frame_;  // held until the next paint, so its pixels outlive the drawing
            drawn_ = true;
        }
        QPainter(this).drawImage(0, 0, buffer_);
    }

private:
    std::shared_ptr<const Frame> frame_;
    std::shared_ptr<const Frame> painted_;
    QImage buffer_;
    bool drawn_ = false;
};

CameraWindow::CameraWindow(std::vector<CameraDevice> cameras, CameraSourceFactory factory, QWidget* owner)
    : QDialog(owner), cameras_(std::move(cameras)), factory_(std::move(factory)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    QScreen* screen =
        owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect monitor = screen != nullptr ? screen->geometry() : QRect(0, 0, 800, 760);
    setMinimumSize(cameraWindowMinimumSize(monitor.size()));
    const QSize initial = cameraWindowSize(monitor.size());
    resize(initial);
    move(monitor.center() - QPoint(initial.width() / 2, initial.height() / 2));

    cameraList_ = new QComboBox(this);
    for (const CameraDevice& camera : cameras_) cameraList_->addItem(QString::fromStdString(camera.name));
    cameraList_->setCurrentIndex(cameras_.empty() ? -1 : 0);
    statusLine_ = new QLabel(QString::fromLatin1(kOpening), this);
    statusLine_->setWordWrap(true);
    statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusText_ = statusLine_->text();
    preview_ = new CameraPreview(this);
    capture_ = new QPushButton(this);
    accept_ = new QPushButton(this);
    cancel_ = new QPushButton(this);
    setCaption(capture_, QStringLiteral("CAPTURE"));
    setCaption(accept_, QStringLiteral("ACCEPT"));
    setCaption(cancel_, QStringLiteral("CANCEL"));
    const QFont font = cameraFont();
    for (QWidget* control : std::initializer_list<QWidget*>{cameraList_, statusLine_, capture_, accept_, cancel_}) {
        control->setFont(font);
    }
    for (QPushButton* button : {capture_, accept_, cancel_}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    capture_->setEnabled(false);
    accept_->setEnabled(false);
    setTabOrder(cameraList_, capture_);
    setTabOrder(capture_, accept_);
    setTabOrder(accept_, cancel_);

    connect(cameraList_, &QComboBox::currentIndexChanged, this,
            [this](int index) { handle([&] { startCamera(index); }); });
    connect(capture_, &QPushButton::clicked, this, [this] { handle([&] { captureOrRetake(); }); });
    connect(accept_, &QPushButton::clicked, this, [this] { handle([&] { acceptPhoto(); }); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

    layoutCameraWindow();
    timer_ = new QTimer(this);
    timer_->setInterval(kPreviewIntervalMilliseconds);
    connect(timer_, &QTimer::timeout, this, [this] { handle([&] { refresh(); }); });
    timer_->start();
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
    QMetaObject::invokeMethod(
        this, [this] { handle([&] { startCamera(0); }); }, Qt::QueuedConnection);
}

CameraWindow::~CameraWindow() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
    releaseSource();
}

QWidget* CameraWindow::preview() const { return preview_; }

// A failure while handling a press or a tick goes to the status line and the
// window stays open. It stays there until the user's next CAPTURE, RETAKE or
// camera choice, so that the timer's own status texts do not hide it.
template <typename Step>
void CameraWindow::handle(Step step) {
    try {
        step();
    } catch (const std::exception& error) {
        actionFailure_ = QString::fromUtf8(error.what());
        setCameraStatus(actionFailure_);
    }
}

void CameraWindow::startCamera(int index) {
    releaseSource();
    captured_.reset();
    accept_->setEnabled(false);
    setCaption(capture_, QStringLiteral("CAPTURE"));
    setCameraStatus(QString::fromLatin1(kOpening));
    errorText_.clear();
    actionFailure_.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= cameras_.size()) return;
    try {
        source_ = factory_ ? factory_() : nullptr;
        if (!source_) throw cameraFailure("Open camera");
        source_->open(cameras_[static_cast<std::size_t>(index)]);
    } catch (const std::exception& error) {
        errorText_ = QString::fromUtf8(error.what());
        setCameraStatus(errorText_);
        releaseSource();
    }
}

void CameraWindow::captureOrRetake() {
    actionFailure_.clear();
    if (captured_) {
        captured_.reset();
        accept_->setEnabled(false);
        setCaption(capture_, QStringLiteral("CAPTURE"));
    } else if (source_) {
        captured_ = readStream(*source_->state()).frame;
        if (captured_) {
            accept_->setEnabled(true);
            setCaption(capture_, QStringLiteral("RETAKE"));
        }
    }
    refresh();
}

void CameraWindow::acceptPhoto() {
    if (!captured_) return;
    result_ = encodeJpeg(*captured_);
    accept();
}

void CameraWindow::refresh() {
    bool frameAvailable = false;
    std::shared_ptr<const Frame> latest;
    if (source_) {
        StreamSnapshot stream = readStream(*source_->state());
        latest = std::move(stream.frame);
        if (!stream.errorText.empty()) {
            const QString error = QString::fromUtf8(stream.errorText);
            if (error != errorText_) {
                // A new failure of the camera is news; it takes over the line.
                errorText_ = error;
                actionFailure_.clear();
            }
            if (actionFailure_.isEmpty()) setCameraStatus(errorText_);
        } else {
            frameAvailable = latest != nullptr;
        }
    }
    capture_->setEnabled(frameAvailable || captured_ != nullptr);
    if (frameAvailable && errorText_.isEmpty() && actionFailure_.isEmpty()) {
        setCameraStatus(QString::fromLatin1(captured_ ? kCaptured : kLive));
    }
    std::shared_ptr<const Frame> show = captured_ ? captured_ : latest;
    if (show != preview_->frame()) preview_->showFrame(std::move(show));
}

void CameraWindow::setCameraStatus(const QString& text) {
    if (text == statusText_) return;
    statusText_ = text;
    statusLine_->setText(text);
}

void CameraWindow::layoutCameraWindow() {
    const CameraWindowLayout layout = cameraWindowLayout(width(), height());
    cameraList_->setGeometry(layout.cameraList);
    statusLine_->setGeometry(layout.statusLine);
    preview_->setGeometry(layout.preview);
    capture_->setGeometry(layout.capture);
    accept_->setGeometry(layout.accept);
    cancel_->setGeometry(layout.cancel);
    update();
}

void CameraWindow::releaseSource() {
    if (!source_) return;
    source_->stop();
    source_.reset();
}

void CameraWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (cameraList_ != nullptr) layoutCameraWindow();
}

// Escape closes the window from wherever it is pressed while the window is up,
// the open camera list included.
bool CameraWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isVisible() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (cameraList_->view() != nullptr && cameraList_->view()->isVisible()) cameraList_->hidePopup();
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CameraWindow::done(int result) {
    timer_->stop();
    releaseSource();
    QDialog::done(result);
}

namespace {

QCoro::Task<std::optional<ImageData>> runCameraWindow(QPointer<QWidget> ownerWindow, std::vector<CameraDevice> cameras,
                                                      CameraSourceFactory factory) {
    // The window is the owner's child: should the owner go first, it takes the
    // window with it, so only the guarded pointer is used after the wait.
    QPointer<CameraWindow> window = new CameraWindow(
        std::move(cameras), factory ? std::move(factory) : qtCameraSourceFactory(), ownerWindow.data());
    window->setWindowModality(ownerWindow ? Qt::WindowModal : Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
    co_await qCoro(window.data(), &QDialog::finished);
    std::optional<ImageData> result;
    if (window) {
        result = window->photo();
        delete window.data();
    }
    if (ownerWindow) {
        ownerWindow->raise();
        ownerWindow->activateWindow();
    }
    co_return result;
}

}  // namespace

QCoro::Task<std::optional<ImageData>> captureCameraPhoto(QWidget* owner, std::vector<CameraDevice> cameras,
                                                         CameraSourceFactory factory) {
    // Checked before any window exists, and thrown at once rather than from
    // inside the wait.
    if (cameras.empty()) throw std::runtime_error("No camera is available.");
    return runCameraWindow(owner != nullptr ? owner->window() : nullptr, std::move(cameras), std::move(factory));
}

}  // namespace pole::camera
