#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pole::camera {

// One camera of the list the capture window offers.
struct CameraDevice {
    std::string name;  // display name, shown in the list
    std::string id;    // the platform's device id, by which the camera is opened
};

// One picture: rows top to bottom, each exactly width * 4 bytes, each pixel
// blue, green, red and a fourth byte that nothing reads. Frames are shared and
// never changed once they became a stream's latest frame.
struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// A frame is taken only when more than this many milliseconds passed since the
// last one taken, however fast the camera delivers.
inline constexpr std::uint64_t kFrameIntervalMilliseconds = 32;
// The largest frame, in pixels, for camera formats and for frames.
inline constexpr std::uint64_t kLargestFramePixels = 100'000'000;

// The platform reports camera and encoder failures as errors without a numeric
// code of their own. They all carry this one generic failure code (the usual
// "unspecified failure" value), so that the message keeps its fixed shape: the
// step label tells where it failed; the platform's own text goes to the
// diagnostic log.
inline constexpr std::uint32_t kCameraFailureCode = 0x80004005;

// "<label> failed (0x<code>). Check camera permissions and close
// other apps using the camera." with the code as eight upper-case hex digits.
std::string cameraFailureMessage(std::string_view label, std::uint32_t code = kCameraFailureCode);
std::runtime_error cameraFailure(std::string_view label, std::uint32_t code = kCameraFailureCode);

// What a camera's frame delivery and the capture window share for one opened
// camera. The mutex guards the latest frame and the error text.
struct StreamState {
    mutable std::mutex mutex;
    std::shared_ptr<const Frame> latestFrame;
    std::string errorText;  // the latest failure of the frame delivery, empty while none
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> lastFrameTime{0};  // milliseconds; 0 while no frame was taken
};

// The latest frame and error text, read together under the mutex.
struct StreamSnapshot {
    std::shared_ptr<const Frame> frame;
    std::string errorText;
};
StreamSnapshot readStream(const StreamState& state);

// Keeps a failure of the frame delivery in the state (a later one replaces an
// earlier one). Once failed, a stream takes no more frames, so the preview
// stays on the last one. Nothing happens while the stream is stopping.
void recordStreamFailure(StreamState& state, std::string_view message) noexcept;

// Copies a picture whose rows lie pitch bytes apart from the first (top) row;
// a negative pitch walks up through memory. Throws "Invalid camera frame
// stride." when |pitch| is narrower than a row.
Frame copyFrameRows(const std::uint8_t* firstRow, std::ptrdiff_t pitch, std::uint32_t width, std::uint32_t height);

// Copies a picture from one plain buffer of length bytes whose rows lie stride
// bytes apart; a negative stride means bottom-up rows, the top row being the
// last in memory. Throws "Camera returned an incomplete frame." when the
// stride is narrower than a row or the buffer shorter than |stride| * height.
Frame copyFrameBuffer(const std::uint8_t* buffer, std::size_t length, std::int64_t stride, std::uint32_t width,
                      std::uint32_t height);

// One picture delivered by a camera at time now (milliseconds of a monotonic
// clock). It is taken only when the stream is neither stopping nor failed and
// more than kFrameIntervalMilliseconds passed since the last frame taken; then
// the size is checked ("Unsupported camera frame dimensions." for 0 or above
// kLargestFramePixels), copy makes the frame, and it becomes the latest frame.
// A failure is recorded as the stream's error text, never thrown. True when
// the frame was taken.
bool offerFrame(StreamState& state, std::uint64_t now, std::uint32_t width, std::uint32_t height,
                const std::function<Frame()>& copy);

}  // namespace pole::camera
